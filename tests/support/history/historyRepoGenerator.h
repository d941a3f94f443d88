#pragma once

// Builds a repository with a synthetic but realistic history through
// `git fast-import`: long-lived branches whose commits interleave in time,
// merges between them, a few commits dated before their parents (skewed
// clocks, which make git log print a parent before its child) and tags, both
// lightweight and annotated. The same shape and seed give the same commit ids.
// The benchmarks use it for a million commits; the history tests for a few
// thousand.

#include "tests/support/process.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor::testing {

struct HistoryShape {
    std::size_t commits = 1000;
    std::size_t branches = 16;      // "main" and "feature/01" ...
    double mergeChance = 0.02;      // a commit also merges another branch's tip
    double skewChance = 0.001;      // a commit is dated before its parent
    std::size_t tags = 200;         // on random commits; every second one annotated
    std::uint64_t seed = 1;
    std::int64_t startTime = 1400000000;
    bool writeCommitGraph = false;  // as `git gc` would leave it
    // The wide shape: this many topic branches ("topic/0001" ...) are open at
    // once, each forked from a commit of main up to `topicForkAge` main
    // commits old, growing for `topicMinLength` to `topicLength` commits while the others
    // grow too, then merged into main; its ref stays. Replaces the feature
    // branches when non-zero.
    std::size_t openTopics = 0;
    std::size_t topicLength = 200;
    std::size_t topicForkAge = 5000;
    std::size_t topicMinLength = 5;
    bool keepMergedTopics = true; // false: a new topic takes the ref of a merged one, so about `openTopics` stay
    // Git's own history: subjects of 50 to 70 bytes ("area: what was done and
    // where") instead of short numbered ones, and this many distinct authors,
    // a few of them writing most commits (0: first and last names paired at
    // random, about 500 names).
    bool longSubjects = false;
    std::size_t authors = 0;
    // A history written in Chinese: subjects and authors' names (not refs).
    // Replaces the short numbered subjects and the paired names.
    bool chinese = false;
    // A history written in Hebrew and Arabic, right to left, Arabic's letters
    // joined: subjects and authors' names (not refs), every other commit in
    // each. Replaces the short numbered subjects and the paired names.
    bool rightToLeft = false;
    // A history written in Devanagari, its letters joined into conjuncts and
    // their vowel signs reordered, with an emoji in every subject: single,
    // with a skin tone, joined into one, a flag, a keycap. Subjects and
    // authors' names (not refs). Replaces the short numbered subjects and the
    // paired names.
    bool devanagariAndEmoji = false;
};

/** The name of author `index` of a history with many authors: distinct for each index below 13,728. */
inline std::string generatedAuthorName(std::size_t index, const char* const* firstNames, std::size_t firstCount,
                                       const char* const* lastNames, std::size_t lastCount)
{
    std::string name = firstNames[index % firstCount];
    name += ' ';
    name += char('A' + (index / (firstCount * lastCount)) % 26);
    name += ". ";
    name += lastNames[(index / firstCount) % lastCount];
    return name;
}

/** A subject of 50 to 70 bytes in the manner of git's own history; the same picks give the same text. */
inline std::string generatedLongSubject(std::size_t area, std::size_t verb, std::size_t object, std::size_t place)
{
    static const char* const areas[] = {"builtin/log", "refs/files-backend", "commit-graph", "diff", "t5510", "pack-objects",
                                        "rebase", "submodule", "fetch", "sequencer", "config", "merge-ort"};
    static const char* const verbs[] = {"fix", "teach", "avoid", "simplify", "drop", "use", "stop", "document"};
    static const char* const objects[] = {"an off-by-one in the reader", "the lazy fetch of objects", "a leak of the buffer",
                                          "the quadratic lookup", "a stale cache entry", "the option parsing"};
    static const char* const places[] = {"when the index is sparse", "for bare repositories", "in the common case",
                                         "after a failed write", "with many refs", "on a shallow clone"};
    std::string subject = std::string(areas[area % std::size(areas)]) + ": " + verbs[verb % std::size(verbs)] + " "
        + objects[object % std::size(objects)] + " " + places[place % std::size(places)];
    if (subject.size() < 50)
        subject += " again";
    return subject.substr(0, 70);
}

/** Fills the empty repository at `repo` (made by `git init`) with a history of `shape`. */
inline void generateHistory(const std::filesystem::path& repo, const HistoryShape& shape)
{
    static const char* const firstNames[] = {"Ada", "Bo", "Chen", "Dana", "Emil", "Fatima", "Goran", "Hana",
                                             "Ivo", "Jun", "Kari", "Luis", "Mira", "Nils", "Olga", "Priya",
                                             "Quinn", "Rosa", "Sven", "Tomás", "Uma", "Vera", "Wei", "Yusuf"};
    static const char* const lastNames[] = {"Abe", "Berg", "Costa", "Dahl", "Eze", "Fox", "Gupta", "Holm",
                                            "Ito", "Jensen", "Kowalski", "Lind", "Moreau", "Nakamura", "Okafor",
                                            "Petrov", "Quist", "Rossi", "Sato", "Tanaka", "Ueda", "Varga"};
    static const char* const verbs[] = {"Fix", "Add", "Refactor", "Update", "Remove", "Document", "Speed up", "Test"};
    static const char* const areas[] = {"parser", "history view", "diff engine", "sidebar", "settings",
                                        "network layer", "build", "commit graph", "search", "renderer"};
    static const char* const chineseFamilyNames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴"};
    static const char* const chineseGivenNames[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "勇", "艳", "杰", "军", "丽明"};
    static const char* const chineseVerbs[] = {"修复", "添加", "重构", "更新", "删除", "记录", "加速", "测试"};
    static const char* const chineseAreas[] = {"解析器", "历史视图", "差异引擎", "侧边栏", "设置",
                                               "网络层", "构建脚本", "提交图", "搜索", "渲染器"};
    static const char* const hebrewNames[] = {"דוד כהן", "שרה לוי", "יוסי מזרחי", "רחל פרץ", "משה ביטון", "נועה אברהם"};
    static const char* const hebrewVerbs[] = {"תיקון", "הוספת", "שכתוב", "עדכון", "מחיקת", "תיעוד", "האצת", "בדיקת"};
    static const char* const hebrewAreas[] = {"המנתח", "תצוגת ההיסטוריה", "מנוע ההבדלים", "סרגל הצד", "ההגדרות",
                                              "שכבת הרשת", "סקריפט הבנייה", "גרף הקומיטים", "החיפוש", "המצייר"};
    static const char* const arabicNames[] = {"أحمد علي", "فاطمة حسن", "محمد خالد", "ليلى سعيد", "عمر يوسف", "مريم عادل"};
    static const char* const arabicVerbs[] = {"إصلاح", "إضافة", "إعادة كتابة", "تحديث", "حذف", "توثيق", "تسريع", "اختبار"};
    static const char* const arabicAreas[] = {"المحلل", "عرض السجل", "محرك الفروق", "الشريط الجانبي", "الإعدادات",
                                              "طبقة الشبكة", "سكربت البناء", "رسم الإيداعات", "البحث", "المصيّر"};
    static const char* const devanagariNames[] = {"राहुल शर्मा", "प्रिया वर्मा", "अमित कुमार", "स्नेहा गुप्ता", "विक्रम सिंह", "अनन्या जोशी"};
    static const char* const devanagariVerbs[] = {"सुधार", "जोड़ें", "पुनर्लेखन", "अद्यतन", "हटाएँ", "दस्तावेज़", "तेज़ करें", "परीक्षण"};
    static const char* const devanagariAreas[] = {"पार्सर", "इतिहास दृश्य", "अंतर इंजन", "साइडबार", "सेटिंग्स",
                                                  "नेटवर्क परत", "बिल्ड स्क्रिप्ट", "कमिट ग्राफ़", "खोज", "रेंडरर"};
    static const char* const emoji[] = {"🐛", "✨", "🔥", "👍🏽", "👩‍💻", "🇮🇳", "❤️", "1️⃣", "🚀", "👨‍👩‍👧"};

    std::mt19937_64 random(shape.seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    std::vector<std::string> branchNames {"main"};
    for (std::size_t i = 1; i < shape.branches; ++i)
        branchNames.push_back("feature/" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::vector<std::size_t> tips(branchNames.size(), 0); // marks; 0: the branch has no commit yet
    std::vector<std::int64_t> dateOfMark {0};

    // Wide shape: open topics by index into branchNames, with the commits each has left.
    std::vector<std::size_t> mainMarks;
    std::vector<std::size_t> openTopics;
    std::vector<std::size_t> topicLeft;
    std::vector<std::size_t> forkOf; // mark a topic starts from
    std::vector<std::size_t> mergedTopics; // whose refs new topics take, unless merged topics are kept
    auto openTopic = [&] {
        std::size_t index = branchNames.size();
        if (!mergedTopics.empty()) {
            index = mergedTopics.back();
            mergedTopics.pop_back();
            tips[index] = 0; // its first commit starts the ref afresh
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "topic/%04zu", index);
            branchNames.push_back(name);
            tips.push_back(0);
        }
        std::size_t age = 1 + pick(std::min(shape.topicForkAge, mainMarks.size()));
        forkOf.resize(branchNames.size(), 0);
        forkOf[index] = mainMarks[mainMarks.size() - age];
        openTopics.push_back(index);
        std::size_t shortest = std::min(shape.topicMinLength, shape.topicLength);
        topicLeft.push_back(shortest + pick(std::max<std::size_t>(shape.topicLength - shortest, 1)));
    };
    bool wide = shape.openTopics > 0;
    if (wide)
        branchNames.resize(1);
    tips.assign(branchNames.size(), 0);

    std::string stream;
    stream.reserve(shape.commits * 200);
    std::int64_t clock = shape.startTime;
    for (std::size_t mark = 1; mark <= shape.commits; ++mark) {
        std::size_t branch = mark == 1 ? 0 : pick(branchNames.size());
        std::size_t mergeFrom = 0;
        std::size_t closing = 0; // position in openTopics of a topic merged by this commit, plus one
        if (wide && mark > 1) {
            while (openTopics.size() < shape.openTopics && mainMarks.size() > 1)
                openTopic();
            branch = 0;
            if (!openTopics.empty() && !chance(0.25)) {
                std::size_t at = pick(openTopics.size());
                if (topicLeft[at] == 0 && tips[openTopics[at]]) {
                    mergeFrom = tips[openTopics[at]]; // main merges the finished topic
                    closing = at + 1;
                } else {
                    branch = openTopics[at];
                    if (topicLeft[at] > 0)
                        --topicLeft[at];
                }
            }
        }
        std::size_t parent = tips[branch] ? tips[branch] : (mark == 1 ? 0 : wide ? forkOf[branch] : tips[0]);
        if (!wide && parent && chance(shape.mergeChance)) {
            std::size_t other = pick(branchNames.size());
            if (tips[other] && tips[other] != parent)
                mergeFrom = tips[other];
        }
        if (closing) {
            if (!shape.keepMergedTopics)
                mergedTopics.push_back(openTopics[closing - 1]);
            openTopics.erase(openTopics.begin() + std::ptrdiff_t(closing - 1));
            topicLeft.erase(topicLeft.begin() + std::ptrdiff_t(closing - 1));
        }
        if (branch == 0)
            mainMarks.push_back(mark);
        clock += 1 + static_cast<std::int64_t>(pick(600));
        std::int64_t date = clock;
        if (parent && chance(shape.skewChance))
            date = dateOfMark[parent] - 3600 - static_cast<std::int64_t>(pick(30 * 86400));
        dateOfMark.push_back(date);

        std::string author;
        const bool arabic = mark % 2 == 0; // in a right-to-left history
        if (shape.devanagariAndEmoji) {
            author = devanagariNames[pick(std::size(devanagariNames))];
        } else if (shape.rightToLeft) {
            author = arabic ? arabicNames[pick(std::size(arabicNames))] : hebrewNames[pick(std::size(hebrewNames))];
        } else if (shape.chinese) {
            author = std::string(chineseFamilyNames[pick(std::size(chineseFamilyNames))])
                + chineseGivenNames[pick(std::size(chineseGivenNames))];
        } else if (shape.authors > 0) {
            // Skewed towards the first names, as a few people write most of a project.
            std::size_t a = pick(shape.authors);
            author = generatedAuthorName(a * pick(shape.authors) / shape.authors, firstNames, std::size(firstNames),
                                         lastNames, std::size(lastNames));
        } else {
            author = std::string(firstNames[pick(std::size(firstNames))]) + " " + lastNames[pick(std::size(lastNames))];
        }
        std::string email = "dev" + std::to_string(pick(500)) + "@example.invalid";
        std::string ident = author + " <" + email + "> " + std::to_string(date) + " +0000\n";
        std::string message;
        if (shape.devanagariAndEmoji) {
            message = std::string(devanagariVerbs[pick(std::size(devanagariVerbs))]) + " "
                + devanagariAreas[pick(std::size(devanagariAreas))] + " " + emoji[pick(std::size(emoji))] + " (बदलाव "
                + std::to_string(mark) + ")\n";
        } else if (shape.rightToLeft && arabic) {
            message = std::string(arabicVerbs[pick(std::size(arabicVerbs))]) + " " + arabicAreas[pick(std::size(arabicAreas))]
                + " (تغيير " + std::to_string(mark) + ")\n";
        } else if (shape.rightToLeft) {
            message = std::string(hebrewVerbs[pick(std::size(hebrewVerbs))]) + " " + hebrewAreas[pick(std::size(hebrewAreas))]
                + " (שינוי " + std::to_string(mark) + ")\n";
        } else if (shape.chinese) {
            message = std::string(chineseVerbs[pick(std::size(chineseVerbs))]) + chineseAreas[pick(std::size(chineseAreas))]
                + " (变更 " + std::to_string(mark) + ")\n";
        } else if (shape.longSubjects) {
            std::size_t area = pick(64), verb = pick(64), object = pick(64), place = pick(64);
            message = generatedLongSubject(area, verb, object, place) + "\n\nChange " + std::to_string(mark) + ".\n";
        } else {
            message = std::string(verbs[pick(std::size(verbs))]) + " " + areas[pick(std::size(areas))] + " (change "
                + std::to_string(mark) + ")\n";
        }

        stream += "commit refs/heads/" + branchNames[branch] + "\nmark :" + std::to_string(mark) + "\n";
        stream += "author " + ident + "committer " + ident;
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (parent)
            stream += "from :" + std::to_string(parent) + "\n";
        if (mergeFrom)
            stream += "merge :" + std::to_string(mergeFrom) + "\n";
        stream += "\n";
        tips[branch] = mark;
    }
    // Branches that never got a commit of their own start at main's first commit.
    for (std::size_t branch = 0; branch < branchNames.size(); ++branch) {
        if (!tips[branch]) {
            std::size_t start = branch < forkOf.size() && forkOf[branch] ? forkOf[branch] : 1;
            stream += "reset refs/heads/" + branchNames[branch] + "\nfrom :" + std::to_string(start) + "\n\n";
        }
    }
    for (std::size_t tag = 0; tag < shape.tags && shape.commits > 0; ++tag) {
        std::string name = "v" + std::to_string(tag / 10) + "." + std::to_string(tag % 10);
        std::size_t mark = 1 + pick(shape.commits);
        if (tag % 2 == 0) {
            stream += "reset refs/tags/" + name + "\nfrom :" + std::to_string(mark) + "\n\n";
        } else {
            std::string message = "Release " + name + "\n";
            stream += "tag " + name + "\nfrom :" + std::to_string(mark) + "\ntagger Release Bot <bot@example.invalid> "
                + std::to_string(dateOfMark[mark]) + " +0000\ndata " + std::to_string(message.size()) + "\n" + message + "\n";
        }
    }

    // fast-import grows its heap in small steps; on a busy machine each step is
    // a slow system call. A large top pad makes it a handful.
    auto imported = runProcess({"git", "-C", repo.string(), "fast-import", "--quiet", "--active-branches=64"}, {}, {"MALLOC_TOP_PAD_=268435456"}, stream);
    if (imported.exitCode != 0)
        throw std::runtime_error("git fast-import failed: " + imported.err);
    auto checkout = runProcess({"git", "-C", repo.string(), "symbolic-ref", "HEAD", "refs/heads/main"});
    if (checkout.exitCode != 0)
        throw std::runtime_error("cannot point HEAD at main: " + checkout.err);
    if (shape.writeCommitGraph) {
        auto graph = runProcess({"git", "-C", repo.string(), "commit-graph", "write", "--reachable"});
        if (graph.exitCode != 0)
            throw std::runtime_error("git commit-graph write failed: " + graph.err);
    }
}

} // namespace vantor::testing
