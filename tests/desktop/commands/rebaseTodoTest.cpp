#include "desktop/commands/rebaseTodo.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

using namespace vantor::desktop;

namespace {

/** A full SHA-1 id made of one repeated digit: "A" gives forty 'a's, so the scripts below stay readable. */
std::string id(char digit)
{
    return std::string(sha1IdDigits, char(std::tolower(static_cast<unsigned char>(digit))));
}

// Only the first letter of name makes the id, and at() throws on an empty name. The last member is
// 0 for every step, so the expected scripts rest on the order in the vector.
RebasePlanStep step(std::string name, RebaseAction action, std::optional<std::string> message = std::nullopt)
{
    return RebasePlanStep{id(name.at(0)), "subject of " + name, action, std::move(message), 0};
}

/** The script `text` with every "X" standing alone after a word replaced by X's full id. */
std::string withIds(std::string text)
{
    for (char name : std::string("ABCDEF")) {
        // A name counts only between a blank and a line feed, so the "-F" before a message marker
        // stays as it is. After a replacement the search resumes at the same blank and cannot
        // match there again, since a long lower-case id now follows it.
        for (std::size_t at = 0; (at = text.find(std::string(" ") + name + "\n", at)) != std::string::npos;)
            text.replace(at + 1, 1, id(name));
    }
    return text;
}

RebaseTodoScript built(const RebasePlan& plan)
{
    auto script = buildRebaseTodo(plan, sha1IdDigits);
    // EXPECT, because ASSERT needs a function that returns void. The streamed text is evaluated
    // only on failure, which matters as error() must not be called while a value is held.
    EXPECT_TRUE(script.has_value()) << script.error();
    return script.value_or(RebaseTodoScript{});
}

} // namespace

TEST(BuildRebaseTodo, WritesOneLinePerStepAndPlacesRewordExecs)
{
    using A = RebaseAction;
    struct Case {
        const char* name;
        std::vector<RebasePlanStep> steps;
        std::string todo;
        std::vector<std::string> messages;
    };
    // A reword becomes a pick plus an exec line that amends the message, held back until the
    // squashes and fixups behind it are done. In the worked example C is folded into B first, and
    // the amend then sets "new B" on the combined commit, before D. With an earlier amend, a later
    // squash would combine messages again.
    const Case cases[] = {
        {"empty plan", {}, "", {}},
        {"worked example: reword folds the fixup in, exec before the drop",
         {step("A", A::pick), step("B", A::reword, "new B"), step("C", A::fixup), step("D", A::drop), step("E", A::edit)},
         "pick A\npick B\nfixup C\nexec git commit --amend -F @@VANTOR_MSGFILE_0@@\ndrop D\nedit E\n",
         {"new B"}},
        {"reword last puts its exec line last",
         {step("A", A::pick), step("B", A::reword, "m")},
         "pick A\npick B\nexec git commit --amend -F @@VANTOR_MSGFILE_0@@\n",
         {"m"}},
        {"two rewords in a row are numbered in plan order",
         {step("A", A::reword, "first"), step("B", A::reword, "second")},
         "pick A\nexec git commit --amend -F @@VANTOR_MSGFILE_0@@\npick B\nexec git commit --amend -F @@VANTOR_MSGFILE_1@@\n",
         {"first", "second"}},
        {"squash and fixup after a reword come before its exec",
         {step("A", A::reword, "m"), step("B", A::squash), step("C", A::fixup), step("D", A::pick)},
         "pick A\nsquash B\nfixup C\nexec git commit --amend -F @@VANTOR_MSGFILE_0@@\npick D\n",
         {"m"}},
        {"a reword without a new message is a plain pick",
         {step("A", A::reword)},
         "pick A\n",
         {}},
        {"unknown action codes are picked",
         {step("A", static_cast<A>(9)), step("B", static_cast<A>(-1))},
         "pick A\npick B\n",
         {}},
        {"messages keep their bytes: CR LF, trailing blank lines, markers of their own",
         {step("A", A::reword, "subject\r\n\r\nbody @@VANTOR_MSGFILE_7@@\n\n")},
         "pick A\nexec git commit --amend -F @@VANTOR_MSGFILE_0@@\n",
         {"subject\r\n\r\nbody @@VANTOR_MSGFILE_7@@\n\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RebasePlan plan{"base", c.steps};
        const RebaseTodoScript script = built(plan);
        EXPECT_EQ(script.todo, withIds(c.todo));
        // The place in messages is the number in the marker. Numbers count messages and not steps:
        // in the worked example B is the second step, yet its message is number 0.
        EXPECT_EQ(script.messages, c.messages);
    }
}

TEST(BuildRebaseTodo, WritesIdsExactlyAndIgnoresOnto)
{
    // The mixed case shows that ids are copied as given and not lowered.
    const std::string sha1 = "0123456789abcdef0123456789ABCDEF01234567";
    const RebasePlan plan{"--onto-is-not-written", {step("A", RebaseAction::pick), {sha1, "s", RebaseAction::edit, {}, 1}}};
    EXPECT_EQ(built(plan).todo, "pick " + id('A') + "\nedit " + sha1 + "\n");

    const std::string sha256 = sha1 + "89abcdef0123456789abcdef";
    const auto script = buildRebaseTodo(RebasePlan{"base", {{sha256, "s", RebaseAction::pick, {}, 0}}}, sha256IdDigits);
    ASSERT_TRUE(script.has_value()) << script.error();
    EXPECT_EQ(script->todo, "pick " + sha256 + "\n");
}

TEST(BuildRebaseTodo, RefusesEveryIdThatIsNotAFullObjectIdOfTheRepositorysHash)
{
    const std::string full = id('a');
    struct Case {
        const char* what;
        std::string id;
        std::size_t digits;
    };
    // An id becomes part of a script line, so a line break in it would start a further line for
    // git to carry out. Several bad ids are exactly 40 bytes long, such as 20 digits, a NUL and 19
    // digits, so a check of the length alone would let them pass.
    const Case cases[] = {
        {"empty", "", sha1IdDigits},
        {"abbreviated", "ab12", sha1IdDigits},
        {"a ref name", "HEAD", sha1IdDigits},
        {"a revision expression", "main~1", sha1IdDigits},
        {"one digit short", full.substr(1), sha1IdDigits},
        {"one digit long", full + "a", sha1IdDigits},
        {"a line break and an exec line", full + "\nexec touch pwned", sha1IdDigits},
        {"an exec line alone", "exec touch pwned", sha1IdDigits},
        {"a carriage return", full.substr(1) + "\r", sha1IdDigits},
        {"a trailing space", full.substr(1) + " ", sha1IdDigits},
        {"a leading space", " " + full.substr(1), sha1IdDigits},
        {"a space inside", full.substr(0, 20) + " " + full.substr(21), sha1IdDigits},
        {"a NUL inside", full.substr(0, 20) + std::string(1, '\0') + full.substr(21), sha1IdDigits},
        {"a letter beyond f", full.substr(1) + "g", sha1IdDigits},
        {"not ASCII", full.substr(2) + "\xc3\xa9", sha1IdDigits},
        {"a SHA-256 id in a SHA-1 repository", std::string(sha256IdDigits, 'a'), sha1IdDigits},
        {"a SHA-1 id in a SHA-256 repository", full, sha256IdDigits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(isFullObjectId(c.id, c.digits));
        // The bad id is the second step: the first one passes and nothing is written for either.
        const RebasePlan plan{"base", {{std::string(c.digits, 'b'), "s", RebaseAction::pick, {}, 0},
                                       {c.id, "s", RebaseAction::reword, "m", 1}}};
        const auto script = buildRebaseTodo(plan, c.digits);
        ASSERT_FALSE(script.has_value()) << script->todo;
        // Steps are numbered from 1 in the error, so index 1 is "Step 2", and the digit count is
        // the one passed in for the repository's hash.
        EXPECT_EQ(script.error(), "Step 2 of the plan has no full commit id (" + std::to_string(c.digits)
                                      + " hexadecimal digits); nothing was changed");
    }
}
