/*
 * Gives three separate ErrorCode enums their std::error_code categories, one for each namespace.
 * make_error_code pairs an enum's number with its namespace's category, and the category later
 * turns that number back into text. The numbers overlap between the enums, so a value means
 * something only together with its category.
 */
#include "glimra/ui/errorCode.h"

#include <string>

namespace glimra {

namespace {

class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "glimra"; }
    std::string message(int value) const override
    {
        switch (static_cast<ErrorCode>(value)) {
        case ErrorCode::ConfigFileLoadFailed:
            return "Failed to load configuration file";
        case ErrorCode::CommandLineParseFailed:
            return "Failed to parse command line arguments";
        case ErrorCode::UnsupportedPlatform:
            return "Unsupported platform";
        // LoggingSetupFailed (4) ends here too, as does any other number wrapped in an error_code
        // with this category.
        default:
            return "Unknown error";
        }
    }
};

} // namespace

const std::error_category& errorCategory()
{
    // Error categories compare by address, so every call has to return this same object. It is
    // built on the first call, which the language makes thread-safe.
    static const ErrorCategory category;
    return category;
}

// std::error_code finds this by argument-dependent lookup when it converts from the enum, so it
// has to stay in the enum's namespace.
std::error_code make_error_code(ErrorCode code) { return { static_cast<int>(code), errorCategory() }; }

} // namespace glimra

namespace glimra::ui {

namespace {

class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "glimra::ui"; }
    std::string message(int value) const override
    {
        // ErrorCode here is the enum of glimra::ui, which hides the outer one: 1 is a native
        // widget failure, not a configuration file.
        switch (static_cast<ErrorCode>(value)) {
        case ErrorCode::NativeWidgetInitFailed:
            return "Failed to initialize native widget";
        case ErrorCode::RendererInitFailed:
            return "Failed to initialize renderer";
        default:
            return "Unknown error";
        }
    }
};

} // namespace

const std::error_category& errorCategory()
{
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(ErrorCode code) { return { static_cast<int>(code), errorCategory() }; }

} // namespace glimra::ui

namespace glimra::ui::platform {

namespace {

class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "glimra::ui::platform"; }
    std::string message(int value) const override
    {
        switch (static_cast<ErrorCode>(value)) {
        case ErrorCode::ApplicationInitFailed:
            return "Failed to initialize platform application";
        case ErrorCode::EventLoopFailed:
            return "Platform event loop failed";
        default:
            return "Unknown error";
        }
    }
};

} // namespace

const std::error_category& errorCategory()
{
    // A distinct object, so value 2 from here does not equal value 2 from glimra::ui.
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(ErrorCode code) { return { static_cast<int>(code), errorCategory() }; }

} // namespace glimra::ui::platform
