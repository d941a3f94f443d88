/*
 * Writes shell scripts that stand in for programs and talks with their runs through files alone. A
 * run leaves a record named after the stub and its process id, then an empty .done marker; a stub
 * told to wait first leaves a .waiting marker and polls for a .release file. The test side polls
 * the same records folder, which lies beside the stub folder and so stays out of a PATH that names
 * the stubs.
 */
#include "tests/support/stubPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vantor::testing {

StubPrograms::StubPrograms(std::filesystem::path folder)
    : m_folder(std::move(folder))
    , m_records(m_folder.parent_path() / (m_folder.filename().string() + "-records"))
{
    std::filesystem::create_directories(m_folder);
    std::filesystem::create_directories(m_records);
}

void StubPrograms::add(const std::string& name, int exitCode, const std::string& output, bool waitForRelease)
{
    // Fields are separated by the byte 0x1E: arguments may hold line feeds.
    // Only shell built-ins: PATH may point at the stubs alone.
    std::string record = (m_records / name).string();
    std::ofstream script(m_folder / name);
    script << "#!/bin/sh\n";
    if (waitForRelease) {
        // The shell's $$ is its process id, so runs of one stub at the same time keep separate
        // files, while the release file has no id and lets all of them go.
        script << ": > '" << record << "'.$$.waiting\n"
               << "while [ ! -e '" << record << ".release' ]; do /bin/sleep 0.02; done\n";
    }
    // The marker is made only after the record is complete, so a reader that goes by .done files
    // never takes a half-written record. The octal 036 is the byte 0x1E that runs() splits on.
    script << "out='" << record << "'.$$\n"
           << "{ printf '%s\\036' \"$(pwd)\" \"${GIT_TERMINAL_PROMPT-unset}\"; for a in \"$@\"; do printf '%s\\036' \"$a\"; done; } > \"$out\"\n"
           << ": > \"$out.done\"\n";
    // The text goes between single quotes in the script, so it must hold none itself; the %s
    // format keeps percent signs and backslashes as they are.
    if (!output.empty())
        script << "printf '%s' '" << output << "'\n";
    script << "exit " << exitCode << "\n";
    script.close();
    std::filesystem::permissions(m_folder / name, std::filesystem::perms::owner_all);
}

void StubPrograms::release(const std::string& name)
{
    std::ofstream(m_records / (name + ".release"));
}

pid_t StubPrograms::waitForWaitingRun(const std::string& name)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        for (const auto& entry : std::filesystem::directory_iterator(m_records)) {
            std::string file = entry.path().filename().string();
            // For the stub zenity, "zenity.4711.waiting" is cut to "4711.waiting", and stoi stops
            // at the dot and gives 4711.
            if (file.starts_with(name + ".") && file.ends_with(".waiting"))
                return std::stoi(file.substr(name.size() + 1));
        }
        // A timeout fails the test but does not end it, so callers must check for -1 before they
        // signal: kill() takes -1 as every process it may reach.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << name << " never started waiting";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<StubPrograms::Run> StubPrograms::runs(const std::string& name)
{
    std::vector<std::pair<std::filesystem::file_time_type, Run>> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_records)) {
        std::string file = entry.path().filename().string();
        if (!file.starts_with(name + ".") || !file.ends_with(".done"))
            continue;
        std::filesystem::path recordFile = entry.path();
        // Drops only the last extension: "zenity.4711.done" becomes "zenity.4711", the record
        // itself.
        recordFile.replace_extension();
        std::ifstream in(recordFile, std::ios::binary);
        std::vector<std::string> fields;
        std::string field;
        // Each field ends with the separator, so empty arguments are kept and no extra field
        // follows the last one.
        while (std::getline(in, field, '\x1e'))
            fields.push_back(field);
        if (fields.size() < 2)
            continue;
        Run run {fields[0], fields[1], {fields.begin() + 2, fields.end()}};
        found.emplace_back(std::filesystem::last_write_time(entry.path()), std::move(run));
    }
    // Ordered by when the markers were written, which is when the records were completed.
    std::ranges::stable_sort(found, {}, &decltype(found)::value_type::first);
    std::vector<Run> result;
    for (auto& [time, run] : found)
        result.push_back(std::move(run));
    return result;
}

std::vector<StubPrograms::Run> StubPrograms::waitForRuns(const std::string& name, std::size_t count)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto found = runs(name);
        // At the deadline the runs found so far are returned with a test failure, so the result
        // may hold fewer than asked for; it may also hold more.
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline) {
            EXPECT_GE(found.size(), count) << name << " did not run often enough";
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vantor::testing
