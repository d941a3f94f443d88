/*
 * Copies the command line into strings on construction; exec then sets up logging and turns
 * failure into an error value.
 */
#include "glimra/ui/frameworkApplication.h"

#include "glimra/ui/errorCode.h"

namespace glimra {

Application::Application(int argc, char** argv)
    : m_argc(argc)
{
    // A negative count cast to size_t would ask for an enormous reservation.
    m_arguments.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i)
        m_arguments.emplace_back(argv[i] ? argv[i] : "");
}

Application::~Application() = default;

LoggingConfig Application::loggingConfig() const { return LoggingConfig { "stdout", "debug", std::nullopt }; }

std::expected<int, std::error_code> Application::exec()
{
    // Also covers exceptions thrown by an overridden loggingConfig.
    try {
        const LogLevel level = setupLogging(loggingConfig());
        logInfo() << "Log level: " << level;
    } catch (...) {
        return std::unexpected(make_error_code(ErrorCode::LoggingSetupFailed));
    }
    return 0;
}

} // namespace glimra
