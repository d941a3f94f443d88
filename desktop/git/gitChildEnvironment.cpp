/*
 * Builds the variable list for a git child in three layers: the inherited entries that pass a
 * filter, fixed settings that keep git from prompting and its messages untranslated, and the
 * caller's own entries. Later layers win, because a name is cleared from the list before its new
 * value is appended.
 */
#include "desktop/git/gitChildEnvironment.h"

#include "desktop/git/repositoryEnvironment.h"

#include <algorithm>

// POSIX leaves this declaration to the program; inside the namespace it would name a different
// variable.
extern char** environ;

namespace vantor::desktop {

namespace {

// Inherited entries that would make git prompt or translate its messages, and
// the names we set ourselves; those pointing at another repository go too.
constexpr std::string_view removedEnvironmentPrefixes[] = {
    "GIT_TERMINAL_PROMPT=", "GIT_ASKPASS=", "GIT_EDITOR=", "GIT_SEQUENCE_EDITOR=",
    "VANTOR_GIT_USERNAME=", "VANTOR_GIT_PASSWORD=", "VANTOR_ASKPASS_CHANNEL=", "LC_ALL=",
};

bool isRemovedFromChildEnvironment(std::string_view entry, std::span<const std::string_view> alsoLeftOut)
{
    // An entry without "=" is taken whole as its name, and the size test below then skips the
    // repository check for it.
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name.size() < entry.size() && locatesAnotherRepository(name))
        return true;
    if (std::ranges::find(alsoLeftOut, name) != alsoLeftOut.end())
        return true;
    // The prefixes end in "=", so a longer name that merely begins alike is kept.
    return std::ranges::any_of(removedEnvironmentPrefixes,
                               [entry](std::string_view prefix) { return entry.starts_with(prefix); });
}

void removeEntriesStartingWith(std::vector<std::string>& environment, std::string_view prefix)
{
    std::erase_if(environment, [prefix](const std::string& entry) { return entry.starts_with(prefix); });
}

} // namespace

std::vector<std::string> gitChildEnvironment(const std::vector<std::string>& extra,
                                             std::span<const std::string_view> alsoLeftOut)
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!isRemovedFromChildEnvironment(*entry, alsoLeftOut))
            environment.emplace_back(*entry);
    }
    environment.insert(environment.end(),
                       { "GIT_TERMINAL_PROMPT=0", "GIT_EDITOR=true", "GIT_SEQUENCE_EDITOR=true", "LC_ALL=C" });
    // Caller entries skip the filter above, so they can set a name it removes. "LC_ALL=x" first
    // erases "LC_ALL=C"; of two extras with one name, the later stays.
    for (const auto& entry : extra) {
        const std::size_t equals = entry.find('=');
        removeEntriesStartingWith(environment,
                                  std::string_view(entry).substr(0, equals == std::string::npos ? entry.size() : equals + 1));
        environment.push_back(entry);
    }
    return environment;
}

} // namespace vantor::desktop
