#pragma once

// The word comparison of the two sides of a change row, for the viewer's
// word-highlight mode.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::diff {

/** One run of a side's text. */
struct WordDiffSpan {
    enum Kind : std::int32_t { Same = 0, Removed = 1, Added = 2 };

    std::int32_t kind = Same; // Removed only on the old side, Added only on the new side
    std::string text;

    friend bool operator==(const WordDiffSpan&, const WordDiffSpan&) = default;
};

/** The spans of both sides; joined in order, a side's span texts give back its text exactly. */
struct WordDiff {
    std::vector<WordDiffSpan> oldSpans;
    std::vector<WordDiffSpan> newSpans;

    friend bool operator==(const WordDiff&, const WordDiff&) = default;
};

/**
 * The tokens of a line: each maximal run of word bytes (ASCII letters and
 * digits, "_", and every byte of a multi-byte UTF-8 character, so "café" is
 * one word and no token ends inside a character) is one token; every other
 * byte, blanks included, is a token of its own.
 */
std::vector<std::string> tokenizeForWordDiff(std::string_view text);

/**
 * Compares the tokens of two lines (longest common subsequence) and gives the
 * unchanged, removed and added runs of each side; within a changed stretch the
 * removed tokens come before the added ones. Pairs whose comparison table
 * would exceed 50,000 cells are not compared: each side is then one changed
 * span holding its whole text (none for an empty text).
 */
WordDiff computeWordDiff(std::string_view oldText, std::string_view newText);

} // namespace vantor::diff
