/*
 * Holds back one git run by means of a shell script and marker files in the same folder. The file
 * armed carries the arguments to look for, holding says that git's output is ready, and released
 * lets it out. The script and the test program talk through these files alone.
 */
#include "tests/support/lateGit.h"

#include "tests/support/process.h"

#include <fstream>

namespace vantor::testing {

namespace {

// Ends the quoted text at each single quote, adds an escaped one and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::filesystem::path& path)
{
    std::string text = "'";
    for (char c : path.string())
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

} // namespace

LateGit::LateGit(std::filesystem::path folder, std::filesystem::path realGit)
    : m_folder(std::move(folder))
{
    // The run that takes the "armed" file (a rename: one run wins) keeps git's output aside,
    // says so, and prints it once "released" appears.
    m_program = writeScript(m_folder, "git",
        "at=" + shellQuoted(m_folder) + "\n"
        "git=" + shellQuoted(realGit) + "\n"
        "if [ -e \"$at/armed\" ]; then\n"
        "    case \" $* \" in\n"
        "    *\" $(cat \"$at/armed\") \"*)\n"
        "        if mv \"$at/armed\" \"$at/taken.$$\" 2>/dev/null; then\n"
        "            \"$git\" \"$@\" > \"$at/answer.$$\"\n"
        "            code=$?\n"
        "            : > \"$at/holding\"\n"
        "            while [ ! -e \"$at/released\" ]; do /bin/sleep 0.01; done\n"
        "            cat \"$at/answer.$$\"\n"
        "            exit $code\n"
        "        fi ;;\n"
        "    esac\n"
        "fi\n"
        "exec \"$git\" \"$@\"\n");
}

LateGit::~LateGit()
{
    release();
}

void LateGit::holdNext(const std::string& arguments)
{
    // Old markers must go before arming: a leftover released would let the new run answer at once,
    // and a leftover holding would make isHolding true too early.
    std::filesystem::remove(m_folder / "released");
    std::filesystem::remove(m_folder / "holding");
    std::ofstream(m_folder / "armed.new") << arguments;
    std::filesystem::rename(m_folder / "armed.new", m_folder / "armed"); // whole, or not there
}

bool LateGit::isHolding() const
{
    return std::filesystem::exists(m_folder / "holding");
}

void LateGit::release()
{
    // If no run has taken armed yet, removing it lets later runs go straight to git.
    std::filesystem::remove(m_folder / "armed");
    std::ofstream(m_folder / "released");
}

} // namespace vantor::testing
