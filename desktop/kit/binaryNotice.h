#pragma once
// git's line saying that a binary file changed, made readable.

#include <string>
#include <string_view>

namespace vantor::desktop {

/** What a diff pane says of a binary file when git's own line is missing. */
inline constexpr std::string_view binaryFileChangedText = "Binary file changed";

/**
 * git's "Binary files a/x and b/x differ" in a diff's text, with each path as
 * the user names the file: unquoted (git quotes a name that holds bytes that
 * are not ASCII, a quote, a backslash or a control character, and writes it
 * with C escapes) and isolated, so that a right-to-left name leaves the
 * sentence in its order. Empty when the text holds no such line before its
 * first hunk.
 */
std::string binaryNoticeOf(std::string_view diffText);

} // namespace vantor::desktop
