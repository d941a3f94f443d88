#pragma once

#include "glimra/common/logging.h"

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace glimra {

/**
 * The framework's base application: keeps the command-line arguments and, in
 * exec, sets up logging from loggingConfig(). Log lines written before exec
 * are dropped.
 */
class Application {
public:
    Application(int argc, char** argv);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /** Sets up logging and writes "Log level: <name>"; the "glimra" error 4 when that fails. */
    virtual std::expected<int, std::error_code> exec();
    /** The base logs to stdout at "debug". */
    virtual LoggingConfig loggingConfig() const;

    int argc() const { return m_argc; }
    /** The arguments as given (UTF-8), program name first. */
    const std::vector<std::string>& arguments() const { return m_arguments; }

private:
    int m_argc = 0;
    std::vector<std::string> m_arguments;
};

} // namespace glimra
