#pragma once

// A name (a branch, tag, file, author or remote) set into a longer text, such
// as "Delete branch 'x'?" or "notes.txt   +1 −0", is laid out with that text
// as one paragraph by the bidirectional algorithm. A name of a right-to-left
// script then takes its neighbours along: the quote, the counts or the date
// beside it are drawn on its side and in its order. Between U+2068 FIRST
// STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE the name keeps its own
// direction inside and counts as one neutral character outside, so the text
// around it keeps its order. Both characters draw nothing.

#include <string>
#include <string_view>

namespace vantor {

/**
 * Whether the text holds a character that can reorder the text around it: a
 * letter or digit of a right-to-left script (Hebrew, Arabic, Syriac, Thaana,
 * NKo...) or a bidi control. Latin, CJK or Devanagari text cannot.
 */
bool canReorderNeighbours(std::string_view text);

/**
 * `name` ready to be joined to other text: as it is when it cannot reorder
 * its neighbours (it then keeps the simple layout), else between U+2068 and
 * U+2069. Its own isolates are closed before the end and a stray U+2069 of
 * it is dropped, so that no name ends the isolate early or leaves it open.
 * Bytes that are not UTF-8 are kept as they are.
 */
std::string isolatedName(std::string_view name);

} // namespace vantor
