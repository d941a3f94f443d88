#pragma once

#include "update/updateTypes.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vantor::update {

/** The network client of the updater. Both operations block on a worker thread. */
class UpdateFetcher {
public:
    virtual ~UpdateFetcher() = default;

    /** The whole resource at `url`, or a reason. */
    virtual FetchResult fetch(const std::string& url) = 0;

    /**
     * Writes the resource at `url` to `destination`; on success the whole file is
     * there. `progress` may be called any number of times, from any thread, until
     * this returns. `cancel` turns true when the controller goes away.
     */
    virtual DownloadOutcome download(const std::string& url, const std::filesystem::path& destination,
        const std::function<void(DownloadProgress)>& progress, const std::shared_ptr<std::atomic<bool>>& cancel)
        = 0;
};

} // namespace vantor::update
