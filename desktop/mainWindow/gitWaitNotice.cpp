/*
 * Shows a strip in the window while git runs of the open repository drag on, and offers to stop
 * them or to close the repository. The start of a run, told from a worker thread, is posted to the
 * UI thread and sets a half-second timer going. Each expiry calls check(), which asks GitRunWatch
 * for the runs and decides whether the strip is hidden, offers Stop or offers Close Repository.
 * The timer ends once no run is left, and the next start wakes it.
 */
#include "desktop/mainWindow/gitWaitNotice.h"

#include "common/ifAlive.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/paints.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/loader/gitRunWatch.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace vantor::desktop {

namespace ui = glimra::ui;

std::chrono::milliseconds GitWaitNotice::showAfter { 3000 };

namespace {

// The list must not be empty, as its front is read; check() returns earlier when no run is left.
// Three runs with "git status" first give "Waiting for git: git status (and 2 more git runs)", two
// give "(and 1 more git run)".
std::string waitingText(const std::vector<GitRunWatch::Run>& runs)
{
    std::string text = "Waiting for git: " + runs.front().commandLine;
    if (runs.size() > 1)
        text += " (and " + std::to_string(runs.size() - 1) + " more git " + (runs.size() == 2 ? "run" : "runs") + ")";
    return text;
}

std::string unstoppableText(const std::vector<GitRunWatch::Run>& runs)
{
    const std::string which = runs.size() == 1 ? "A git run" : std::to_string(runs.size()) + " git runs";
    return which + " cannot be stopped while the repository's folder does not answer";
}

/** Every command line, one a line, for the tooltip: the notice names none. */
std::string commandLines(const std::vector<GitRunWatch::Run>& runs)
{
    std::string lines;
    for (const GitRunWatch::Run& run : runs)
        lines += (lines.empty() ? "" : "\n") + run.commandLine;
    return lines;
}

} // namespace

GitWaitNotice::GitWaitNotice(boost::asio::any_io_executor uiExecutor)
    : m_uiExecutor(std::move(uiExecutor))
{
    const Palette& palette = currentPalette();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 12);
    layout->setPadding(0, 12, 0, 16);
    auto label = makeTextLabel({}, palette[11], 12, false);
    // The layout takes ownership below, so a plain pointer is taken before the move; the buttons
    // are handled the same way.
    m_label = label.get();
    layout->addWidget(std::move(label), spacerItem());
    auto stop = makeButton("Stop", SecondaryButton, 0);
    m_stopButton = stop.get();
    m_stopConnection = stop->clicked.connect([this](ui::ButtonClickEvent&) { stopWaitingRuns(); });
    layout->addWidget(std::move(stop), fixedItem());
    auto close = makeButton("Close Repository", SecondaryButton, 0);
    m_closeButton = close.get();
    m_closeConnection = close->clicked.connect([this](ui::ButtonClickEvent&) { closeRepositoryRequested.emit(); });
    layout->addWidget(std::move(close), fixedItem());
    setLayout(std::move(layout));
    m_closeButton->setVisible(false);

    m_timerConnection = m_timer.onExpired().connect([this] { check(); });
    // A run starts on a worker: the notice looks from the UI thread, and only while any runs.
    m_startWatch = GitRunWatch::watchStarts([executor = m_uiExecutor, alive = std::weak_ptr<bool>(m_alive), this] {
        boost::asio::post(executor, ifAlive(alive, [this] { startWatching(); }));
    });
}

GitWaitNotice::~GitWaitNotice()
{
    // GitRunWatch holds a stop outside this object, so without this it would go on ending the runs
    // of these repositories after the notice is gone.
    for (const std::filesystem::path& repository : m_stopped)
        GitRunWatch::resume(repository);
    // The watch goes before m_alive: first no new start is posted, then the posts already queued
    // find nothing alive.
    m_startWatch.reset();
    m_alive.reset();
    m_timer.stop();
}

void GitWaitNotice::setRepository(std::filesystem::path repository)
{
    m_repository = std::move(repository);
    // Looked at right away, so that a notice about the previous repository does not stay until the
    // next tick.
    check();
}

void GitWaitNotice::allowRunsAgain()
{
    if (m_repository.empty())
        return;
    GitRunWatch::resume(m_repository);
    std::erase(m_stopped, m_repository);
}

void GitWaitNotice::startWatching()
{
    // A start that comes while the timer already ticks changes nothing, as the next check finds
    // that run too.
    if (!m_timer.isActive())
        m_timer.setExpirationInterval(std::chrono::milliseconds(500));
}

void GitWaitNotice::check()
{
    std::vector<GitRunWatch::Run> runs = GitRunWatch::running();
    // Tested before the filter below: the timer goes on while a run of whichever repository is
    // left, even when the notice itself is hidden.
    if (runs.empty())
        m_timer.stop();
    // Runs of a repository no longer open (left by a folder that stopped answering) are none of the window's.
    std::erase_if(runs, [this](const GitRunWatch::Run& run) { return !GitRunWatch::isOf(run, m_repository); });
    if (runs.empty() || m_repository.empty()) {
        setVisible(false);
        return;
    }
    // Comes before the test of age, so a run that cannot be stopped is told of at once and wins
    // over runs that merely wait.
    if (const auto unstoppable = GitRunWatch::unstoppable(m_repository); !unstoppable.empty()) {
        show(unstoppableText(unstoppable), m_closeButton);
        m_label->setTooltip(commandLines(unstoppable));
        return;
    }
    // A run killed a moment ago is on its way out.
    const auto now = std::chrono::steady_clock::now();
    // With 3000 ms, a run started 2900 ms ago is dropped and one started 3000 ms ago is kept.
    std::erase_if(runs, [now](const GitRunWatch::Run& run) { return run.stopped || now - run.started < showAfter; });
    if (runs.empty()) {
        setVisible(false);
        return;
    }
    const std::string text = waitingText(runs);
    show(text, m_stopButton);
    m_label->setTooltip(text); // a long command line is cut at the window's edge
}

void GitWaitNotice::show(const std::string& text, ui::PushButton* button)
{
    // check() comes here at every tick, so the label is touched just when the words change.
    if (m_label->text() != text)
        m_label->setText(text);
    m_stopButton->setVisible(button == m_stopButton);
    m_closeButton->setVisible(button == m_closeButton);
    setVisible(true);
}

void GitWaitNotice::stopWaitingRuns()
{
    if (!m_repository.empty()) {
        GitRunWatch::stop(m_repository);
        // Pressing Stop twice adds the repository once.
        if (std::ranges::find(m_stopped, m_repository) == m_stopped.end())
            m_stopped.push_back(m_repository);
    }
    // The runs now marked as stopped drop out of the list, so the notice can hide without waiting
    // for the timer.
    check();
}

glimra::ui::Size GitWaitNotice::preferredSize() const
{
    return { 0, noticeHeight };
}

std::string GitWaitNotice::text() const
{
    // A hidden label still holds its last text, so visibility is asked first.
    return isVisible() ? m_label->text() : std::string();
}

void GitWaitNotice::paint(glimra::gfx::Canvas* canvas, const ui::Rect&)
{
    const Palette& palette = currentPalette();
    const float w = float(width());
    const float h = float(height());
    // Keeps the lower 24 bits of the palette entry and sets the top byte to 0x33: 0xFFAABBCC would
    // become 0x33AABBCC.
    canvas->drawRect({ 0, 0, w, h }, glimra::gfx::Paint((palette[19] & 0x00FFFFFF) | 0x33000000));
    canvas->drawRect({ 0, h - 1, w, h }, glimra::gfx::Paint(palette[9]));
}

} // namespace vantor::desktop
