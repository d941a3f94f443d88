#pragma once

#include "update/updateTypes.h"

#include <chrono>
#include <optional>

namespace vantor::update {

/** The updater's persistent preferences and records; called on the UI thread. */
class UpdateStore {
public:
    virtual ~UpdateStore() = default;

    virtual bool automaticChecks() = 0;
    /** Found updates are downloaded before the user is asked. */
    virtual bool autoDownload() = 0;
    /** Minimum time between automatic checks. */
    virtual std::chrono::seconds checkInterval() = 0;
    /** Time of the last successful check. */
    virtual std::optional<std::chrono::system_clock::time_point> lastCheck() = 0;
    virtual void setLastCheck(std::chrono::system_clock::time_point when) = 0;
    virtual std::optional<Version> skippedVersion() = 0;
    virtual void setSkippedVersion(const std::optional<Version>& version) = 0;
    /** The staged installer, also across program runs. */
    virtual std::optional<PendingUpdate> pendingUpdate() = 0;
    virtual void setPendingUpdate(const std::optional<PendingUpdate>& update) = 0;
};

} // namespace vantor::update
