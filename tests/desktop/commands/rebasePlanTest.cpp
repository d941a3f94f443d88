/*
 * Builds small rebase plans in memory and checks how moving, validating, comparing and counting
 * their steps behaves, with no repository involved. planOf() makes a plan whose steps record their
 * own starting index, and order() turns the current sequence into a string such as "BCAD" for
 * comparison. Where a test needs a plan out of its first order, it calls moveStep() on it.
 */
#include "desktop/commands/rebasePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantor::desktop;

namespace {

using A = RebaseAction;

// validate() has to return this text word for word, so a change of wording there must be made here
// too.
const std::string combineError =
    "The first commit cannot be squashed or fixed up \u2014 there is nothing before it to combine into.";

/** Steps named "A", "B" … in their first order, with the actions given. */
RebasePlan planOf(std::vector<A> actions)
{
    RebasePlan plan;
    plan.onto = "base";
    // The loop index doubles as the step's recorded first position, so a fresh plan counts as not
    // reordered until moveStep() runs.
    for (std::size_t i = 0; i < actions.size(); ++i)
        plan.steps.push_back({ std::string(1, char('A' + i)), "subject", actions[i], std::nullopt, i });
    return plan;
}

std::string order(const RebasePlan& plan)
{
    std::string ids;
    for (const RebasePlanStep& step : plan.steps)
        ids += step.commitId;
    return ids;
}

} // namespace

TEST(RebasePlan, MoveStepReordersAndIgnoresMovesOutOfRange)
{
    struct Case {
        const char* name;
        std::size_t from, to;
        std::string expected;
    };
    // "to" is the index the step has after the move: taking A out of ABCD leaves BCD, and putting
    // it back at index 2 gives BCAD. With four steps, index 4 is already out of range.
    const Case cases[] = {
        { "forward past two", 0, 2, "BCAD" },
        { "backward to the front", 3, 0, "DABC" },
        { "neighbours swap", 1, 2, "ACBD" },
        { "onto itself", 2, 2, "ABCD" },
        { "from out of range", 4, 0, "ABCD" },
        { "to out of range", 0, 5, "ABCD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebasePlan plan = planOf({ A::pick, A::pick, A::pick, A::pick });
        plan.moveStep(c.from, c.to);
        EXPECT_EQ(order(plan), c.expected);
    }
}

TEST(RebasePlan, ValidateRefusesOnlyACombineWithNothingKeptBeforeIt)
{
    struct Case {
        const char* name;
        std::vector<A> actions;
        bool valid;
    };
    // Pick, reword and edit keep a commit that a later squash or fixup can join; drop does not, so
    // a drop followed by a fixup is refused.
    const Case cases[] = {
        { "squash first", { A::squash, A::pick }, false },
        { "fixup after only drops", { A::drop, A::fixup }, false },
        { "squash after a pick", { A::pick, A::squash }, true },
        { "fixup after drop and pick", { A::drop, A::pick, A::fixup }, true },
        { "edit and reword keep a commit", { A::edit, A::fixup, A::reword, A::squash }, true },
        { "empty plan", {}, true },
        { "no combines at all", { A::drop, A::drop, A::edit }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> error = planOf(c.actions).validate();
        // An empty optional never equals a string, so the refused cases need no separate check for
        // a value.
        if (c.valid)
            EXPECT_FALSE(error.has_value());
        else
            EXPECT_EQ(error, combineError);
    }
}

TEST(RebasePlan, UnchangedOnlyForPlainPicksInTheirFirstOrder)
{
    EXPECT_TRUE(planOf({}).isUnchanged());
    EXPECT_TRUE(planOf({ A::pick, A::pick }).isUnchanged());
    EXPECT_FALSE(planOf({ A::pick, A::drop }).isUnchanged());

    // Moving 2 to 0 turns ABC into CAB, and 0 to 2 restores ABC, so the result depends on the
    // present order and not on whether a move ever happened.
    RebasePlan moved = planOf({ A::pick, A::pick, A::pick });
    moved.moveStep(2, 0);
    EXPECT_FALSE(moved.isUnchanged());
    moved.moveStep(0, 2); // back where it was
    EXPECT_TRUE(moved.isUnchanged());

    // A reword whose message equals the subject still rewrites the commit.
    RebasePlan reworded = planOf({ A::pick, A::reword });
    reworded.steps[1].newMessage = reworded.steps[1].subject;
    EXPECT_FALSE(reworded.isUnchanged());

    // A pick carrying a stale message is not plain.
    RebasePlan staleMessage = planOf({ A::pick });
    staleMessage.steps[0].newMessage = "x";
    EXPECT_FALSE(staleMessage.isUnchanged());
}

TEST(RebasePlan, CountsEveryKnownActionAndTheOrder)
{
    RebasePlan plan = planOf({ A::pick, A::reword, A::edit, A::squash, A::fixup, A::drop, A::fixup, static_cast<A>(9) });
    RebasePlanCounts counts = plan.counts();
    EXPECT_EQ(counts.pick, 1);
    EXPECT_EQ(counts.reword, 1);
    EXPECT_EQ(counts.edit, 1);
    EXPECT_EQ(counts.squash, 1);
    EXPECT_EQ(counts.fixup, 2);
    EXPECT_EQ(counts.drop, 1); // code 9 is counted nowhere
    EXPECT_FALSE(counts.reordered);

    plan.moveStep(0, 1);
    EXPECT_TRUE(plan.counts().reordered);
}
