/*
 * Reduces captured command output to versions, key counts, configuration entries and short row
 * texts. The functions keep no state between calls and may run in any order. The summary builders
 * trim first, so output made only of line ends and spaces reads as unset. countSecretKeys and
 * agentAnswered judge line by line through forEachLine, while countAgentKeys rests on countLines.
 * A view returned by trimTrailingWhitespace points into its argument and must not outlive that
 * text.
 */
#include "desktop/probes/probeTextParsers.h"

#include <algorithm>
#include <unordered_map>

namespace vantor::desktop {

namespace {

/** Calls `visit` with each line of `text`, without its line feed; a last line without one counts too. */
template<typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        // Without a feed, end is npos and substr takes the whole rest, so an unfinished last line
        // is visited before the loop stops.
        const auto end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

std::string_view trimTrailingWhitespace(std::string_view text)
{
    const auto end = text.find_last_not_of("\n\r ");
    return end == std::string_view::npos ? std::string_view {} : text.substr(0, end + 1);
}

std::size_t countLines(std::string_view text)
{
    if (text.empty())
        return 0;
    // "a\nb" has one feed and gives 2; "a\nb\n" has two feeds and also gives 2.
    const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return text.back() == '\n' ? feeds : feeds + 1;
}

std::string stripGitVersionPrefix(std::string_view output)
{
    static constexpr std::string_view prefix = "git version ";
    const auto at = output.find(prefix);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = output.substr(at + prefix.size());
    return std::string(rest.substr(0, rest.find_first_of(" \r\n")));
}

std::vector<std::pair<std::string, std::string>> parseConfigListing(std::string_view output)
{
    std::vector<std::pair<std::string, std::string>> entries;
    // The keys are views into the caller's buffer, not into entries, so they stay valid when
    // entries grows and moves its strings.
    std::unordered_map<std::string_view, std::size_t> indexOfKey;
    while (!output.empty()) {
        const std::size_t end = output.find('\0');
        const std::string_view record = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (record.empty())
            continue;
        // A key holds no line feed; the value after the first one may.
        const std::size_t newline = record.find('\n');
        const std::string_view key = record.substr(0, newline);
        const std::string_view value = newline == std::string_view::npos ? std::string_view() : record.substr(newline + 1);
        // entries.size() is the index the new entry is about to get; for a known key try_emplace
        // leaves the stored index alone. Records a=1, b=2, a=3 thus give a=3, b=2 in that order.
        const auto [known, added] = indexOfKey.try_emplace(key, entries.size());
        if (added)
            entries.emplace_back(std::string(key), std::string(value));
        else
            entries[known->second].second = value;
    }
    return entries;
}

std::string formatIdentity(std::string_view name, std::string_view email)
{
    name = trimTrailingWhitespace(name);
    email = trimTrailingWhitespace(email);
    if (!name.empty())
        return email.empty() ? std::string(name) : std::string(name) + " <" + std::string(email) + ">";
    return email.empty() ? std::string("none") : "<" + std::string(email) + ">";
}

std::size_t countAgentKeys(std::string_view output)
{
    static constexpr std::string_view noIdentities = "The agent has no identities.";
    if (output.empty())
        return 0;
    // Must come before the count: this message is itself a line and would pass as one key.
    if (output.size() >= noIdentities.size() && output.find(noIdentities) != std::string_view::npos)
        return 0;
    return countLines(output);
}

std::size_t countSecretKeys(std::string_view output)
{
    std::size_t keys = 0;
    forEachLine(output, [&keys](std::string_view line) {
        // The size test guards line[3] and accepts a bare "sec"; "sec#" counts, "sect" does not.
        if (line.starts_with("sec") && (line.size() == 3 || std::string_view(" #->").find(line[3]) != std::string_view::npos))
            ++keys;
    });
    return keys;
}

bool agentAnswered(std::string_view output)
{
    bool answered = false;
    forEachLine(output, [&answered](std::string_view line) {
        // Trimming first lets a line ending in CR LF match; the space in "OK " keeps words such as
        // "OKAY" out.
        line = trimTrailingWhitespace(line);
        answered = answered || line == "OK" || line.starts_with("OK ");
    });
    return answered;
}

std::string credentialHelperSummary(std::string_view output)
{
    const auto helper = trimTrailingWhitespace(output);
    return helper.empty() ? std::string("none") : std::string(helper);
}

std::string commitSigningSummary(std::string_view formatOutput, std::string_view signingKeyOutput)
{
    // The format wins even when a key is set as well; the key's own text is not shown.
    if (const auto format = trimTrailingWhitespace(formatOutput); !format.empty())
        return std::string(format);
    if (!trimTrailingWhitespace(signingKeyOutput).empty())
        return "key configured";
    return "none";
}

std::string countWithNoun(std::size_t count, std::string_view noun)
{
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

} // namespace vantor::desktop
