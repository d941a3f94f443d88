#pragma once

// A clone whose checkout stops where a test wants it, so that another
// program can write into the folders the checkout made before the clone
// fails or is cancelled there: after its checkout (its post-checkout hook),
// or midway (a smudge filter on its last file), before git wrote any index.

#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantor::testing {

enum class CheckoutStop {
    afterCheckout, // every file written and the index with them
    midway,        // every file but the last ("z.txt") written, and no index
};

/**
 * A repository whose checkout writes .gitattributes, README ("read me\n"),
 * docs/guide.md, lib/util/helper.c, src/main.c and last z.txt, which passes
 * through the smudge filter "stop".
 */
inline std::filesystem::path makeRepositoryToCheckOut(GitSandbox& sandbox, std::string_view name)
{
    const std::filesystem::path work = sandbox.makeRepo(name);
    sandbox.writeFile(work, ".gitattributes", "z.txt filter=stop\n");
    sandbox.writeFile(work, "README", "read me\n");
    sandbox.writeFile(work, "docs/guide.md", "# Guide\n");
    sandbox.writeFile(work, "lib/util/helper.c", "int helper(void) { return 1; }\n");
    sandbox.writeFile(work, "src/main.c", "int main(void) { return 0; }\n");
    sandbox.writeFile(work, "z.txt", "the last file\n");
    sandbox.commitAll(work, "files to check out");
    return work;
}

/**
 * Every later checkout in the sandbox's HOME stops `where`: it touches
 * `folder`/stopped and waits (a minute at most) until `folder`/go is made;
 * the hook then fails, so the clone does, and the filter passes its file on.
 * A stop set before is replaced; `folder` is made afresh.
 */
inline void stopEveryCheckout(GitSandbox& sandbox, CheckoutStop where, const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    const std::string wait = "touch '" + (folder / "stopped").string() + "'\ni=0\nwhile [ ! -e '" + (folder / "go").string()
        + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n";
    const std::filesystem::path hooks = folder / "hooks";
    const std::filesystem::path filter = writeScript(folder, "stop-filter", wait + "exec cat\n");
    if (where == CheckoutStop::afterCheckout)
        writeScript(hooks, "post-checkout", wait + "exit 1\n");
    else
        std::filesystem::create_directories(hooks);
    sandbox.git(sandbox.root(), { "config", "--global", "core.hooksPath", hooks.string() });
    sandbox.git(sandbox.root(),
                { "config", "--global", "filter.stop.smudge", where == CheckoutStop::midway ? filter.string() : "cat" });
}

/**
 * Plays another program while the checkout into `folder` is stopped: it
 * writes a file into two folders the checkout made and puts a README of its
 * own in place of the checkout's.
 */
inline void writeAsAnotherProgram(const std::filesystem::path& folder)
{
    std::ofstream(folder / "src" / "mine.c") << "int mine;\n";
    std::ofstream(folder / "docs" / "extra.md") << "# Extra\n";
    std::filesystem::remove(folder / "README");
    std::ofstream(folder / "README") << "theirs\n";
}

/** What writeAsAnotherProgram leaves in a folder once the checkout's own files are gone. */
inline const std::vector<std::string> anotherProgramsPaths { "README", "docs", "docs/extra.md", "src", "src/mine.c" };

/** Every path below `folder`, relative and sorted, links marked and never followed. */
inline std::vector<std::string> pathsBelow(const std::filesystem::path& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(entry.path().lexically_relative(folder).string() + (entry.is_symlink() ? " (link)" : ""));
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace vantor::testing
