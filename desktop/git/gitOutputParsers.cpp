#include "desktop/git/gitOutputParsers.h"

#include "common/dateFormat.h"
#include "common/textHelpers.h"
#include "desktop/git/errorLineIntake.h"
#include "desktop/git/firstAndLastLines.h"
#include "desktop/loader/repoSnapshot.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <utility>

namespace vantor::desktop {

namespace {

std::optional<char> simpleEscape(char c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '"': return '"';
    case '\\': return '\\';
    }
    return std::nullopt;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Ends each field of the history log format. Git cannot put NUL inside a name or a
// subject (any other control byte it keeps), and neither holds a line feed, which ends a record.
constexpr char fieldSeparator = '\0';

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

/** What follows a progress line's title: a count or a percentage, with its count ("50% (1/2)") and more. */
bool isGitProgressCount(std::string_view rest)
{
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    rest.remove_prefix(digits);
    if (rest.empty() || rest.starts_with(','))
        return true; // "Enumerating objects: 3, done."
    if (rest == "%")
        return true;
    if (!rest.starts_with("% ("))
        return false;
    rest.remove_prefix(3);
    std::size_t slash = rest.find('/');
    std::size_t close = rest.find(')');
    return slash != std::string_view::npos && close != std::string_view::npos && slash < close;
}

// Git says a hook refused in the line it ends with ("The pre-rebase hook refused to rebase.",
// "ref updates aborted by hook"); what came before that line is the hook's.
bool namesAHook(std::string_view errorText)
{
    return contains(errorText, " hook");
}

/**
 * Shared by the copies of one sink, so that the message it composes stays one
 * whatever copy a line reaches.
 */
struct GitErrorSinkState {
    std::string* target;
    std::string heldBefore; // what the target held when the sink was made
    FirstAndLastLines lead;      // the lines before the first error line
    FirstAndLastLines errorPart; // from the first error line on
    ErrorLineIntake intake;
    bool capturing = false;
    bool hookRefused = false;
};

class GitErrorSink {
public:
    explicit GitErrorSink(std::string& target)
        : m_state(std::make_shared<GitErrorSinkState>(GitErrorSinkState { &target, target }))
    {
    }

    void operator()(ErrorLine line)
    {
        GitErrorSinkState& state = *m_state;
        FirstAndLastLines* part = nullptr;
        if (isGitErrorLine(line.text)) {
            line.text = stripGitErrorPrefix(line.text);
            if (!state.capturing)
                state.hookRefused = namesAHook(line.text);
            state.capturing = true;
            part = &state.errorPart;
        } else if (state.capturing || !isGitProgressOrHintLine(line.text)) {
            part = state.capturing ? &state.errorPart : &state.lead;
        }
        // Also a line left out may take the place of one kept (a carriage return before it).
        state.intake.take(std::move(line), part);
        state.target->assign(state.heldBefore).append(message());
    }

private:
    std::string message() const
    {
        const GitErrorSinkState& state = *m_state;
        if (!state.capturing || state.hookRefused)
            return fittedWords({ &state.lead, &state.errorPart });
        return state.errorPart.text();
    }

    std::shared_ptr<GitErrorSinkState> m_state;
};

template<typename Int>
Int parseOrZero(std::string_view text)
{
    text = trimView(text);
    Int value = 0;
    // from_chars takes exactly an optional '-' and digits, and reports overflow.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

/** The length of the valid UTF-8 sequence at the start of `bytes`, or 0. */
std::size_t validSequenceLength(std::string_view bytes)
{
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length;
    char32_t value;
    char32_t least;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(bytes[i]);
        if (next < 0x80 || next > 0xBF)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < least || value > 0x10FFFF || surrogate)
        return 0;
    return length;
}

/** The bytes an escape sequence at the start of `bytes` takes: a CSI sequence (colours, cursor moves) whole, else ESC alone. */
std::size_t escapeSequenceLength(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[1] != '[')
        return 1;
    std::size_t length = 2;
    while (length < bytes.size() && bytes[length] >= 0x20 && bytes[length] <= 0x3F) // parameters, intermediates
        ++length;
    if (length < bytes.size() && bytes[length] >= 0x40 && bytes[length] <= 0x7E) // the final byte
        ++length;
    return length;
}

/** A C0 or C1 control character other than tab, or DEL, at the start of `bytes`: its length, else 0. */
std::size_t controlLength(std::string_view bytes)
{
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
        return 1;
    if (byte == 0xC2 && bytes.size() > 1 && static_cast<unsigned char>(bytes[1]) >= 0x80
        && static_cast<unsigned char>(bytes[1]) <= 0x9F)
        return 2;
    return 0;
}

/** The bytes of a line that are no text, and the places they stand in: each run of them one. */
struct NotText {
    std::size_t bytes = 0;
    std::size_t places = 0;

    /** The line is rather not text: it holds a NUL, or more than a quarter of its bytes are no text. */
    bool makeJunkOf(std::string_view line) const { return bytes * 4 > line.size(); }
};

/**
 * Walks one line as readableWords reads it, appending its text to `text` when
 * that is set, and counts what of it is no text: all of it where it holds a NUL.
 */
NotText readLine(std::string_view line, std::string* text)
{
    NotText notText;
    bool inBrokenRun = false; // of bytes that are no UTF-8, which read one U+FFFD
    bool inNotText = false;   // of bytes that are no text
    const auto skip = [&](std::size_t bytes) {
        notText.bytes += bytes;
        notText.places += std::exchange(inNotText, true) ? 0 : 1;
    };
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == 0)
            return { line.size(), 1 };
        if (byte == 0x1B) {
            i += escapeSequenceLength(line.substr(i));
            continue;
        }
        if (const std::size_t control = controlLength(line.substr(i))) {
            skip(control);
            i += control;
            continue;
        }
        const std::size_t length = byte < 0x80 ? 1 : validSequenceLength(line.substr(i));
        if (length == 0) {
            skip(1);
            if (!std::exchange(inBrokenRun, true) && text)
                text->append("\xEF\xBF\xBD");
            ++i;
            continue;
        }
        if (text)
            text->append(line.substr(i, length));
        inBrokenRun = false;
        inNotText = false;
        i += length;
    }
    return notText;
}

/** One line of readableWords: its text, or nothing for a line that is rather not text. */
std::optional<std::string> readableLine(std::string_view line)
{
    std::string text;
    if (readLine(line, &text).makeJunkOf(line))
        return std::nullopt;
    return text;
}

} // namespace

// [SECTION] Errors, authentication failures and progress

bool isGitErrorLine(std::string_view line)
{
    return startsWith(line, "error:") || startsWith(line, "fatal:")
        || startsWith(line, "remote: error:") || startsWith(line, "remote: fatal:");
}

std::string stripGitErrorPrefix(std::string_view line)
{
    if (line.size() > 14 && (startsWith(line, "remote: error: ") || startsWith(line, "remote: fatal: ")))
        return std::string(line.substr(15));
    if (line.size() > 6 && (startsWith(line, "error: ") || startsWith(line, "fatal: ")))
        return std::string(line.substr(7));
    return std::string(line);
}

bool isGitProgressOrHintLine(std::string_view line)
{
    if (startsWith(line, "hint:"))
        return true;
    if (startsWith(line, "remote: "))
        line.remove_prefix(8);
    std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(colon + 2);
    return isGitProgressCount(rest.substr(std::min(rest.find_first_not_of(' '), rest.size())));
}

ErrorLineHandler makeGitErrorSink(std::string& target)
{
    return GitErrorSink(target);
}

bool isAuthenticationFailure(std::string_view line)
{
    return contains(line, "Authentication failed") || contains(line, "UNAUTHENTICATED")
        || contains(line, "terminal prompts disabled") || contains(line, "could not read Username");
}

std::optional<std::string> authenticationFailureUrl(std::string_view line)
{
    if (!isAuthenticationFailure(line))
        return std::nullopt;
    constexpr std::string_view opening = " for '";
    std::size_t begin = line.find(opening);
    if (begin == std::string_view::npos)
        return std::nullopt;
    begin += opening.size();
    std::size_t end = line.find('\'', begin);
    if (end == std::string_view::npos || end == begin)
        return std::nullopt;
    return std::string(line.substr(begin, end - begin));
}

std::optional<int> parsePercent(std::string_view line)
{
    std::optional<int> result;
    for (std::size_t percent = line.find('%'); percent != std::string_view::npos;
         percent = line.find('%', percent + 1)) {
        std::size_t begin = percent;
        while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9')
            --begin;
        if (begin == percent)
            continue;
        int value = 0;
        auto [end, error] = std::from_chars(line.data() + begin, line.data() + percent, value);
        (void)end;
        if (error != std::errc())
            continue; // too large for an int
        result = std::clamp(value, 0, 100);
    }
    return result;
}

std::optional<int> parseFetchProgress(std::string_view line)
{
    auto percent = parsePercent(line);
    if (!percent)
        return std::nullopt;
    if (contains(line, "Receiving objects"))
        return 70 * *percent / 100;
    if (contains(line, "Resolving deltas"))
        return 70 + 30 * *percent / 100;
    return std::nullopt;
}

// [SECTION] The history log format

std::vector<std::string> historyLogArgs(std::optional<std::string_view> base,
                                        std::optional<std::string_view> tip,
                                        std::optional<int> maxCount)
{
    std::vector<std::string> args { "log", "--pretty=format:%H%x00%an%x00%at%x00%s%x00%P" };
    if (maxCount)
        args.push_back("--max-count=" + std::to_string(*maxCount));
    if (base && tip)
        args.push_back(std::string(*base) + ".." + std::string(*tip));
    else if (base)
        args.push_back(std::string(*base) + "..HEAD");
    else if (tip)
        args.emplace_back(*tip);
    return args;
}

std::optional<ParsedCommit> parseCommitRecord(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    std::string_view fields[5];
    std::string_view rest = line;
    for (int i = 0; i < 4; ++i) {
        std::size_t separator = rest.find(fieldSeparator);
        if (separator == std::string_view::npos)
            return std::nullopt;
        fields[i] = rest.substr(0, separator);
        rest.remove_prefix(separator + 1);
    }
    fields[4] = rest; // the parent list runs to the end, stray separators included

    auto id = parsePartialSHA1(fields[0]);
    if (!id)
        return std::nullopt;
    ParsedCommit commit;
    commit.id = *id;
    commit.author = fields[1];
    commit.authorTime = parseInt64OrZero(fields[2]);
    commit.subject = fields[3];
    for (std::string_view piece : splitOn(fields[4], ' '))
        if (auto parent = parsePartialSHA1(piece))
            commit.parents.push_back(*parent);
    return commit;
}

std::optional<CommitRow> parseCommitLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t end = line.find(fieldSeparator, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (fields.size() < 5)
        return std::nullopt;

    CommitRow row;
    std::string_view id = trimView(fields[0]).substr(0, row.id.size());
    std::copy(id.begin(), id.end(), row.id.begin());
    row.author = std::string(trimView(fields[1]));
    row.date = formatCommitDate(parseInt64OrZero(fields[2]));
    row.subject = std::string(trimView(fields[3]));
    row.initials = authorInitials(row.author);
    row.isMerge = splitOn(trimView(fields[4]), ' ').size() > 1;
    return row;
}

std::vector<CommitRow> parseCommitLines(std::string_view output)
{
    std::vector<CommitRow> rows;
    for (const auto& line : splitLines(output))
        if (auto row = parseCommitLine(line))
            rows.push_back(std::move(*row));
    return rows;
}

// [SECTION] Text helpers

std::string_view trimView(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string_view> splitOn(std::string_view text, char delimiter)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int parseIntOrZero(std::string_view text)
{
    return parseOrZero<int>(text);
}

std::int64_t parseInt64OrZero(std::string_view text)
{
    return parseOrZero<std::int64_t>(text);
}

std::string sanitizeUtf8(std::string_view bytes)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            result.push_back(bytes[i++]);
            continue;
        }
        if (std::size_t length = validSequenceLength(bytes.substr(i))) {
            result.append(bytes.substr(i, length));
            i += length;
        } else {
            result.append(replacement);
            ++i; // resynchronise at the next byte
        }
    }
    return result;
}

namespace {

/** Printable ASCII and tabs only, as most of what git and hooks write is: text, asked cheaply. */
bool isPlainText(std::string_view line)
{
    std::size_t others = 0; // counted without a branch a byte, which the compiler makes a few bytes at a time
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        others += static_cast<std::size_t>((byte < 0x20 && byte != '\t') || byte >= 0x7F);
    }
    return others == 0;
}

} // namespace

bool isTextLine(std::string_view line)
{
    return isPlainText(line) || !readLine(line, nullptr).makeJunkOf(line);
}

std::size_t notTextPlaces(std::string_view line)
{
    return isPlainText(line) ? 0 : readLine(line, nullptr).places;
}

std::string notTextSummary(std::uint64_t bytes)
{
    return bytes == 1 ? std::string("[1 byte that is not text]") : "[" + std::to_string(bytes) + " bytes that are not text]";
}

std::string readableWords(std::string_view bytes)
{
    std::string words;
    bool firstLine = true;
    const auto addLine = [&](std::string_view line) {
        if (!std::exchange(firstLine, false))
            words += '\n';
        words += line;
    };
    bool inJunk = false;      // in a run of lines of junk, not summed up yet
    std::uint64_t notText = 0; // its bytes
    const auto sumUp = [&] {
        if (std::exchange(inJunk, false))
            addLine(notTextSummary(notText));
    };
    for (;;) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        if (std::optional<std::string> text = readableLine(line)) {
            sumUp();
            addLine(*text);
        } else {
            // The line feeds between the lines of a run were written with it.
            notText = std::exchange(inJunk, true) ? notText + 1 + line.size() : line.size();
        }
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    sumUp();
    return words;
}

std::string unquoteGitPath(std::string_view printed)
{
    if (printed.size() < 2 || printed.front() != '"' || printed.back() != '"')
        return std::string(printed);
    const std::string_view body = printed.substr(1, printed.size() - 2);
    std::string path;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            path += body[i];
            continue;
        }
        if (i + 1 >= body.size())
            return std::string(printed);
        if (const auto escaped = simpleEscape(body[i + 1])) {
            path += *escaped;
            ++i;
        } else if (i + 3 < body.size() && isOctal(body[i + 1]) && isOctal(body[i + 2]) && isOctal(body[i + 3])) {
            path += static_cast<char>((body[i + 1] - '0') * 64 + (body[i + 2] - '0') * 8 + (body[i + 3] - '0'));
            i += 3;
        } else {
            return std::string(printed);
        }
    }
    return path;
}

// [SECTION] Small parsers of particular outputs

void parseAheadBehind(std::string_view trackingText, int& ahead, int& behind)
{
    if (std::size_t at = trackingText.find("ahead "); at != std::string_view::npos)
        ahead = parseIntOrZero(trackingText.substr(at + 6));
    if (std::size_t at = trackingText.find("behind "); at != std::string_view::npos)
        behind = parseIntOrZero(trackingText.substr(at + 7));
}

void parseRemoteUrl(std::string_view url, std::string& ownerPath, std::string& name)
{
    std::string_view text = trimView(url);
    if (text.empty())
        return;
    if (text.size() >= 4 && text.ends_with(".git"))
        text.remove_suffix(4);
    if (std::size_t scheme = text.find("://"); scheme != std::string_view::npos)
        text.remove_prefix(scheme + 3);
    if (std::size_t at = text.find('@'); at != std::string_view::npos)
        text.remove_prefix(at + 1);
    std::string rest(text);
    // The scp-like form separates host and path with the first ':'.
    if (std::size_t colon = rest.find(':'); colon != std::string::npos)
        rest[colon] = '/';

    auto pieces = splitOn(rest, '/');
    if (pieces.empty())
        return;
    std::string owner;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        std::string_view piece = trimView(pieces[i]);
        if (piece.empty())
            continue;
        owner.append(piece);
        owner.push_back('/');
    }
    name = std::string(trimView(pieces.back()));
    ownerPath = std::move(owner);
}

void countStatusLines(std::string_view porcelainOutput, RepoSnapshot& snapshot)
{
    auto lines = splitLines(porcelainOutput);
    snapshot.clean = lines.empty();
    for (const auto& line : lines) {
        if (line.size() < 2)
            continue;
        char x = line[0];
        char y = line[1];
        std::string_view xy(line.data(), 2);
        if (x == 'U' || y == 'U' || xy == "DD" || xy == "AA")
            ++snapshot.conflicted;
        else if (x == 'A' || xy == "??")
            ++snapshot.added;
        else if (x == 'D' || y == 'D')
            ++snapshot.deleted;
        else
            ++snapshot.modified;
    }
}

} // namespace vantor::desktop
