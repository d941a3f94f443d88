#pragma once

#include "desktop/git/taskStatus.h"
#include "glimra/common/signal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

/** One line shown under a task. */
struct TaskMessage {
    int level = 0; // 0 information, 1 warning, 2 error
    std::string text;
};

/**
 * The one list of user-visible git operations. The main window owns it; the
 * command runners, the clone page and the sidebar report into it, the task
 * list and the toolbar read it, and the runners ask it whether an operation
 * may start on a repository.
 *
 * UI thread only; no locks. Operations that take an id ignore ids that match
 * no task. Every change emits `changed`; finishing a visible task emits
 * `taskFinished` first. Background tasks stay out of the visible list and
 * are erased when they finish, unannounced.
 */
class TaskRegistry {
public:
    struct Task {
        std::uint64_t id = 0; // unique, never reused
        std::string title;
        TaskStatus status = TaskStatus::running;
        std::optional<int> progress; // percent, once reported
        std::vector<TaskMessage> messages;
        bool expanded = false;        // the task list shows the messages unfolded
        std::function<void()> cancel; // empty when the task cannot be cancelled (any more)
        int concurrency = 0;          // the CommandConcurrency of its command
        std::filesystem::path repository; // as registered; may be empty
        bool background = false;
        std::filesystem::path repositoryKey; // the repository as folderKey spells it, which admission compares
    };

    /** Registers a running task and returns its id (1, 2, 3 …). Trims finished tasks beyond ten. */
    std::uint64_t addTask(std::string title, std::function<void()> cancel, int concurrency,
                          std::filesystem::path repository, bool background);
    /** Runs the task again from the start: progress and messages cleared; a non-empty `cancel` replaces the old one. */
    void restartTask(std::uint64_t id, std::function<void()> cancel);
    /** Only while the task runs; clamped to 0..100. */
    void setProgress(std::uint64_t id, int percent);
    void addMessage(std::uint64_t id, int level, std::string text);
    void completeTask(std::uint64_t id);
    void warnTask(std::uint64_t id, std::string text);
    void failTask(std::uint64_t id, std::string text);
    /** Sets the final status, drops the cancel function, and announces the task (a background one is erased). */
    void finishTask(std::uint64_t id, TaskStatus status, std::optional<TaskMessage> message);
    void toggleExpanded(std::uint64_t id);
    void removeTask(std::uint64_t id);

    bool isRunning(std::uint64_t id) const;
    /** A running task of a class other than read-only on that repository. */
    bool hasRunningTaskFor(const std::filesystem::path& repository) const;
    /**
     * The admission rule among running tasks on one repository: read-only
     * always starts; remote-only starts beside read-only and remote-only
     * tasks; the others start only beside read-only tasks. Repositories are
     * compared by their text made normal, so "/repo", "/repo/" and "/repo/."
     * are one; links are not followed, as that would ask the file system, from
     * the UI thread, of a folder that may not answer.
     */
    bool canStart(int concurrency, const std::filesystem::path& repository) const;

    /** The visible list, oldest first. */
    const std::vector<Task>& tasks() const { return m_tasks; }

    glimra::ui::Signal<> changed;
    /** Receives a copy of the finished task, so a slot may change the registry freely. */
    glimra::ui::Signal<const Task&> taskFinished;

private:
    Task* find(std::uint64_t id);
    const Task* find(std::uint64_t id) const;
    void trimFinishedTasks();
    template<typename Predicate>
    bool anyRunningOn(const std::filesystem::path& repositoryKey, Predicate predicate) const;

    std::uint64_t m_nextId = 1;
    std::vector<Task> m_tasks;
    std::vector<Task> m_backgroundTasks;
};

} // namespace vantor::desktop
