#pragma once

// Chinese text as a repository written in Chinese holds it, and its twin: the
// same text with every character beyond ASCII written as a character of the
// supplementary private use area, which no font draws. Every face draws the
// twin's characters as its missing-glyph box, so a painter that draws the
// Chinese as boxes paints it exactly as it paints the twin: the pages are
// checked by painting both and finding them different.

#include <string>
#include <string_view>

namespace vantor::test {

inline constexpr std::string_view chineseSubject = "初始提交: 添加文件"; // "initial commit: add the files"
inline constexpr std::string_view chineseAuthor = "张三";
inline constexpr std::string_view chineseBranch = "功能/登录"; // "feature/login"
inline constexpr std::string_view chineseComment = "/* 中文注释 */"; // "a comment in Chinese"

/** A C file commented in Chinese, and the same with a line and its comment changed. */
struct ChineseSource {
    std::string before;
    std::string after;
};
inline const ChineseSource chineseSource {
    std::string(chineseComment) + "\nint main(void)\n{\n    return 0; /* 返回零 */\n}\n",
    std::string(chineseComment) + "\nint main(void)\n{\n    return 1; /* 返回一 */\n}\n",
};

/**
 * `text` with each character c beyond ASCII written as U+F0000 + (c +
 * `variant`) mod 0xFFFE: distinct characters stay distinct (a word comparison
 * pairs the twin's words as it pairs the text's), and every one draws as the
 * same box. A variant changes the bytes, and so the hash of a name (which
 * picks its disc's colour), not the picture.
 */
inline std::string boxTwin(std::string_view text, char32_t variant = 0)
{
    std::string twin;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            twin += text[i++];
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        const char32_t box = 0xF0000 + (c + variant) % 0xFFFE;
        twin += { char(0xF0 | (box >> 18)), char(0x80 | ((box >> 12) & 0x3F)), char(0x80 | ((box >> 6) & 0x3F)),
            char(0x80 | (box & 0x3F)) };
    }
    return twin;
}

} // namespace vantor::test
