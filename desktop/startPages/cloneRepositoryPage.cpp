/*
 * Shows the form for cloning a repository and runs the clone in the background. Edits to the URL
 * restart a short timer that leads to a validity hint, while starting a clone checks the input
 * again by itself. `startClone` gathers the fields into the arguments of a `CloneTask`, whose
 * callbacks feed the task registry and end in `onCloneFinished`. From there the result goes out by
 * signal or, after a refused login, round once more through a credential dialog. `m_cloning`
 * admits one clone at a time, and `m_alive` cuts the callbacks off once the page is gone.
 */
#include "desktop/startPages/cloneRepositoryPage.h"
#include "desktop/startPages/storedGitSettings.h"

#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "desktop/repoPages/cloneTask.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/credentialDialog.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/theme.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/repoPages/cloneUrl.h"
#include "desktop/startPages/currentIdentityCard.h"
#include "desktop/git/taskRegistry.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/card.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/kbd.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textField.h"

#include <algorithm>

namespace vantor::desktop {

namespace ui = glimra::ui;

namespace {


// Hands the field over to the returned widget and leaves a plain pointer in `keep`, which is valid
// only as long as that widget lives. The pointer has to be taken before the move.
std::unique_ptr<ui::Widget> formField(std::string label, std::string badge, std::unique_ptr<ui::TextField> field,
                                      ui::TextField** keep)
{
    field->setStyle(makeTextFieldStyle());
    *keep = field.get();
    return makeFormField(std::move(label), std::move(badge), std::move(field), nullptr);
}

} // namespace

CloneRepositoryPage::CloneRepositoryPage(vantor::SettingsStore* settingsStore, boost::asio::any_io_executor workerExecutor,
                                         vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor,
                                         const std::filesystem::path& assetsDir)
    : m_settingsStore(settingsStore)
    , m_workerExecutor(workerExecutor)
    , m_uiExecutor(uiExecutor)
    , m_assetsDir(assetsDir)
    , m_destinationSection(pathChecks, uiExecutor)
{
    // Done in the constructor's body because `buildContent` uses members set up by the
    // initialisers, `m_destinationSection` among them.
    setContent(buildContent(), 956);
    m_validationTimerConnection = m_validationTimer.onExpired().connect([this] {
        // Stopped on its first expiry, so one pause in typing gives one check.
        m_validationTimer.stop();
        validateUrl();
    });
    m_pasteTimerConnection = m_pasteFeedbackTimer.onExpired().connect([this] { restorePasteHint(); });
}

CloneRepositoryPage::~CloneRepositoryPage()
{
    m_alive.reset(); // the clone's progress and completion no longer reach the page
    if (taskRegistry && m_taskId)
        taskRegistry->removeTask(*m_taskId);
    // The page lives as long as the main window: a clone still running at
    // shut-down is stopped rather than left writing a folder nobody opens.
    if (m_cloneTask)
        m_cloneTask->cancel();
}

// Builds the form from top to bottom and fills the member pointers to the fields and boxes that
// the other methods read. The returned widget owns them all; the members only point into it.
std::unique_ptr<ui::Widget> CloneRepositoryPage::buildContent()
{
    auto content = std::make_unique<ui::Widget>();
    auto column = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    column->setPadding(28, 36, 28, 36);
    // Gaps are empty widgets of fixed height. The lambda refers to `column` and must not be called
    // after the layout is moved into `content`.
    const auto space = [&](int height) { column->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(height)); };

    column->addWidget(makeHeader("Clone from URL"), fixedBasisItem(breadcrumbHeight()));
    space(16);
    column->addWidget(makePageHeader("NEW REPOSITORY", "Clone a remote repository",
                                     "Paste a Git URL — Vantor will detect the host, set up credentials, and download "
                                     "history into a folder on your disk."),
                      fixedItem());
    space(28);
    column->addWidget(makeSectionHeader("REPOSITORY URL", "Where to clone the repository from", "required"), fixedBasisItem(18));
    space(10);
    auto url = std::make_unique<InputAdornment>(std::optional<std::string>("git clone"), buildPasteRow());
    m_urlField = url->field;
    // Each edit first passes the URL on for the destination's name and then restarts the delayed
    // check.
    m_urlConnection = m_urlField->textChanged.connect([this](ui::TextChangedEvent&) {
        m_destinationSection.setNameFromUrl(m_urlField->text());
        onUrlChanged();
    });
    column->addWidget(std::move(url), fixedBasisItem(36));
    column->addWidget(m_status.build(), fixedBasisItem(16));
    space(10);

    auto branchRow = std::make_unique<ui::Widget>();
    auto branchLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 16);
    branchLayout->addWidget(formField("Branch", "ref", makeEmptyTextField(), &m_branchField), spacerItem());
    branchLayout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    branchRow->setLayout(std::move(branchLayout));
    column->addWidget(std::move(branchRow), fixedBasisItem(58));
    space(24);

    column->addWidget(makeSectionHeader("DESTINATION", "Where to put the working tree", ""), fixedBasisItem(18));
    space(10);
    column->addWidget(m_destinationSection.build(), fixedBasisItem(80));
    space(24);

    column->addWidget(makeSectionHeader("GIT IDENTITY", "Identity used to author commits", ""), fixedBasisItem(18));
    space(10);
    // The card asks git itself when shown; what the settings hold only fills it until then.
    m_identityCard = column->addWidget(
        std::make_unique<CurrentIdentityCard>(storedGitIdentity(m_settingsStore), m_workerExecutor, m_uiExecutor),
        fixedBasisItem(80));
    space(24);

    column->addWidget(makeSectionHeader("AUTHENTICATE AS", "HTTPS credentials — leave blank for SSH or stored credentials", ""),
                      fixedBasisItem(18));
    space(10);
    auto credentials = std::make_unique<ui::Widget>();
    auto credentialsLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 16);
    credentialsLayout->addWidget(formField("Username", "optional", makeEmptyTextField(), &m_usernameField), spacerItem());
    credentialsLayout->addWidget(formField("Password", "optional", makeEmptyTextField(), &m_passwordField), spacerItem());
    // Possible only after `formField` has filled `m_passwordField`.
    m_passwordField->setPasswordMode(true);
    credentials->setLayout(std::move(credentialsLayout));
    column->addWidget(std::move(credentials), fixedBasisItem(58));
    space(28);

    column->addWidget(makeSectionHeader("OPTIONS", "Applied as flags on the clone command", ""), fixedBasisItem(18));
    space(12);
    auto options = std::make_unique<ui::Widget>();
    auto optionsLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Start, 24);
    auto left = std::make_unique<ui::Widget>();
    auto leftLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 16);
    leftLayout->addWidget(makeOptionRow("Initialize submodules", "--recurse-submodules · fetches nested repos", true,
                                        &m_recurseSubmodulesBox),
                          fixedBasisItem(42));
    left->setLayout(std::move(leftLayout));
    auto right = std::make_unique<ui::Widget>();
    auto rightLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 16);
    rightLayout->addWidget(makeOptionRow("Shallow clone", "--depth=1 · history truncated to latest commit", false, &m_shallowBox),
                           fixedBasisItem(42));
    rightLayout->addWidget(makeOptionRow("Open in Vantor when done", "Switch to History view on the default branch", true,
                                         &m_openWhenDoneBox),
                           fixedBasisItem(42));
    right->setLayout(std::move(rightLayout));
    // A basis of 0 with equal growth gives both columns half the width whatever they contain, and
    // the stretch overrides the row's alignment to the start.
    optionsLayout->addWidget(std::move(left), { .grow = 1, .shrink = 1, .basis = 0, .alignSelf = ui::AlignSelf::Stretch });
    optionsLayout->addWidget(std::move(right), { .grow = 1, .shrink = 1, .basis = 0, .alignSelf = ui::AlignSelf::Stretch });
    options->setLayout(std::move(optionsLayout));
    column->addWidget(std::move(options), fixedBasisItem(100));
    space(28);

    // Cancel only emits `backRequested`; it does not stop a clone already running.
    column->addWidget(makeActionBar("", "Cancel", "Clone repository", [this] { backRequested.emit(); }, [this] { startClone(); }),
                      fixedBasisItem(36));
    content->setLayout(std::move(column));
    return content;
}

// The row has two states, the "Paste" hint with its key and a tick shown after pasting. All three
// widgets are created here, and `pasteFromClipboard` and `restorePasteHint` switch their
// visibility.
std::unique_ptr<ui::Widget> CloneRepositoryPage::buildPasteRow()
{
    const Palette& palette = currentPalette();
    const ui::Font font = monospaceFont(12.5f);
    auto row = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 6);
    auto paste = makeLabel("Paste", std::make_shared<ui::LabelStyle>(palette[12], font), font);
    auto keycap = std::make_unique<ui::Kbd>("^V", Theme(palette).kbdStyle());
    auto done = makeLabel("✓", std::make_shared<ui::LabelStyle>(palette[18], font), font);
    // Measured now, because both widgets are moved into the layout below.
    const ui::Size pasteSize = paste->preferredSize();
    const ui::Size keycapSize = keycap->preferredSize();
    m_pasteLabel = layout->addWidget(std::move(paste), fixedItem());
    m_pasteKeycap = layout->addWidget(std::move(keycap), fixedItem());
    m_pasteDoneLabel = layout->addWidget(std::move(done), fixedItem());
    row->setLayout(std::move(layout));
    m_pasteDoneLabel->setVisible(false); // only now: the layout's widgets are shown when they join the row
    // The size is fixed to that of the hint so that the row does not shrink when the narrower tick
    // replaces it. A 34 wide label and a 22 wide key give 34 + 22 + 6 = 62, the 6 being the
    // layout's gap.
    row->setPreferredSize({ pasteSize.width + keycapSize.width + 6, std::max(pasteSize.height, keycapSize.height) });
    m_pasteRow = row.get();
    // The row is a target too, so a click in the gap between the widgets also pastes. Should one
    // release reach two targets, `m_pasteFeedbackShown` makes the second call return at once.
    ui::Widget* targets[] = { m_pasteLabel, m_pasteKeycap, m_pasteDoneLabel, m_pasteRow };
    for (std::size_t i = 0; i < std::size(targets); ++i)
        m_pasteConnections[i] = targets[i]->mouseReleased.connect([this](ui::MouseButtonReleaseEvent& event) {
            event.accept();
            pasteFromClipboard();
        });
    return row;
}

void CloneRepositoryPage::setVisible(bool visible)
{
    // Must be worked out before the base class changes the visibility. It limits the identity
    // refresh to the step from hidden to shown, while the URL field gets the focus on every call
    // with true.
    const bool shown = visible && !isVisible();
    Page::setVisible(visible);
    if (shown && m_identityCard)
        m_identityCard->refresh(findGitExecutableDespiteStoreErrors(m_settingsStore));
    if (visible && m_urlField)
        m_urlField->setFocus(true);
}

// Clears the old verdict at once and delays the new one until typing rests for 500 ms: edits at 0,
// 200 and 400 ms lead to one check at 900 ms. An empty field leaves the timer stopped.
void CloneRepositoryPage::onUrlChanged()
{
    m_status.set(StatusLine::Neutral, "");
    m_validationTimer.stop();
    if (!m_urlField->text().empty())
        m_validationTimer.setExpirationInterval(std::chrono::milliseconds(500));
}

// Only sets the hint below the field. `startClone` does not rely on it, since the button can be
// pressed before the delay is over.
void CloneRepositoryPage::validateUrl()
{
    const std::string url = m_urlField ? m_urlField->text() : std::string();
    if (url.empty())
        m_status.set(StatusLine::Neutral, "");
    else if (isGitUrl(url))
        m_status.set(StatusLine::Success, "✓ valid git URI");
    else
        m_status.set(StatusLine::Error, "✗ not a recognised git URI");
}

void CloneRepositoryPage::pasteFromClipboard()
{
    // While the tick is showing, further clicks are ignored until `restorePasteHint` resets the
    // flag.
    if (m_pasteFeedbackShown || !m_urlField)
        return;
    auto* app = ui::Application::instance();
    // Without an application object or a clipboard the field keeps its text.
    if (ui::Clipboard* clipboard = app ? app->clipboard() : nullptr)
        m_urlField->setText(clipboard->text());
    m_pasteFeedbackShown = true;
    m_pasteLabel->setVisible(false);
    m_pasteKeycap->setVisible(false);
    m_pasteDoneLabel->setVisible(true);
    m_pasteRow->relayout();
    // After two seconds the timer calls `restorePasteHint`, which stops it again.
    m_pasteFeedbackTimer.setExpirationInterval(std::chrono::milliseconds(2000));
}

void CloneRepositoryPage::restorePasteHint()
{
    m_pasteFeedbackTimer.stop();
    m_pasteDoneLabel->setVisible(false);
    m_pasteLabel->setVisible(true);
    m_pasteKeycap->setVisible(true);
    m_pasteRow->relayout();
    m_pasteFeedbackShown = false;
}

// Checks the input, collects the arguments, starts the task and registers it, in that order. Each
// failed check returns before `m_cloning` is set, so the form can be corrected and sent again.
void CloneRepositoryPage::startClone()
{
    if (m_cloning)
        return;
    const std::string typedUrl = m_urlField->text();
    if (typedUrl.empty() || !isGitUrl(typedUrl)) {
        m_status.set(StatusLine::Error, "✗ enter a valid git URI");
        return;
    }
    const std::filesystem::path destination = m_destinationSection.destinationPath();
    if (destination.empty()) {
        m_destinationSection.showError("✗ set a destination folder");
        return;
    }
    // Yields the git executable and the identity together; if that fails, its error text is shown
    // in the status line.
    auto start = readGitForRepositoryStart(m_settingsStore);
    if (!start) {
        m_status.set(StatusLine::Error, start.error());
        return;
    }

    // Credentials written into the URL go to git through the same channel as
    // the fields' (asked for by git, for that server only): a URL with a
    // password would end up in the new repository's configuration, in the
    // process list and in the log.
    UrlCredentials fromUrl = splitUrlCredentials(typedUrl);
    CloneArgs args;
    args.gitExecutable = std::move(start->git);
    // Copied and not moved, because `fromUrl.url` is needed again for the task's title after
    // `args` has been handed over.
    args.url = fromUrl.url;
    args.branch = m_branchField->text();
    args.destination = destination;
    args.userName = std::move(start->identity.name);
    args.userEmail = std::move(start->identity.email);
    // User name and password come from one source and are never mixed. If either field is filled,
    // both fields are used: with `ci:pw1` in the URL and only `bob` typed as user name, git gets
    // `bob` and an empty password.
    const bool fieldsGiven = !m_usernameField->text().empty() || !m_passwordField->text().empty();
    args.username = fieldsGiven ? m_usernameField->text() : fromUrl.username;
    args.password = fieldsGiven ? m_passwordField->text() : fromUrl.password;
    args.recurseSubmodules = m_recurseSubmodulesBox->isChecked();
    args.shallow = m_shallowBox->isChecked();
    // Read now and captured below, so changing the box during the clone has no effect on it.
    const bool openWhenDone = m_openWhenDoneBox->isChecked();

    // Set before the task starts; `onCloneFinished` clears it.
    m_cloning = true;
    m_status.set(StatusLine::Neutral, "");

    CloneTask::Callbacks callbacks;
    const std::weak_ptr<bool> alive = m_alive;
    callbacks.progress = ifAlive(alive, [this](int percent) {
        // The registry entry is made only after the task has started, so progress that arrives
        // without a task id is dropped.
        if (taskRegistry && m_taskId)
            taskRegistry->setProgress(*m_taskId, percent);
    });
    callbacks.finished = ifAlive(alive, [this, destination, openWhenDone](std::exception_ptr failure, int exitCode,
                                                                          std::string errorText, bool repositoryKept) {
        if (failure)
            glimra::logWarning() << "cloneRepositoryPage: clone task threw an exception";
        // An exception counts as failure whatever the exit code says, so success needs both no
        // exception and code 0.
        onCloneFinished(!failure && exitCode == 0, destination, openWhenDone, std::move(errorText), repositoryKept);
    });
    m_cloneTask = CloneTask::start(std::move(args), m_workerExecutor, m_uiExecutor, std::move(callbacks));
    if (taskRegistry) {
        // The registry's cancel action holds the task weakly: it neither keeps a finished clone
        // alive nor does anything once the task is gone.
        std::weak_ptr<CloneTask> task = m_cloneTask;
        m_taskId = taskRegistry->addTask(cloneTaskTitle(fromUrl.url), [task] {
            if (auto running = task.lock())
                running->cancel();
        }, 1, {}, false);
    }
    cloneStarted.emit();
}

// Ends an attempt in one of four ways: success, a failure that still left a usable repository, a
// refused login that is tried again, or a plain failure. The first two both emit
// `repositoryCloned`, though the second is marked as failed in the registry.
void CloneRepositoryPage::onCloneFinished(bool success, std::filesystem::path destination, bool openWhenDone,
                                          std::string errorText, bool repositoryKept)
{
    // Has to be cleared before the retry below, because `startClone` returns at once while it is
    // set.
    m_cloning = false;
    m_cloneTask.reset();
    // A kept repository is there to open: a submodule that refused the credentials cannot be cloned again into it.
    if (!success && !repositoryKept && !m_credentialsRetried && isAuthenticationFailure(errorText)) {
        // The refused attempt is removed instead of marked as failed, since the retry registers a
        // task of its own.
        if (taskRegistry && m_taskId)
            taskRegistry->removeTask(*m_taskId);
        m_taskId.reset();
        retryWithCredentials();
        return;
    }
    // Reached when no retry follows, so the next clone may ask for credentials again.
    m_credentialsRetried = false;
    if (taskRegistry && m_taskId) {
        if (success)
            taskRegistry->completeTask(*m_taskId);
        else
            taskRegistry->failTask(*m_taskId, errorText.empty() ? "Clone failed" : errorText);
    }
    // The id is dropped only after the registry has been told the result, as the calls above need
    // it.
    m_taskId.reset();
    if (success) {
        glimra::logInfo() << "cloneRepositoryPage: clone succeeded → " << destination.string();
        repositoryCloned.emit(destination, openWhenDone);
    } else if (repositoryKept) {
        // The failure is in the task; the main repository is whole and is opened as any clone.
        glimra::logWarning() << "cloneRepositoryPage: cloned, but not wholly checked out → " << destination.string();
        repositoryCloned.emit(destination, openWhenDone);
    } else {
        glimra::logWarning() << "cloneRepositoryPage: clone failed for destination " << destination.string();
    }
}

void CloneRepositoryPage::retryWithCredentials()
{
    if (!window() || !m_urlField)
        return;
    // The dialog gets the URL without any user name or password written into it.
    CredentialDialog dialog(window(), splitUrlCredentials(m_urlField->text()).url);
    if (dialog.exec() != 1)
        return;
    // Goes by way of the form fields because `startClone` prefers them to credentials in the URL,
    // which have just been refused.
    m_usernameField->setText(dialog.username());
    m_passwordField->setText(dialog.password());
    // Set before the new start, so a second refusal is reported as a failure and does not open the
    // dialog again.
    m_credentialsRetried = true;
    startClone();
}

} // namespace vantor::desktop
