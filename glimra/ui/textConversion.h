#pragma once

// UTF-8 ⇄ UTF-16 at the edges where text meets interfaces that speak UTF-16.
// The framework keeps text as UTF-8 in std::string. Malformed input is not an
// error: invalid UTF-8 sequences and unpaired surrogates become U+FFFD. None of
// these throws for bad input.

#include <string>

namespace glimra::ui {

/** UTF-8 to UTF-16; empty for empty input. */
std::u16string toWide(const std::string& utf8);
/** UTF-16 to UTF-8; empty for empty input. */
std::string toNarrow(const std::u16string& utf16);
/** A NUL-terminated UTF-16 string to UTF-8; empty for a null pointer or an empty string. */
std::string toUtf8(const char16_t* utf16);

} // namespace glimra::ui
