#pragma once

// The reader of git's unified diff output. Pure functions without state, safe
// on any thread. They have no error path: malformed or truncated text
// degrades to what could be read (see parseUnifiedDiff) and never fails.

#include "diff/diffFile.h"

#include <string_view>
#include <vector>

namespace vantor::diff {

/**
 * Every file of the diff text, in input order; none for text without a file.
 * A type change, which git prints as two sections of one path (its deletion,
 * then its addition, under the same "diff --git" line), is one file holding
 * both sections' hunks and modes. A section of neither hunks nor a binary
 * notice is a file only where its mode changed ("old mode" and "new mode",
 * with or without a rename): that is all git prints of a "chmod +x". Lines
 * are cut at "\n" and lose one trailing "\r", so CRLF and LF text parse
 * alike. Inside a hunk, the counts of its header decide which lines are body
 * lines: a removed line whose text begins with "-- " stays a removed line
 * while the hunk still expects old lines. A hunk header that cannot be read
 * gives a hunk of zero numbers and no lines; line numbers beyond the 32-bit
 * range are 0 (unknown) rather than wrapped.
 */
std::vector<DiffFile> parseUnifiedDiff(std::string_view text);

/** The first file of `text`, or the empty DiffFile when there is none. */
DiffFile parseFileDiff(std::string_view text);

/**
 * Reads the four numbers of "@@ -a,b +c,d @@ …" into `hunk` (which the caller
 * has zeroed); an omitted count reads as 1. A number without digits, or one
 * beyond 32 bits, reads as 0 and stops nothing but itself; a missing " +"
 * leaves the new side at 0. Leaves `header` and `lines` alone.
 */
void parseHunkHeader(std::string_view line, DiffHunk& hunk);

} // namespace vantor::diff
