#pragma once

// Text in Hebrew, Arabic and Devanagari as a repository written in them holds
// it, and twins of it that the pages must draw alike or unlike:
// - the visual twin of right-to-left text holds its characters in the order
//   they are drawn, left to right, kept there by a left-to-right override:
//   text laid out right to left paints exactly as its visual twin, and text
//   drawn left to right paints it backwards;
// - the unjoined twin holds a zero width non-joiner between every two
//   characters, which keeps each letter on its own: text whose letters are
//   joined (Arabic) or formed into conjuncts (Devanagari) paints unlike its
//   twin, and text drawn a character at a time paints just as it does.

#include <string>
#include <string_view>
#include <vector>

namespace vantor::test {

inline constexpr std::string_view hebrewSubject = "תיקון באג בקובץ"; // "fix a bug in the file"
inline constexpr std::string_view hebrewAuthor = "דוד כהן";
inline constexpr std::string_view hebrewBranch = "תיקון/כניסה"; // "fix/login"
// Branch names of a ticket and its summary, 98 characters each: the Hebrew
// one "feature/keep the save button inside the card ... for testing only",
// the Arabic one the same in other words.
inline constexpr std::string_view longLatinBranch
    = "feature/PLAT-48213-keep-the-commit-button-inside-its-card-however-long-the-checked-out-branch-name";
inline constexpr std::string_view longHebrewBranch
    = "תכונה/שמירת-כפתור-השמירה-בתוך-הכרטיס-גם-כאשר-שם-הענף-ארוך-מאוד-ומכיל-הרבה-מילים-בעברית-לבדיקה-בלבד";
inline constexpr std::string_view longArabicBranch
    = "ميزة/إبقاء-زر-الحفظ-داخل-البطاقة-مهما-كان-اسم-الفرع-طويلا-جدا-ويحتوي-على-كلمات-كثيرة-أخرى-هنا-أيضا";
inline constexpr std::string_view arabicSubject = "إصلاح خطأ في الملف"; // "fix a mistake in the file"
inline constexpr std::string_view arabicAuthor = "أحمد علي";
inline constexpr std::string_view devanagariSubject = "हिन्दी में सुधार"; // "a correction in Hindi"
inline constexpr std::string_view devanagariAuthor = "राहुल शर्मा";

/**
 * "Bahareh Baradaran Salmas" `times` times, each with a space after it, or
 * the same with her last name first: Persian names as long as a test needs,
 * that begin otherwise.
 */
inline std::string repeatedPersianName(int times, bool lastNameFirst = false)
{
    std::string name;
    for (int i = 0; i < times; ++i)
        name += lastNameFirst ? "سلماس برادران بهاره " : "بهاره برادران سلماس ";
    return name;
}

/** A file with a line in each script, and the same with a word of each line changed. */
struct ScriptsSource {
    std::string before;
    std::string after;
};
inline const ScriptsSource scriptsSource {
    "שלום עולם יפה\nمرحبا بالعالم الجميل\nनमस्ते सुंदर दुनिया\n",
    "שלום עולם חדש\nمرحبا بالعالم الجديد\nनमस्ते नई दुनिया\n",
};

namespace detail {

/** The UTF-8 text's characters, each as its own bytes. */
inline std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace detail

/** `text`, right to left, as it is drawn: its characters reversed, between U+202D and U+202C. */
inline std::string visualTwin(std::string_view text)
{
    std::string twin = "\u202D";
    const std::vector<std::string> chars = detail::characters(text);
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        twin += *it;
    return twin + "\u202C";
}

/** `text` with U+200C between every two of its characters. */
inline std::string unjoinedTwin(std::string_view text)
{
    std::string twin;
    for (const std::string& c : detail::characters(text))
        twin += (twin.empty() ? "" : "\u200C") + c;
    return twin;
}

} // namespace vantor::test
