/*
 * Walks the arguments from the left, past options and the values of -c and -C, to the first bare
 * word.
 */
#include "desktop/git/gitSubcommand.h"

namespace vantor::desktop {

std::string_view gitSubcommand(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-c" || args[i] == "-C") {
            // Without this skip, "/repo" in {"-C", "/repo", "diff"} would pass for the command.
            ++i; // the option's value
            continue;
        }
        if (!args[i].starts_with('-'))
            return args[i];
    }
    return {};
}

std::string gitCommandName(const std::vector<std::string>& args)
{
    const std::string_view subcommand = gitSubcommand(args);
    return subcommand.empty() ? std::string("git") : "git " + std::string(subcommand);
}

} // namespace vantor::desktop
