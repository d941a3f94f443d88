#pragma once

#include "glimra/ui/application.h"
#include "glimra/ui/offscreen/offscreenPlatform.h"
#include "glimra/ui/offscreen/offscreenWindow.h"

namespace glimra::ui::offscreen {

/**
 * A UI application on the offscreen backend, for tests:
 *
 *     OffscreenApplication app;
 *     Window window({ 0, 0, 400, 300 }, "test");
 *     window.setVisible(true);
 *     app.windowOf(window).pressMouse({ 10, 10 });
 *     app.platform().processPending(); // posts, then a frame of every dirty window
 */
class OffscreenApplication : public Application {
public:
    OffscreenApplication();
    explicit OffscreenApplication(std::vector<std::string> arguments);
    ~OffscreenApplication() override;

    OffscreenPlatform& offscreen() const;
    static OffscreenWindow& windowOf(const Window& window) { return OffscreenPlatform::windowOf(window); }

private:
    struct Arguments {
        std::vector<std::string> strings;
        std::vector<char*> pointers;
    };
    OffscreenApplication(Arguments* arguments);
    static Arguments* keep(std::vector<std::string> arguments);

    std::unique_ptr<Arguments> m_arguments;
};

} // namespace glimra::ui::offscreen
