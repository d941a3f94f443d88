// The author identity card of the clone and new-repository pages through the
// real main window: it shows the identity git uses when the page is shown,
// read from a private HOME's global configuration, whatever the settings
// database held when the pages were built.

#include "tests/desktop/startPages/startPagesFixture.h"

#include "desktop/startPages/currentIdentityCard.h"
#include "glimra/ui/card.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/widgetSearch.h"

#include <fstream>

using vantor::desktop::CurrentIdentityCard;
using vantor::desktop::GitIdentity;
using vantor::test::StartPagesFixture;
namespace fs = std::filesystem;

namespace {

class IdentityCardTest : public StartPagesFixture {
protected:
    /** The texts the card shows, in its order: the name line, the e-mail line, the rest. */
    static std::vector<std::string> shownTexts(CurrentIdentityCard& card)
    {
        std::vector<std::string> texts;
        for (const auto& child : card.children()) {
            auto* built = dynamic_cast<glimra::ui::Card*>(child.get());
            if (!built || !built->content())
                continue;
            for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(built->content()))
                texts.push_back(label->text());
        }
        return texts;
    }
};

} // namespace

// A first start: the pages are built before the first-run scan stores the
// identity, and another program may write ~/.gitconfig at any time. Each
// showing of a page asks git again.
TEST_F(IdentityCardTest, ShowsTheIdentityGitUsesEachTimeThePageIsShown)
{
    const fs::path home = sandbox.path("fresh-home");
    fs::create_directories(home);
    vantor::testing::ScopedEnvironment environment("HOME", home.string());
    ASSERT_TRUE(settings->gitConfig().empty()) << "a fresh profile: nothing stored";

    struct Case {
        const char* what;
        std::string gitconfig;
        std::string included; // ~/included.gitconfig
        GitIdentity shown;
    };
    const Case cases[] = {
        { "name and e-mail", "[user]\n\tname = Ann Lee\n\temail = ann@example.org\n", "", { "Ann Lee", "ann@example.org" } },
        // As for a commit: an included file counts, and a key set twice has its last value.
        { "included and set twice", "[user]\n\tname = First\n[include]\n\tpath = included.gitconfig\n[user]\n\tname = Bo Ek\n",
          "[user]\n\temail = bo@example.org\n", { "Bo Ek", "bo@example.org" } },
        { "e-mail only", "[user]\n\temail = cy@example.org\n", "", { "", "cy@example.org" } },
        { "no file", "", "", { "", "" } },
    };
    struct Shown {
        const char* page;
        std::function<void()> show;
        std::function<CurrentIdentityCard*()> card;
    };
    const Shown pages[] = {
        { "clone", [&] { window->showCloneRepositoryPage(); }, [&] { return clonePage().identityCard(); } },
        { "new repository", [&] { window->showNewRepositoryPage(); }, [&] { return newPage().identityCard(); } },
    };
    for (const Shown& page : pages) {
        SCOPED_TRACE(page.page);
        CurrentIdentityCard* card = page.card();
        ASSERT_NE(card, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove(home / ".gitconfig");
            if (!c.gitconfig.empty())
                std::ofstream(home / ".gitconfig") << c.gitconfig;
            std::ofstream(home / "included.gitconfig") << c.included;
            window->showMainPage();
            page.show();
            ASSERT_TRUE(runUntil([&] { return !card->isReading(); }));
            app.offscreen().processPending();
            EXPECT_EQ(card->identity(), c.shown);
            const std::vector<std::string> texts = shownTexts(*card);
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[0], c.shown.name.empty() ? "Not configured" : c.shown.name);
            EXPECT_EQ(texts[1], c.shown.email.empty() ? "No email set" : c.shown.email);
        }
    }
}
