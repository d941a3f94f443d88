/*
 * Checks that codes from three error enums turn into std::error_code with the right category name
 * and message. A table pairs each code with the texts it must give, and one loop compares them.
 * The rest checks that equality takes the category into account as well as the number.
 */
#include "glimra/ui/errorCode.h"

#include <gtest/gtest.h>

TEST(ErrorCategories, NamesAndMessages)
{
    struct Case {
        std::error_code code;
        const char* category;
        const char* message;
    };
    // LoggingSetupFailed is expected to give the fallback text, as are numbers paired with a
    // category by hand. Even 0, which std::error_code treats as no error, must read "Unknown
    // error" here.
    const Case cases[] = {
        { glimra::ErrorCode::ConfigFileLoadFailed, "glimra", "Failed to load configuration file" },
        { glimra::ErrorCode::CommandLineParseFailed, "glimra", "Failed to parse command line arguments" },
        { glimra::ErrorCode::UnsupportedPlatform, "glimra", "Unsupported platform" },
        { glimra::ErrorCode::LoggingSetupFailed, "glimra", "Unknown error" },
        { glimra::ui::ErrorCode::NativeWidgetInitFailed, "glimra::ui", "Failed to initialize native widget" },
        { glimra::ui::ErrorCode::RendererInitFailed, "glimra::ui", "Failed to initialize renderer" },
        { glimra::ui::platform::ErrorCode::ApplicationInitFailed, "glimra::ui::platform",
            "Failed to initialize platform application" },
        { glimra::ui::platform::ErrorCode::EventLoopFailed, "glimra::ui::platform", "Platform event loop failed" },
        { { 99, glimra::errorCategory() }, "glimra", "Unknown error" },
        { { 99, glimra::ui::errorCategory() }, "glimra::ui", "Unknown error" },
        { { 0, glimra::ui::platform::errorCategory() }, "glimra::ui::platform", "Unknown error" },
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.code.category().name(), c.category);
        EXPECT_EQ(c.code.message(), c.message);
    }
    std::error_code code = glimra::ui::ErrorCode::NativeWidgetInitFailed;
    // The number is pinned at 1 because the last check needs two codes with equal values.
    EXPECT_EQ(code.value(), 1);
    EXPECT_EQ(code, glimra::ui::ErrorCode::NativeWidgetInitFailed);
    EXPECT_NE(code, std::error_code(glimra::ErrorCode::ConfigFileLoadFailed)); // same value, other category
}
