/*
 * Runs a message loop inside a catch-all, so that an exception leaves as log text, stream text and
 * exit code 1.
 */
#include "foundation/messageLoopGuard.h"

#include "glimra/common/logging.h"

#include <exception>
#include <ostream>

namespace vantor {

int runMessageLoopGuarded(const std::function<int()>& loop, std::ostream& errors)
{
    std::string text;
    try {
        return loop();
    } catch (const std::exception& error) {
        // Copied, because the exception object ends with its handler.
        text = error.what();
    } catch (...) {
        text = "unknown exception";
    }
    glimra::logError() << "App: the message loop ended with an exception: " << text;
    errors << "Error: " << text << std::endl;
    return 1;
}

} // namespace vantor
