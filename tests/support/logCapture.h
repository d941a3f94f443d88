#pragma once

#include "glimra/common/logging.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vantor::testing {

/** Sends the process log to a file for the life of the object; text() stops logging and reads it. */
class LogCapture {
public:
    explicit LogCapture(std::filesystem::path file, const std::string& level = "debug")
        : m_file(std::move(file))
    {
        glimra::setupLogging({ "file", level, m_file.string() });
    }
    ~LogCapture() { stop(); }

    std::string text()
    {
        stop();
        std::ifstream stream(m_file);
        std::stringstream contents;
        contents << stream.rdbuf();
        return contents.str();
    }

private:
    void stop()
    {
        if (m_running)
            glimra::shutdownLogging();
        m_running = false;
    }

    std::filesystem::path m_file;
    bool m_running = true;
};

} // namespace vantor::testing
