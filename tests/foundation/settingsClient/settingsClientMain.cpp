// vantor-settings-client: a client's own settings store in a process of its
// own, for tests of several clients on one database, one of them killed or its
// clock set apart. It opens the store, runs the steps in order, then closes it
// as the client does at its end.
//
//   vantor-settings-client DBFILE STEP...
//
//   set KEY VALUE  sets a setting; prints "kept" when another program held the database, else "written"
//   get KEY        prints "KEY=VALUE" ("KEY" alone when it is not set)
//   clock          prints "clock SECONDS": the wall clock as this process reads it
//   wait FILE      waits until FILE exists
//   written        waits until no change waits to be written
//
// It prints "open" once its store is open, and every step ends with the
// line "done STEP".

#include "foundation/settingsStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void waitUntil(const auto& condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantor-settings-client DBFILE STEP...\n");
        return 2;
    }
    vantor::SettingsStore store(argv[1]);
    say("open");
    for (int at = 2; at < argc;) {
        const std::string_view step = argv[at++];
        const auto argument = [&]() -> std::string { return at < argc ? argv[at++] : ""; };
        if (step == "set") {
            const std::string key = argument();
            const std::string value = argument();
            const auto keptBefore = vantor::SettingsStore::changesKeptOnThisThread();
            {
                vantor::SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
                store.setSetting(key, value);
            }
            say(vantor::SettingsStore::changesKeptOnThisThread() > keptBefore ? "kept" : "written");
        } else if (step == "get") {
            const std::string key = argument();
            const auto value = store.getSetting(key);
            say(value ? key + '=' + *value : key);
        } else if (step == "clock") {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            say("clock " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
        } else if (step == "wait") {
            const std::filesystem::path file = argument();
            waitUntil([&] { return std::filesystem::exists(file); });
        } else if (step == "written") {
            waitUntil([&] { return store.waitingChanges() == 0; });
        } else {
            std::fprintf(stderr, "unknown step %s\n", std::string(step).c_str());
            return 2;
        }
        say("done " + std::string(step));
    }
    return 0;
}
