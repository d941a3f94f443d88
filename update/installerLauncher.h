#pragma once

#include "update/updateTypes.h"

#include <system_error>

namespace vantor::update {

/** Starts installers; called on the UI thread (and once after the message loop). */
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    /** The kind of installer this launcher runs; only such artifacts are offered. */
    virtual ArtifactKind installerKind() = 0;

    /** Starts the installer and returns; a zero code means started, another code's message is shown. */
    virtual std::error_code launch(const LaunchRequest& request) = 0;
};

} // namespace vantor::update
