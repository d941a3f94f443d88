/*
 * Builds the form for opening an existing working tree and keeps its status line in step with the
 * typed path. An edit cancels the running check, clears the stored answer and restarts a
 * half-second timer, whose expiry makes validatePath() ask anew; validation() then words the
 * report. The check and a pending open share one "Still checking…" notice, so m_openPending
 * decides whether a check's answer may end it. showValidation() remembers the latest answer so
 * that setOpenPending(false) can put it back.
 */
#include "desktop/startPages/openRepositoryPage.h"

#include "foundation/ui/fileDialogs.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

namespace ui = glimra::ui;

namespace {

struct Validation {
    StatusLine::Kind kind;
    std::string text;
};

// Says what "Open" will do: it opens the working tree the report names.
Validation validation(const std::expected<PathReport, std::string>& report)
{
    // The order of the tests picks the message: an existing file outside a working tree reaches
    // "not a directory", and a plain folder falls through to the last line.
    if (!report)
        return { StatusLine::Error, "✗ cannot check: " + report.error() };
    if (report->targetError != 0)
        return { StatusLine::Error, "✗ path does not exist" };
    if (report->workingTree && *report->workingTree)
        return { StatusLine::Success, "✓ valid git repository" };
    if (!report->isDirectory)
        return { StatusLine::Error, "✗ not a directory" };
    return { StatusLine::Error, "✗ not a git repository" };
}

} // namespace

OpenRepositoryPage::OpenRepositoryPage(const std::filesystem::path& assetsDir, vantor::PathCheckExecutor& pathChecks,
                                       boost::asio::any_io_executor uiExecutor)
    : m_assetsDir(assetsDir)
    , m_check(pathChecks, std::move(uiExecutor))
{
    setContent(buildContent(), 360);
    m_timerConnection = m_validationTimer.onExpired().connect([this] {
        // The timer would go on firing at its interval; stopping it here gives one check per pause
        // in typing.
        m_validationTimer.stop();
        validatePath();
    });
}

OpenRepositoryPage::~OpenRepositoryPage()
{
    m_validationTimer.stop();
}

std::unique_ptr<ui::Widget> OpenRepositoryPage::buildContent()
{
    auto content = std::make_unique<ui::Widget>();
    auto column = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    column->setPadding(28, 36, 28, 36);
    column->addWidget(makeHeader("Open repository"), fixedBasisItem(breadcrumbHeight()));
    column->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(16));
    column->addWidget(makePageHeader("LOCAL FOLDER", "Open a repository",
                                     "Point Vantor at an existing working tree on your disk — any directory tracked by Git will do."),
                      fixedItem());
    column->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(28));
    column->addWidget(makeSectionHeader("FOLDER", "Any directory with a .git", "required"), fixedBasisItem(18));
    column->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(10));

    auto field = std::make_unique<ui::Widget>();
    auto fieldLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 6);
    auto adornment = std::make_unique<InputAdornment>(std::nullopt, std::optional<std::string>("Browse…"));
    // Taken before the adornment is moved into the layout; the move hands over ownership but
    // leaves the field where it is, so the pointer stays good.
    m_pathField = adornment->field;
    m_browseConnection = adornment->suffixClicked.connect([this] { browse(); });
    m_pathConnection = m_pathField->textChanged.connect([this](ui::TextChangedEvent&) { onPathChanged(); });
    fieldLayout->addWidget(std::move(adornment), fixedBasisItem(36));
    fieldLayout->addWidget(m_status.build(), fixedBasisItem(16));
    field->setLayout(std::move(fieldLayout));
    // 36 for the field, a gap of 6 and 16 for the status line make 58; change them together.
    column->addWidget(std::move(field), fixedBasisItem(58));

    column->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    column->addWidget(makeActionBar("", "Cancel", "Open repository", [this] { backRequested.emit(); },
                                    [this] { openRequested.emit(); }),
                      fixedBasisItem(36));
    content->setLayout(std::move(column));
    return content;
}

void OpenRepositoryPage::setVisible(bool visible)
{
    Page::setVisible(visible);
    if (visible && m_pathField)
        m_pathField->setFocus(true);
}

std::filesystem::path OpenRepositoryPage::selectedPath() const
{
    return m_pathField ? std::filesystem::path(m_pathField->text()) : std::filesystem::path();
}

void OpenRepositoryPage::browse()
{
    if (!m_pathField)
        return;
    vantor::FileDialogOptions options;
    options.title = "Select repository folder";
    const auto folders = vantor::pickFolderDialog(m_pathField->window(), options);
    // An empty result leaves the typed path as it was.
    if (!folders.empty())
        m_pathField->setText(folders.front().string());
}

void OpenRepositoryPage::setOpenPending(bool pending)
{
    m_openPending = pending;
    if (pending) {
        m_stillChecking.start();
        return;
    }
    // m_openPending is already false here, so showValidation() will finish the notice when the
    // answer comes.
    if (m_check.isWaiting())
        return; // the check's own answer ends the wait
    // Read before finish(), which clears it. The line is rewritten only if the notice had replaced
    // its text.
    const bool said = m_stillChecking.isShowing();
    m_stillChecking.finish();
    if (said)
        m_status.set(m_checkedKind, m_checkedText);
}

void OpenRepositoryPage::onPathChanged()
{
    // Cancelled before anything else, so that an answer about the old text cannot overwrite the
    // cleared line.
    m_check.cancel();
    // A pending open still needs the notice, so an edit leaves it running then.
    if (!m_openPending)
        m_stillChecking.finish();
    showValidation(StatusLine::Neutral, "");
    m_validationTimer.stop();
    // Each edit starts the half second over, and an empty field starts no check at all.
    if (m_pathField && !m_pathField->text().empty())
        m_validationTimer.setExpirationInterval(std::chrono::milliseconds(500));
}

void OpenRepositoryPage::validatePath()
{
    const std::string text = m_pathField ? m_pathField->text() : std::string();
    if (text.empty()) {
        m_check.cancel();
        showValidation(StatusLine::Neutral, "");
        return;
    }
    askAboutPath(m_check, PathQuestion::workingTree, std::filesystem::path(text),
                 [this](const std::expected<PathReport, std::string>& report) {
                     const Validation answer = validation(report);
                     showValidation(answer.kind, answer.text);
                 });
    // The wait is timed from the question; showValidation() ends it unless an open is still
    // pending.
    m_stillChecking.start();
}

void OpenRepositoryPage::showValidation(StatusLine::Kind kind, const std::string& text)
{
    // Stored before the early return below, since setOpenPending(false) shows these values once
    // the open is over.
    m_checkedKind = kind;
    m_checkedText = text;
    // An open still waiting goes on saying so, once it has; its end shows the answer.
    if (m_openPending && m_stillChecking.isShowing())
        return;
    // With an open pending, the notice keeps counting under the answer: an answer after 0.4 s
    // shows at once, "Still checking…" replaces it after about a second, and the end of the open
    // brings it back.
    if (!m_openPending)
        m_stillChecking.finish();
    m_status.set(kind, text);
}

} // namespace vantor::desktop
