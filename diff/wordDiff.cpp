/*
 * Cuts two lines into tokens, aligns them through a longest-common-subsequence table and folds the
 * alignment into runs of equal kind for each side. computeWordDiff drives the work: both texts are
 * tokenized, pairs too large for the table are set aside as wholly changed, and the remaining
 * steps feed one SpanRun for each side. Until the spans copy them, tokens are views into the
 * caller's texts, which must stay alive that long.
 */
#include "diff/wordDiff.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <cstdint>

namespace vantor::diff {

namespace {

// At four bytes a cell the table stays within about 200 KB. Two lines of 222 tokens fit (223 * 223
// = 49,729 cells), two of 223 do not (224 * 224 = 50,176).
constexpr std::size_t maximumTableCells = 50'000;

bool isWordByte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || byte == '_' || byte >= 0x80;
}

// Each token takes at least one byte, so the loop always moves on, and the tokens cover the text
// without gaps: "x_1 += y" gives "x_1", " ", "+", "=", " ", "y".
std::vector<std::string_view> tokenViews(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos + 1;
        if (isWordByte(static_cast<unsigned char>(text[pos]))) {
            while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])))
                ++end;
        }
        tokens.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

bool exceedsTable(std::size_t n, std::size_t m)
{
    // Each factor alone over the limit means the product is; below it the product fits.
    if (n + 1 > maximumTableCells || m + 1 > maximumTableCells)
        return true;
    return (n + 1) * (m + 1) > maximumTableCells;
}

enum class Step : std::uint8_t { Same, Removed, Added };

// The edit steps in text order; `old` and `new` tokens advance with them.
std::vector<Step> alignTokens(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    const std::size_t columns = m + 1;
    // Cell (i, j) holds the length of the longest common subsequence of the first i tokens of `a`
    // and the first j of `b`. Row 0 and column 0 stay 0, because an empty prefix shares nothing.
    std::vector<std::int32_t> table((n + 1) * columns, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::int32_t& { return table[i * columns + j]; };
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j)
            at(i, j) = a[i - 1] == b[j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i, j - 1), at(i - 1, j));
    }

    std::vector<Step> steps;
    steps.reserve(n + m);
    std::size_t i = n;
    std::size_t j = m;
    // Walks back from the last cell, so the steps come out reversed. For "a b" against "a c" it
    // finds Added "c" (a tie, 2 and 2), Removed "b", then Same twice. The tests for 0 come before
    // the table comparison, which would otherwise index below 0.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
            steps.push_back(Step::Same);
            --i;
            --j;
        } else if (j == 0) {
            steps.push_back(Step::Removed);
            --i;
        } else if (i == 0) {
            steps.push_back(Step::Added);
            --j;
        } else if (at(i, j - 1) < at(i - 1, j)) {
            steps.push_back(Step::Removed);
            --i;
        } else { // ties prefer the added step, so removals come first in text order
            steps.push_back(Step::Added);
            --j;
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// Accumulates one side's tokens into maximal runs of one kind.
class SpanRun {
public:
    explicit SpanRun(std::vector<WordDiffSpan>& spans)
        : m_spans(spans)
    {
    }

    void add(std::int32_t kind, std::string_view token)
    {
        // A change of kind ends the run. Before the first token the text is empty, so this close
        // adds no span.
        if (kind != m_kind)
            close();
        m_kind = kind;
        m_text += token;
    }

    void close()
    {
        // The exchange leaves the text empty for the next run and makes a repeated close harmless.
        if (!m_text.empty())
            m_spans.push_back(WordDiffSpan { m_kind, std::exchange(m_text, {}) });
    }

private:
    std::vector<WordDiffSpan>& m_spans;
    std::int32_t m_kind = WordDiffSpan::Same;
    std::string m_text;
};

WordDiff wholeLinesChanged(std::string_view oldText, std::string_view newText)
{
    WordDiff result;
    if (!oldText.empty())
        result.oldSpans.push_back({ WordDiffSpan::Removed, std::string(oldText) });
    if (!newText.empty())
        result.newSpans.push_back({ WordDiffSpan::Added, std::string(newText) });
    return result;
}

} // namespace

std::vector<std::string> tokenizeForWordDiff(std::string_view text)
{
    std::vector<std::string> tokens;
    for (std::string_view token : tokenViews(text))
        tokens.emplace_back(token);
    return tokens;
}

WordDiff computeWordDiff(std::string_view oldText, std::string_view newText)
{
    const auto a = tokenViews(oldText);
    const auto b = tokenViews(newText);
    if (exceedsTable(a.size(), b.size()))
        return wholeLinesChanged(oldText, newText);

    WordDiff result;
    SpanRun oldRun(result.oldSpans);
    SpanRun newRun(result.newSpans);
    // Same advances both indexes, Removed only the old one, Added only the new one. Every token is
    // thus used once and in order, which is why the spans join to the original text.
    std::size_t oldIndex = 0;
    std::size_t newIndex = 0;
    for (Step step : alignTokens(a, b)) {
        switch (step) {
        case Step::Same:
            oldRun.add(WordDiffSpan::Same, a[oldIndex++]);
            newRun.add(WordDiffSpan::Same, b[newIndex++]);
            break;
        case Step::Removed:
            oldRun.add(WordDiffSpan::Removed, a[oldIndex++]);
            break;
        case Step::Added:
            newRun.add(WordDiffSpan::Added, b[newIndex++]);
            break;
        }
    }
    // The last run of each side is still buffered here; without these calls the ends of both lines
    // would be lost.
    oldRun.close();
    newRun.close();
    return result;
}

} // namespace vantor::diff
