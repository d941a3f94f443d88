#pragma once

// The framework's own failures as std::error_code values, one category per
// namespace: "glimra", "glimra::ui" and "glimra::ui::platform" (the platform
// back end: window system, event loop, presentation). Every category names any
// value it does not know "Unknown error".

#include <system_error>

namespace glimra {

enum class ErrorCode : int {
    ConfigFileLoadFailed = 1,
    CommandLineParseFailed = 2,
    UnsupportedPlatform = 3,
    LoggingSetupFailed = 4, // returned by Application::exec; has no message of its own
};

const std::error_category& errorCategory();
std::error_code make_error_code(ErrorCode code);

} // namespace glimra

namespace glimra::ui {

enum class ErrorCode : int {
    NativeWidgetInitFailed = 1, // a window or its drawing surface could not be set up
    RendererInitFailed = 2,
};

const std::error_category& errorCategory();
std::error_code make_error_code(ErrorCode code);

} // namespace glimra::ui

namespace glimra::ui::platform {

enum class ErrorCode : int {
    ApplicationInitFailed = 1, // the platform (window system, renderer) could not be started
    EventLoopFailed = 2,
};

const std::error_category& errorCategory();
std::error_code make_error_code(ErrorCode code);

} // namespace glimra::ui::platform

template<>
struct std::is_error_code_enum<glimra::ErrorCode> : std::true_type { };
template<>
struct std::is_error_code_enum<glimra::ui::ErrorCode> : std::true_type { };
template<>
struct std::is_error_code_enum<glimra::ui::platform::ErrorCode> : std::true_type { };
