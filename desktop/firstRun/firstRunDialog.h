#pragma once

// FirstRunDialog: the modal "First-Run Setup" window of the first start. It
// runs the ten environment probes strictly one after another on one worker,
// shows each probe's row (queued, scanning, done with its summary or
// "error"), the finished count, a progress bar, the elapsed time, and offers
// Cancel at any time and Continue once every probe is done. The caller runs
// it with exec() and then takes one result per probe with takeResults();
// a probe still running when the dialog goes away finishes on its worker and
// its result is dropped. UI thread only.

#include "desktop/probes/probeTasks.h"
#include "glimra/common/connection.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {
class Badge;
class Label;
class ProgressIndicator;
class Spinner;
}

namespace vantor::desktop {

class FirstRunDialog : public glimra::ui::Dialog {
public:
    enum class ProbeState { queued = 0, scanning = 1, done = 2 };

    /** Builds the dialog centred on `parent` and starts the first probe. */
    FirstRunDialog(glimra::ui::Window* parent, std::vector<std::unique_ptr<ProbeTask>> probes,
                   boost::asio::any_io_executor workerExecutor, boost::asio::any_io_executor uiExecutor,
                   std::filesystem::path assetsDir);
    ~FirstRunDialog() override;

    /** One result per probe, in probe order; empty for a probe that failed or has not finished. */
    std::vector<ProbeTask::Result> takeResults() const;

    std::size_t probeCount() const { return m_entries.size(); }
    ProbeState probeState(std::size_t index) const { return m_entries.at(index).state; }
    std::string probeBadgeText(std::size_t index) const;
    bool isContinueShown() const;
    std::string statusPillText() const;
    std::string countersText() const;

    /** The footer's buttons. */
    void cancel();
    void proceed();

    glimra::ui::Signal<> cancelled;
    glimra::ui::Signal<> continued;

private:
    class ProbeRowBg;
    class GreenCheckmark;
    struct ProbeEntry {
        std::unique_ptr<ProbeTask> task;
        ProbeState state = ProbeState::queued;
        std::string statusText;
        ProbeTask::Result result;
        ProbeRowBg* rowBackground = nullptr;
        glimra::ui::Spinner* spinner = nullptr;
        GreenCheckmark* checkmark = nullptr;
        glimra::ui::Badge* statusBadge = nullptr;
    };

    void buildLayout();
    std::unique_ptr<glimra::ui::Widget> buildHeader();
    std::unique_ptr<glimra::ui::Widget> buildProbeList();
    std::unique_ptr<glimra::ui::Widget> buildProbeRow(ProbeEntry& entry);
    std::unique_ptr<glimra::ui::Widget> buildFooter();
    void startExecution();
    void runProbe(std::size_t index);
    void onProbeFinished(std::size_t index, std::exception_ptr error, ProbeTask::Result result);
    void setProbeState(std::size_t index, ProbeState state, std::string statusText);
    void refreshRow(std::size_t index);
    void updateProgress();
    void updateStatusPill();
    std::size_t countIn(ProbeState state) const;

    std::vector<ProbeEntry> m_entries;
    std::filesystem::path m_assetsDir;
    glimra::ui::Badge* m_statusPill = nullptr;
    glimra::ui::Label* m_progressLabel = nullptr;
    glimra::ui::ProgressIndicator* m_progressBar = nullptr;
    glimra::ui::Label* m_countersLabel = nullptr;
    glimra::ui::Widget* m_continueRow = nullptr;
    std::chrono::steady_clock::time_point m_startTime;
    double m_elapsedSeconds = 0;
    glimra::ui::Timer m_refreshTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    glimra::ui::ScopedConnection m_cancelConnection;
    glimra::ui::ScopedConnection m_continueConnection;
    glimra::ui::ScopedConnection m_timerConnection;
};

/** The text with its middle replaced by "…" until `measure` says it fits `maxWidth`; "…" when nothing does. */
std::string elideMiddle(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& measure);

} // namespace vantor::desktop
