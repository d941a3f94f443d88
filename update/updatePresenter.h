#pragma once

#include "update/updateTypes.h"

#include <functional>
#include <string>

namespace vantor::update {

/** Shows the updater to the user; every call happens on the UI thread. */
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;

    /**
     * Shows the offer and returns at once; later calls `answer` on the UI thread
     * with the user's choice. `mandatory` is the feed's flag, for the presenter to use.
     */
    virtual void promptUpdate(const AppcastEntry& entry, bool mandatory, std::function<void(UpdateChoice)> answer) = 0;
    virtual void showProgress(const DownloadProgress& progress) = 0;
    virtual void showError(const std::string& message) = 0;
    virtual void showUpToDate() = 0;
};

} // namespace vantor::update
