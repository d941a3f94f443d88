/*
 * Shows the form for a new repository, checks that its destination is free and runs the creation
 * as a background task. Typing a name or changing the parent folder restarts a short timer, whose
 * expiry asks about the path and writes the answer under the name field. "Create repository" takes
 * a snapshot of the form, asks about the path once more and hands over to create() when it is
 * free; the end of the task comes back through onCreateFinished(). Path checks and the creation
 * answer later, so m_creating, the cancellable checks and m_alive guard against answers that
 * arrive after the form, or the page itself, has moved on.
 */
#include "desktop/startPages/newRepositoryPage.h"
#include "desktop/startPages/storedGitSettings.h"

#include "common/isolatedName.h"
#include "desktop/kit/pathText.h"
#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "desktop/git/commandConcurrency.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/git/taskRegistry.h"
#include "desktop/repoPages/repositoryCreationTask.h"
#include "desktop/startPages/currentIdentityCard.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "glimra/common/logging.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/card.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"

#include <boost/asio/post.hpp>

#include <optional>
#include <utility>
#include <vector>

#include <cerrno>

namespace vantor::desktop {

namespace gfx = glimra::gfx;
namespace ui = glimra::ui;

namespace {

/** One pill of a single choice: a dot (with a tick when chosen) and the label. */
class ChipButton : public ui::Widget {
public:
    ChipButton(std::string label, bool selected)
        : m_label(std::move(label))
        , m_selected(selected)
        // Measured at the chosen weight, so choosing a chip never moves its neighbours.
        , m_width(int(ui::textAdvance(m_label, uiFont(500, 11.5f)) + 24 + 10 + 1.5f))
    {
    }
    ~ChipButton() override = default;

    // Preferred, minimum and maximum are all the same, so the layout can neither squeeze nor
    // stretch a chip.
    ui::Size preferredSize() const override { return { m_width, 26 }; }
    ui::Size minimumSize() const override { return { m_width, 26 }; }
    ui::Size maximumSize() const override { return { m_width, 26 }; }

    bool isSelected() const { return m_selected; }
    // Does not emit `clicked`, so ChipRow can call it from the handler of that signal without a
    // loop.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

    ui::Signal<> clicked;

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const Palette& palette = currentPalette();
        const float w = float(width());
        const float h = float(height());
        const float r = h / 2;
        const std::uint32_t accent = palette[15];
        // Keeps the accent's colour and replaces its alpha with 0x2E, 46 of 255, so a chosen chip
        // is tinted at about 18 percent.
        gfx::Paint fill((accent & 0x00FFFFFF) | 0x2E000000);
        if (!m_selected)
            fill = gfx::Paint(palette[32]);
        // Set after the choice of colour, because assigning a new Paint above would discard it.
        fill.setAntiAlias(true);
        canvas->drawRoundRect({ 0, 0, w, h }, r, r, fill);
        gfx::Paint border(m_selected ? accent : palette[9]);
        border.setAntiAlias(true);
        border.setStyle(gfx::PaintStyle::Stroke);
        border.setStrokeWidth(1);
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, r, r, border);
        gfx::Paint dot(m_selected ? accent : palette[5]);
        dot.setAntiAlias(true);
        canvas->drawCircle(14, r, 4, dot);
        // The tick lies inside the dot, whose centre is (14, r) and radius 4. At a height of 26, r
        // is 13 and the tick runs from (12, 13) through (13.5, 14.5) to (16, 11.5).
        if (m_selected) {
            gfx::Paint tick(0xFFFFFFFF);
            tick.setAntiAlias(true);
            tick.setStyle(gfx::PaintStyle::Stroke);
            tick.setStrokeWidth(1.2f);
            canvas->drawLine(12, r, 13.5f, r + 1.5f, tick);
            canvas->drawLine(13.5f, r + 1.5f, 16, r - 1.5f, tick);
        }
        const ui::Font font = uiFont(m_selected ? 500 : 400, 11.5f);
        const gfx::FontMetrics metrics = ui::fontMetrics(font);
        // Centres the line on r. The ascent is negative: with -11 and a descent of 3 the baseline
        // is 13 + 4 = 17, so the text reaches from 6 to 20.
        ui::drawText(canvas, m_label, font, 24, r - (metrics.ascent + metrics.descent) / 2, palette[m_selected ? 11 : 12]);
    }
    // The chip does not select itself; the row does, since the other chips must be cleared in the
    // same step.
    void mouseReleaseEvent(ui::MouseButtonReleaseEvent&) override { clicked.emit(); }

private:
    std::string m_label;
    bool m_selected;
    // Initialized from m_label and not from the constructor's argument, which has been moved from,
    // so it must stay declared after m_label. 24 is where the text starts and 10 the space after
    // it; the extra 1.5 covers the truncation to int: a text of 40.2 gives 75, enough for the 74.2
    // needed.
    int m_width;
};

/** A row of chips of which exactly the clicked one is selected. */
class ChipRow : public ui::Widget {
public:
    // A `selected` beyond the labels leaves every chip unselected, which selectedIndex() reports
    // as 0.
    ChipRow(const std::vector<std::string>& labels, std::size_t selected)
    {
        auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 6);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto* chip = layout->addWidget(std::make_unique<ChipButton>(labels[i], i == selected), fixedItem());
            m_chips.push_back(chip);
            // `i` is captured by value, so each chip keeps its own index after the loop has moved
            // on.
            m_connections.emplace_back(chip->clicked.connect([this, i] { select(i); }));
        }
        setLayout(std::move(layout));
    }
    // The handlers hold `this`; they go first, while the chips they are connected to still exist,
    // as the base class destroys its children later.
    ~ChipRow() override { m_connections.clear(); }

    /** The first selected chip, 0 when none is. */
    std::size_t selectedIndex() const
    {
        for (std::size_t i = 0; i < m_chips.size(); ++i) {
            if (m_chips[i]->isSelected())
                return i;
        }
        return 0;
    }
    // Passes through all chips, but setSelected() ignores those that do not change, so a click
    // repaints at most the old and the new choice. An index out of range clears them all.
    void select(std::size_t index)
    {
        for (std::size_t i = 0; i < m_chips.size(); ++i)
            m_chips[i]->setSelected(i == index);
    }

private:
    // Not owned: the chips are children of this row and live as long as it does.
    std::vector<ChipButton*> m_chips;
    std::vector<ui::ScopedConnection> m_connections;
};

std::unique_ptr<ui::Widget> makeChipFieldHeader(std::string title, std::string hint)
{
    auto header = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 8);
    const ui::Font font = monospaceFont(12);
    layout->addWidget(makeLabel(std::move(title), std::make_shared<ui::LabelStyle>(currentPalette()[11], font), font), fixedItem());
    layout->addWidget(makeBadge(std::move(hint)), fixedItem());
    header->setLayout(std::move(layout));
    return header;
}

// Returns the whole field and hands the chip row out through `row`, which the caller needs to read
// the choice later. 18 for the header, 8 of gap and 26 for the chips make the 52 that the caller
// reserves.
std::unique_ptr<ui::Widget> makeChipField(std::string title, std::string hint, std::vector<std::string> labels,
                                          std::size_t selected, ChipRow*& row)
{
    auto field = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 8);
    layout->addWidget(makeChipFieldHeader(std::move(title), std::move(hint)), fixedBasisItem(18));
    row = layout->addWidget(std::make_unique<ChipRow>(labels, selected), fixedBasisItem(26));
    field->setLayout(std::move(layout));
    return field;
}

std::unique_ptr<ui::Widget> makeCaption(std::string text)
{
    const ui::Font font = uiFont(400, 11);
    return makeLabel(std::move(text), std::make_shared<ui::LabelStyle>(currentPalette()[13], font), font);
}

/** The one sentence the name check and "Create repository" both give for a destination. */
std::string destinationProblem(const std::filesystem::path& target, const DestinationState& state)
{
    // Callers rule out Free first; a free destination passed in here would be worded as one that
    // cannot be checked.
    if (state.kind == DestinationState::Exists)
        return "✗ " + quotedPath(target) + " already exists";
    return "✗ cannot check " + quotedPath(target) + ": " + state.reason;
}


} // namespace

// Turns a path report into three answers, and gives Free just for the one error that proves
// nothing is there. Every doubt becomes Unknown, which callers treat like a refusal.
DestinationState destinationState(const std::expected<PathReport, std::string>& report)
{
    // lstat's answer: the library's status folds "not a directory" into "not
    // found", which would call a path under a file free.
    if (!report)
        return { DestinationState::Unknown, report.error() };
    // The entry itself was found. As lstat does not follow links, a link whose target is missing
    // counts as existing too.
    if (report->entryError == 0)
        return { DestinationState::Exists, {} };
    // Also the answer when a parent folder is missing, so a destination in a folder yet to be made
    // counts as free.
    if (report->entryError == ENOENT)
        return { DestinationState::Free, {} };
    // For example, a destination below a plain file gives ENOTDIR, and a parent that may not be
    // searched gives EACCES. The system's text becomes the reason shown to the user.
    return { DestinationState::Unknown, std::generic_category().message(report->entryError) };
}

NewRepositoryPage::NewRepositoryPage(vantor::SettingsStore* settings, boost::asio::any_io_executor workerExecutor,
                                     vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor,
                                     const std::filesystem::path& assetsDir)
    : m_settings(settings)
    , m_workerExecutor(workerExecutor)
    , m_uiExecutor(uiExecutor)
    , m_assetsDir(assetsDir)
    , m_nameCheck(pathChecks, uiExecutor)
    , m_createCheck(pathChecks, uiExecutor)
    , m_creationTimeLimit(defaultCreationTimeLimit)
    , m_destinationSection(pathChecks, uiExecutor)
{
    // Stopping first makes the timer fire once for each pause in typing instead of repeating the
    // check.
    m_timerConnection = m_nameCheckTimer.onExpired().connect([this] {
        m_nameCheckTimer.stop();
        checkNameAvailability();
    });
    // The content comes before the connection below, so the fields that onNameChanged() works on
    // exist when a parent change arrives.
    setContent(buildContent(), 1178);
    // The name check answers for the whole destination, so a new parent asks again.
    m_parentChangedConnection = m_destinationSection.parentChanged.connect([this] { onNameChanged(); });
}

// Leaves nothing behind that could call into the page or stand for it in the tasks list.
NewRepositoryPage::~NewRepositoryPage()
{
    m_nameCheckTimer.stop();
    m_alive.reset(); // the creation's completion no longer reaches the page
    // m_taskId is set just while a creation runs. Its completion, which would have closed the
    // entry, is cut off above, so the entry has to be taken out here.
    if (taskRegistry && m_taskId)
        taskRegistry->removeTask(*m_taskId);
}

// Builds the form from top to bottom and keeps raw pointers to the inputs that are read later.
// Each pointer is taken before its widget is moved into the layout, which owns it from then on.
std::unique_ptr<ui::Widget> NewRepositoryPage::buildContent()
{
    const Palette palette = currentPalette();
    // The identity card asks git itself when shown; what the settings hold only fills it until then.
    const GitIdentity stored = storedGitIdentity(m_settings);

    auto content = std::make_unique<ui::Widget>();
    auto column = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    column->setPadding(28, 36, 28, 36);
    const auto space = [&](int height) { column->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(height)); };
    // A basis of 0 with equal growth gives both sides the same width whatever they contain: 1000
    // px less the gap of 16 makes 492 each.
    const auto twoColumns = [](std::unique_ptr<ui::Widget> left, std::unique_ptr<ui::Widget> right) {
        auto row = std::make_unique<ui::Widget>();
        auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 16);
        layout->addWidget(std::move(left), { .grow = 1, .shrink = 1, .basis = 0 });
        layout->addWidget(std::move(right), { .grow = 1, .shrink = 1, .basis = 0 });
        row->setLayout(std::move(layout));
        return row;
    };

    column->addWidget(makeHeader("New repository"), fixedBasisItem(breadcrumbHeight()));
    space(16);
    column->addWidget(makePageHeader("LOCAL REPOSITORY", "Create a new repository",
                                     "Initialize a fresh Git repository on your disk. Vantor will scaffold the working tree, "
                                     "stage the starter files, and seed the first commit on your default branch."),
                      fixedItem());
    space(28);
    column->addWidget(makeSectionHeader("PROJECT", "Name and short description", "required"), fixedBasisItem(18));
    space(10);
    auto name = std::make_unique<InputAdornment>(std::optional<std::string>("git init"), std::optional<std::string>());
    m_nameField = name->field;
    // Every edit goes through onNameChanged(), which drops the old verdict before a new check is
    // due.
    m_nameChangedConnection = m_nameField->textChanged.connect([this](ui::TextChangedEvent&) { onNameChanged(); });
    auto description = makeEmptyTextField();
    description->setStyle(makeTextFieldStyle());
    m_descriptionField = description.get();
    // The line built by m_status sits under the name field; setStatus() writes there, for problems
    // of the creation as well as of the name.
    column->addWidget(twoColumns(makeFormField("Repository name", "slug", std::move(name), m_status.build()),
                                 makeFormField("Description", "optional", std::move(description),
                                               makeSummaryLine("", "written to", "README.md"))),
                      fixedBasisItem(80));
    space(24);

    column->addWidget(makeSectionHeader("DESTINATION", "Where the working tree will live", ""), fixedBasisItem(18));
    space(10);
    column->addWidget(m_destinationSection.build(), fixedBasisItem(80));
    // The folder name follows the repository name: onNameChanged() writes it, so the user may
    // change the parent but not this part.
    m_destinationSection.setFolderNameReadOnly(true);
    space(24);

    column->addWidget(makeSectionHeader("STARTER FILES", "Staged in the initial commit", ""), fixedBasisItem(18));
    space(10);
    auto card = std::make_unique<RoundPanel>(palette[0], palette[9], 10.0f, 1.0f);
    auto cardLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 18);
    cardLayout->setPadding(16, 16, 16, 16);
    ChipRow* gitignoreRow = nullptr;
    ChipRow* licenseRow = nullptr;
    // The 3 counts from zero, so "Rust" is chosen at first; in the license row below, 1 is "MIT".
    cardLayout->addWidget(makeChipField(".gitignore", "template", { "None", "Node", "Python", "Rust", "Go", "Swift" }, 3, gitignoreRow),
                          fixedBasisItem(52));
    cardLayout->addWidget(makeChipField("LICENSE", "spdx", { "None", "MIT", "Apache-2.0", "GPL-3.0", "BSD-3-Clause" }, 1, licenseRow),
                          fixedBasisItem(52));
    // ChipRow is local to this source, so the class keeps functions instead of pointers to it. The
    // rows are captured by value and must have been filled in by makeChipField() before this
    // point. They belong to the content, so the functions hold good as long as it does.
    m_selectedGitignore = [gitignoreRow] { return gitignoreRow->selectedIndex(); };
    m_selectedLicense = [licenseRow] { return licenseRow->selectedIndex(); };
    // Row 0 is .gitignore and any other number the license.
    m_selectChip = [gitignoreRow, licenseRow](int row, std::size_t index) { (row == 0 ? gitignoreRow : licenseRow)->select(index); };
    auto readme = std::make_unique<ui::CheckBox>("Generate README.md");
    readme->setChecked(true);
    m_readmeCheck = cardLayout->addWidget(std::move(readme), fixedBasisItem(22));
    cardLayout->addWidget(makeCaption("Pre-fills the project name, description, and a “Getting started” section"), fixedBasisItem(16));
    card->setLayout(std::move(cardLayout));
    column->addWidget(std::move(card), fixedBasisItem(240));
    space(24);

    column->addWidget(makeSectionHeader("INITIAL COMMIT", "Branch and first commit message", ""), fixedBasisItem(18));
    space(10);
    auto branch = std::make_unique<ui::TextField>("main", makeTextFieldStyle(), 1024);
    m_branchField = branch.get();
    auto message = std::make_unique<InputAdornment>(std::optional<std::string>("$"), std::optional<std::string>());
    m_messageField = message->field;
    column->addWidget(twoColumns(makeFormField("Default branch", "ref", std::move(branch), makeSummaryLine("", "writes to", "refs/heads/main")),
                                 makeFormField("Commit message", "subject", std::move(message),
                                               makeSummaryLine("", "4 files staged · author " + (stored.name.empty() ? "you" : stored.name), ""))),
                      fixedBasisItem(80));
    space(24);

    column->addWidget(makeSectionHeader("COMMIT AS", "Identity used for the first commit", ""), fixedBasisItem(18));
    space(10);
    // Starts with the stored identity; setVisible() has the card refresh itself when the page
    // comes into view.
    m_identityCard = column->addWidget(
        std::make_unique<CurrentIdentityCard>(stored, m_workerExecutor, m_uiExecutor),
        fixedBasisItem(80));
    space(24);

    column->addWidget(makeSectionHeader("OPTIONS", "After initialization completes", ""), fixedBasisItem(18));
    space(12);
    auto options = std::make_unique<ui::Widget>();
    auto optionsLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 12);
    auto openWhenDone = std::make_unique<ui::CheckBox>("Open in Vantor when done");
    openWhenDone->setChecked(true);
    m_openWhenDoneCheck = optionsLayout->addWidget(std::move(openWhenDone), fixedBasisItem(22));
    optionsLayout->addWidget(makeCaption("Switch to History view on main"), fixedBasisItem(16));
    options->setLayout(std::move(optionsLayout));
    // 50 is the check box's 22, the gap of 12 and the caption's 16.
    column->addWidget(std::move(options), fixedBasisItem(50));
    space(28);

    column->addWidget(makeActionBar("", "Cancel", "Create repository", [this] { cancelOrLeave(); }, [this] { startCreate(); }),
                      fixedBasisItem(36));
    content->setLayout(std::move(column));
    return content;
}

void NewRepositoryPage::setVisible(bool visible)
{
    // Must be read before the base class is called, since isVisible() would be true afterwards and
    // no call would count as a change.
    const bool shown = visible && !isVisible();
    Page::setVisible(visible);
    // Runs on a change from hidden to shown, not on repeated calls, so the identity is read again
    // each time the user comes to the page.
    if (shown && m_identityCard)
        m_identityCard->refresh(findGitExecutableDespiteStoreErrors(m_settings));
    // Follows the base call, so that the field is already showing when it takes the focus.
    if (visible && m_nameField)
        m_nameField->setFocus(true);
}

// Escape does the same as the "Cancel" button; other keys keep the base page's handling.
void NewRepositoryPage::keyPressEvent(ui::KeyPressEvent& event)
{
    if (event.key() != ui::Key::Escape)
        return Page::keyPressEvent(event);
    event.accept();
    cancelOrLeave();
}

void NewRepositoryPage::cancelOrLeave()
{
    // Leaves the page when idle. During a creation it requests the cancellation and stays:
    // m_creating remains true until onCreateFinished() has run, so a new creation cannot start
    // before the old one has ended.
    if (!m_creating) {
        backRequested.emit();
        return;
    }
    // The creation ends as cancelled and says so here; the form stays with what was typed.
    if (m_creationTask)
        m_creationTask->cancel();
}

void NewRepositoryPage::setStatus(StatusLine::Kind kind, const std::string& text) { m_status.set(kind, text); }

void NewRepositoryPage::selectChip(int row, std::size_t index)
{
    if (m_selectChip)
        m_selectChip(row, index);
}

// Also runs when the parent folder changes. It withdraws whatever was said about the former
// destination, then waits for a pause before asking again.
void NewRepositoryPage::onNameChanged()
{
    // An answer still on its way belongs to the old name and would otherwise overwrite the cleared
    // status.
    m_nameCheck.cancel();
    m_stillChecking.finish();
    setStatus(StatusLine::Neutral, "");
    // Each edit starts the 500 ms again: three letters typed 200 ms apart lead to a single check,
    // 500 ms after the third.
    m_nameCheckTimer.stop();
    const std::string name = m_nameField ? m_nameField->text() : std::string();
    m_destinationSection.setFolderName(name);
    // An empty name gets no check, and the status just cleared stays blank.
    if (!name.empty())
        m_nameCheckTimer.setExpirationInterval(std::chrono::milliseconds(500));
}

// Asks about the destination without blocking; the verdict is written when the report arrives.
// Nothing is reserved, which is why startCreate() asks again.
void NewRepositoryPage::checkNameAvailability()
{
    if (!m_nameField)
        return;
    if (m_nameField->text().empty()) {
        setStatus(StatusLine::Neutral, "");
        return;
    }
    // The same destination "Create repository" would use, so the two never disagree.
    const std::filesystem::path target = m_destinationSection.destinationPath();
    if (target.empty()) {
        setStatus(StatusLine::Error, "✗ set a destination folder");
        return;
    }
    // `target` is captured by value, so the message names the path that was asked about, whatever
    // the form holds by then.
    askAboutPath(m_nameCheck, PathQuestion::entry, target, [this, target](const std::expected<PathReport, std::string>& report) {
        m_stillChecking.finish();
        const DestinationState state = destinationState(report);
        if (state.kind == DestinationState::Free)
            setStatus(StatusLine::Success, "✓ available at " + target.string());
        else
            setStatus(StatusLine::Error, destinationProblem(target, state));
    });
    // Follows the question, so the answer must not be delivered inside askAboutPath(): finish()
    // would then run before start().
    m_stillChecking.start();
}

// Validates the form, each failed step showing its own message and returning, then asks about the
// destination. The creation itself begins in the answer to that question.
void NewRepositoryPage::startCreate()
{
    if (m_creating) {
        // "Cancel" here, or its entry in the tasks list, can end it.
        setStatus(StatusLine::Error, "✗ a repository is still being created");
        return;
    }
    const std::string name = m_nameField ? m_nameField->text() : std::string();
    if (name.empty()) {
        setStatus(StatusLine::Error, "✗ enter a repository name");
        return;
    }
    const std::filesystem::path destination = m_destinationSection.destinationPath();
    if (destination.empty()) {
        m_destinationSection.showError("✗ set a destination folder");
        return;
    }
    // Reads both the git executable and the identity before anything is asked or created; a
    // failure ends the attempt with its own text.
    auto start = readGitForRepositoryStart(m_settings);
    if (!start) {
        setStatus(StatusLine::Error, start.error());
        return;
    }

    // A snapshot of the form. Edits made while the path is being checked do not change what is
    // created.
    InitArgs args;
    args.destination = destination;
    args.name = name;
    args.description = m_descriptionField ? m_descriptionField->text() : std::string();
    args.initialBranch = m_branchField ? m_branchField->text() : std::string();
    args.commitMessage = m_messageField ? m_messageField->text() : std::string();
    args.gitExecutable = std::move(start->git);
    args.userName = std::move(start->identity.name);
    args.userEmail = std::move(start->identity.email);
    args.gitignoreTemplate = selectedGitignore();
    args.licenseTemplate = selectedLicense();
    // A check box that was never built counts as unchecked.
    args.generateReadme = m_readmeCheck && m_readmeCheck->isChecked();
    const bool openWhenDone = m_openWhenDoneCheck && m_openWhenDoneCheck->isChecked();
    // The arguments travel inside the callback. It is not mutable, so they are const in there and
    // create() receives a copy.
    const auto answered = [this, args = std::move(args), openWhenDone](const std::expected<PathReport, std::string>& report) {
        m_stillChecking.finish();
        const DestinationState state = destinationState(report);
        // The verdict under the name may be old by now, so this one decides. A destination that
        // could not be checked stops the creation just as an existing one does.
        if (state.kind != DestinationState::Free) {
            m_destinationSection.showError(destinationProblem(args.destination, state));
            return;
        }
        create(args, openWhenDone);
    };
    // Uses a check of its own, so that onNameChanged(), which cancels m_nameCheck, does not
    // silently drop a creation already asked for.
    askAboutPath(m_createCheck, PathQuestion::entry, destination, answered);
    m_stillChecking.start();
}

void NewRepositoryPage::create(InitArgs args, bool openWhenDone)
{
    // startCreate() tests this too, but before its path check has answered, and m_creating is
    // first set here. Two answers could therefore both lead to this point; the second stops.
    if (m_creating)
        return;
    // Copied out first, because `args` is moved into the task below while the texts and the
    // completion still need these.
    const std::filesystem::path destination = args.destination;
    const std::string name = args.name;

    m_creating = true;
    setStatus(StatusLine::Neutral, "Creating the repository at " + destination.string() + "…");

    // The page may be gone when the task ends; the wrapper ties the callback to m_alive, which the
    // destructor resets.
    auto finished = ifAlive(m_alive, [this, destination, openWhenDone](bool created, std::string reason) {
        onCreateFinished(created, destination, openWhenDone, std::move(reason));
    });
    // The completion must not run inside start(): m_creationTask would then be stored after
    // onCreateFinished() had already cleared it.
    m_creationTask = RepositoryCreationTask::start(std::move(args), m_workerExecutor, m_uiExecutor, m_creationTimeLimit,
                                                   std::move(finished));
    if (taskRegistry) {
        // The tasks list gets a weak pointer, so its cancel entry neither keeps the task alive nor
        // fails once the task is gone: lock() then gives null and nothing happens.
        std::weak_ptr<RepositoryCreationTask> task = m_creationTask;
        m_taskId = taskRegistry->addTask("Create " + isolatedName(name), [task] {
            if (auto running = task.lock())
                running->cancel();
        }, static_cast<int>(CommandConcurrency::workTree), {}, false);
    }
    // Emitted last, when the flag, the task and its entry in the list are all in place for whoever
    // listens.
    creationStarted.emit();
}

// The single end of every creation, good or bad. It takes its arguments by value, so they stay
// valid even if a listener closes the page.
void NewRepositoryPage::onCreateFinished(bool ok, std::filesystem::path destination, bool openWhenDone, std::string reason)
{
    // Cleared before anything is reported, so a listener already finds the form ready for another
    // creation.
    m_creating = false;
    m_creationTask.reset();
    // Takes the id out of the member at once. If the page is destroyed during the emission below,
    // its destructor finds no id and leaves the finished entry in the list.
    const std::optional<std::uint64_t> taskId = std::exchange(m_taskId, std::nullopt);
    if (ok) {
        setStatus(StatusLine::Neutral, "");
        if (taskRegistry && taskId)
            taskRegistry->completeTask(*taskId);
        // Comes after the list entry is completed and is followed by a plain return, so no member
        // is used once the listeners have run.
        repositoryCreated.emit(destination, openWhenDone);
        return;
    }
    glimra::logWarning() << "newRepositoryPage: init failed for destination " << destination << ": " << reason;
    // The status line and the tasks list give the same sentence, so a failure reads alike in both;
    // the status adds just the cross.
    const std::string message = "Could not create the repository at " + destination.string() + ": " + reason;
    setStatus(StatusLine::Error, "✗ " + message);
    if (taskRegistry && taskId)
        taskRegistry->failTask(*taskId, message);
}

} // namespace vantor::desktop
