#pragma once

// Readers of git's text output, shared by every caller: one parser per format.
// All are pure functions over their input (the error sink appends to its
// target) and never fail on malformed text: they give false, no value, 0, an
// untouched output or a replacement character.

#include "desktop/git/errorLine.h"
#include "desktop/history/commitRow.h"
#include "desktop/history/parsedCommit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

struct RepoSnapshot;

// [SECTION] Errors, authentication failures and progress

/** True for lines beginning with "error:", "fatal:", "remote: error:" or "remote: fatal:" (exact case). */
bool isGitErrorLine(std::string_view line);

/** The line without "remote: error: ", "remote: fatal: ", "error: " or "fatal: " in front; else unchanged. */
std::string stripGitErrorPrefix(std::string_view line);

/** Longest message makeGitErrorSink collects; a longer one keeps its head (see cutText). */
inline constexpr std::size_t maxErrorMessageBytes = 4096;

/**
 * True for the lines git writes beside its messages: advice ("hint: …") and
 * progress ("Receiving objects:  50% (1/2)", "Enumerating objects: 3, done.").
 */
bool isGitProgressOrHintLine(std::string_view line);

/**
 * A line handler that collects a failed command's message into `target`
 * from the lines git writes on its standard error. From the first error line
 * on, that line without its prefix and the lines after it (error lines
 * stripped too); lines before it are git's own chatter unless that error line
 * says a hook refused ("The pre-rebase hook refused to rebase."): then they
 * are the hook's words and come first. Where git wrote no error line at all,
 * as when a pre-commit hook refuses, the message is those lines. Of either,
 * only the first and the last lines are kept (FirstAndLastLines), ten at most
 * and about maxErrorMessageBytes (fittedWords): however much git or a hook
 * writes, the words begin with its verdict and end with what it wrote last.
 * A line rewritten after a carriage return counts once, in its last state,
 * and a run of lines that are no text is summed up by the bytes written
 * (ErrorLineIntake). Progress and hints never appear before the first error
 * line. The other lines are the bytes written, not yet made fit to show
 * (readableWords).
 *
 * The target keeps what it held when the sink was made, followed by the
 * message so far; copies of the handler compose one message. `target` must
 * outlive the handler and is not read until git has finished.
 */
ErrorLineHandler makeGitErrorSink(std::string& target);

/** True when git says it could not authenticate or would have had to prompt for it. */
bool isAuthenticationFailure(std::string_view line);

/**
 * The URL an authentication failure names ("Authentication failed for 'URL'",
 * "could not read Username for 'URL': ..."); nothing for other lines.
 */
std::optional<std::string> authenticationFailureUrl(std::string_view line);

/** The last number written directly before a '%' in the line, clamped to 0..100. */
std::optional<int> parsePercent(std::string_view line);

/** One bar for a whole fetch: receiving objects fills 0..70, resolving deltas 70..100. */
std::optional<int> parseFetchProgress(std::string_view line);

// [SECTION] The history log format

/**
 * "log" and the format argument (id, author, author time, subject, parents,
 * joined by NUL; records end with LF), then "--max-count=n" and the range base..tip,
 * base..HEAD or tip. Callers may append arguments of their own.
 */
std::vector<std::string> historyLogArgs(std::optional<std::string_view> base,
                                        std::optional<std::string_view> tip,
                                        std::optional<int> maxCount);

/**
 * Parses one history log line. The author and subject of the record are
 * views into `line`. No value for an empty line, fewer than four separators or
 * an invalid commit id; invalid parent ids are left out.
 */
std::optional<ParsedCommit> parseCommitRecord(std::string_view line);

/**
 * Parses one history log line into a display row: the trimmed fields, the
 * date in the user's format relative to now, the author's initials and the
 * merge flag. The id text is not checked (a short one is padded with zero
 * bytes); labels and graph stay at their defaults. No row with fewer than five
 * fields.
 */
std::optional<CommitRow> parseCommitLine(std::string_view line);

/** The rows of every line of a log output that parses, in order. */
std::vector<CommitRow> parseCommitLines(std::string_view output);

// [SECTION] Text helpers

/** Without spaces, tabs, CRs and LFs at both ends; other blanks stay. */
std::string_view trimView(std::string_view text);

/** Lines cut at "\n", each without one trailing "\r"; empty lines left out. */
std::vector<std::string> splitLines(std::string_view text);

/** The non-empty pieces between delimiters, as views into `text`. */
std::vector<std::string_view> splitOn(std::string_view text, char delimiter);

/** An optional '-' and decimal digits after trimming; text after the digits is ignored; 0 when there is no digit or the value overflows. */
int parseIntOrZero(std::string_view text);
std::int64_t parseInt64OrZero(std::string_view text);

/** Replaces every byte that does not begin a valid UTF-8 sequence with U+FFFD. */
std::string sanitizeUtf8(std::string_view bytes);

/** False for a line that is rather not text (readableWords' rule): it holds a NUL, or more than a quarter of its bytes are no text. */
bool isTextLine(std::string_view line);

/**
 * The places in `line` where bytes stand that are no text as readableWords
 * reads it (control characters, bytes that are no UTF-8; escape sequences
 * are left out, not counted), each run of them one; one where it holds a NUL.
 */
std::size_t notTextPlaces(std::string_view line);

/** "[N bytes that are not text]", for a run of N bytes so summed up ("[1 byte that is not text]"). */
std::string notTextSummary(std::uint64_t bytes);

/**
 * What git, or a hook or filter it ran, wrote, as words to show: valid UTF-8
 * in which what is not text is left out or summed up, never shown a U+FFFD a
 * byte. Escape sequences (colours) and control characters other than tab and
 * line feed are left out; within a line of text each run of bytes that are no
 * UTF-8 reads one U+FFFD; a line that is rather not text (it holds a NUL, or
 * more than a quarter of its bytes are no text), as binary junk is, reads
 * "[N bytes that are not text]", one such line standing for a run of them
 * and counting the line feeds between them.
 */
std::string readableWords(std::string_view bytes);

/**
 * Reads one path as git prints it in listings and diffs: as it is, or between
 * double quotes with C escapes (\n, \t, \", \\, octal bytes) when it holds
 * unusual characters. A malformed quoted path is returned as printed.
 */
std::string unquoteGitPath(std::string_view printed);

// [SECTION] Small parsers of particular outputs

/** Reads git's tracking text ("[ahead 2, behind 4]"); a count whose word is absent is left unchanged. */
void parseAheadBehind(std::string_view trackingText, int& ahead, int& behind);

/**
 * Splits a remote URL into its owner path (host and owner, each followed by
 * "/") and its repository name; scp-like URLs give the same as scheme URLs.
 * An empty URL leaves both outputs untouched.
 */
void parseRemoteUrl(std::string_view url, std::string& ownerPath, std::string& name);

/**
 * Adds the lines of `git status --porcelain` output to the snapshot's counts
 * (conflicted, added, deleted, else modified) and sets `clean` to whether
 * there was no line. The counts are added to, not reset.
 */
void countStatusLines(std::string_view porcelainOutput, RepoSnapshot& snapshot);

} // namespace vantor::desktop
