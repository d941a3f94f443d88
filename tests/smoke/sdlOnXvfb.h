#pragma once

// The SDL backend of the client, in the test's own process, on a private X
// server: an application to run its loop, and a way to turn that loop until
// something holds.

#include "tests/smoke/xvfbSession.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/scopedEnvironment.h"

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/sdl/sdlPlatform.h"
#include "glimra/ui/timer.h"

#include <chrono>
#include <functional>
#include <string>

namespace vantor::testing {

class SdlApplication : public glimra::ui::Application {
public:
    SdlApplication()
        : Application(1, const_cast<char**>(s_argv))
    {
    }

private:
    static constexpr const char* s_argv[] = { "sdl-backend-test", nullptr };
};

/** The SDL platform of a test, taken down while its X server still runs. */
struct SdlOnXvfb {
    explicit SdlOnXvfb(std::string screen = "1280x800x24")
        : x(sandbox.root(), std::move(screen))
    {
        environment.set("DISPLAY", x.display());
        glimra::ui::sdl::installPlatform();
    }
    ~SdlOnXvfb() { glimra::ui::Application::Impl::install(nullptr); }
    GitSandbox sandbox;
    XvfbSession x;
    ScopedEnvironment environment;
};

/**
 * Turns the event loop until `done` holds; false after 30 s. The loop is a
 * nested one: a modal loop started inside it is its own, which this ends
 * only when the 30 s pass.
 */
inline bool turnLoopUntil(glimra::ui::Application& app, const std::function<bool()>& done)
{
    using namespace std::chrono_literals;
    glimra::ui::Timer poll(10ms);
    poll.onExpired().connect([&] {
        if (done())
            app.exitModalLoop(1);
    });
    glimra::ui::Timer guard(30s);
    guard.onExpired().connect([&] { app.exitModalLoop(0); });
    return done() || app.runModalLoop(nullptr) == 1;
}

} // namespace vantor::testing
