#pragma once

// The main window a benchmark drives, made as the client makes it: the
// stored appearance applied, the pool's executors, a 1920 x 1080 window shown
// on the offscreen backend.

#include "common/pathCheckExecutor.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/mainWindow/mainWindow.h"
#include "foundation/settingsStore.h"
#include "glimra/ui/offscreen/offscreenApplication.h"

#include <memory>

inline std::unique_ptr<vantor::desktop::MainWindow> makeBenchMainWindow(glimra::ui::offscreen::OffscreenApplication& app,
    vantor::ThreadPool& pool, vantor::UiExecutionContext& uiContext, vantor::SettingsStore& settings,
    vantor::PathCheckExecutor& pathChecks)
{
    vantor::desktop::loadAppearanceSettings(settings);
    auto window = std::make_unique<vantor::desktop::MainWindow>(pool.poolExecutor(), [&pool] { return pool.nextExecutor(); },
        boost::asio::any_io_executor(uiContext.executor()), &settings, pathChecks);
    window->setGeometry({ 0, 0, 1920, 1080 });
    window->setVisible(true);
    app.offscreen().processPending();
    return window;
}
