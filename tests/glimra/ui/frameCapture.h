#pragma once

// On a failed assertion, writes the pictures of the offscreen windows as PNG
// files, named after the test, into $VANTOR_TEST_FRAMES_DIR (default: the
// temporary folder's "vantor-test-frames"). Each suite registers it once:
//
//     GLIMRA_CAPTURE_FRAMES_ON_FAILURE();

#include "glimra/ui/application.h"
#include "glimra/ui/offscreen/offscreenApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace glimra::ui::testing {

class FrameCapture : public ::testing::EmptyTestEventListener {
    // The unit test's lock is held while a result is reported: remember the test when it starts.
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        m_test = &test;
        m_written = false;
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || !m_test || m_written)
            return;
        auto* app = dynamic_cast<offscreen::OffscreenApplication*>(Application::instance());
        if (!app)
            return;
        m_written = true; // once per test
        const char* configured = std::getenv("VANTOR_TEST_FRAMES_DIR");
        const auto directory = configured ? std::filesystem::path(configured)
                                          : std::filesystem::temp_directory_path() / "vantor-test-frames";
        const std::string prefix = std::string(m_test->test_suite_name()) + "." + m_test->name();
        for (const auto& file : app->offscreen().writePictures(directory, prefix))
            std::cerr << "frame of the failing test: " << file.string() << '\n';
    }

    const ::testing::TestInfo* m_test = nullptr;
    bool m_written = false;
};

inline bool registerFrameCapture()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrameCapture);
    return true;
}

} // namespace glimra::ui::testing

#define GLIMRA_CAPTURE_FRAMES_ON_FAILURE() \
    [[maybe_unused]] static const bool glimraFrameCaptureRegistered = ::glimra::ui::testing::registerFrameCapture()
