#include "desktop/commands/rebaseTodo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantor::desktop;

namespace {

RebasePlanStep step(std::string id, RebaseAction action, std::optional<std::string> message = std::nullopt)
{
    return RebasePlanStep{std::move(id), "subject of " + id, action, std::move(message), 0};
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
        const RebaseTodoScript script = buildRebaseTodo(plan);
        EXPECT_EQ(script.todo, c.todo);
        EXPECT_EQ(script.messages, c.messages);
    }
}

TEST(BuildRebaseTodo, WritesIdsExactlyAndIgnoresOnto)
{
    const std::string fullId = "0123456789abcdef0123456789abcdef01234567";
    const RebasePlan plan{"--onto-is-not-written", {step(fullId, RebaseAction::pick), step("ab12", RebaseAction::edit)}};
    EXPECT_EQ(buildRebaseTodo(plan).todo, "pick " + fullId + "\nedit ab12\n");
}
