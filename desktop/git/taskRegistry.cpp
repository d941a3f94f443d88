/*
 * Keeps two lists of tasks, a visible and a background one, and tells listeners when either
 * changes. A task enters through addTask as running, is updated by its id, and ends in finishTask,
 * which the three outcome methods share. A visible task then stays listed until it is trimmed or
 * removed, while a background task is erased. Admission questions look at the running tasks of
 * both lists and compare repositories by the key stored at registration.
 */
#include "desktop/git/taskRegistry.h"

#include "desktop/git/commandConcurrency.h"
#include "common/folderKey.h"
#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

// Bounds the visible list only; running tasks may push it past this number.
constexpr std::size_t visibleTaskLimit = 10;

// Tasks store their concurrency as a plain int, so the enumerators are converted before they are
// compared.
constexpr int asInt(CommandConcurrency concurrency)
{
    return static_cast<int>(concurrency);
}

} // namespace

// Registers without asking canStart, so a caller that needs admission has to ask first.
std::uint64_t TaskRegistry::addTask(std::string title, std::function<void()> cancel, int concurrency,
                                    std::filesystem::path repository, bool background)
{
    Task task;
    task.id = m_nextId++;
    task.title = std::move(title);
    task.cancel = std::move(cancel);
    task.concurrency = concurrency;
    // The key has to be made before the next line moves `repository` away.
    task.repositoryKey = folderKey(repository);
    task.repository = std::move(repository);
    task.background = background;
    std::uint64_t id = task.id;

    if (background) {
        m_backgroundTasks.push_back(std::move(task));
    } else {
        m_tasks.push_back(std::move(task));
        trimFinishedTasks();
    }
    changed.emit();
    return id;
}

// Erases the oldest finished task until the list fits. With eleven tasks, the first running and
// the second failed, the second goes. The erase shifts later tasks, so pointers from find do not
// survive this call.
void TaskRegistry::trimFinishedTasks()
{
    while (m_tasks.size() > visibleTaskLimit) {
        auto finished = std::find_if(m_tasks.begin(), m_tasks.end(),
                                     [](const Task& task) { return task.status != TaskStatus::running; });
        if (finished == m_tasks.end())
            return; // running tasks are never dropped, however many there are
        m_tasks.erase(finished);
    }
}

// Also works on a visible task that has finished. Finishing cleared its cancel function, so a
// restart with an empty `cancel` then leaves the task without one.
void TaskRegistry::restartTask(std::uint64_t id, std::function<void()> cancel)
{
    Task* task = find(id);
    if (!task)
        return;
    task->status = TaskStatus::running;
    task->progress.reset();
    task->messages.clear();
    if (cancel)
        task->cancel = std::move(cancel);
    changed.emit();
}

void TaskRegistry::setProgress(std::uint64_t id, int percent)
{
    Task* task = find(id);
    // A late report must not overwrite the progress of a finished task, such as the 100 set on
    // success.
    if (!task || task->status != TaskStatus::running)
        return;
    task->progress = std::clamp(percent, 0, 100);
    changed.emit();
}

// Unlike progress, a message is accepted after the task has finished too.
void TaskRegistry::addMessage(std::uint64_t id, int level, std::string text)
{
    Task* task = find(id);
    if (!task)
        return;
    cutText(text, maxErrorMessageBytes);
    task->messages.push_back({ level, std::move(text) });
    changed.emit();
}

void TaskRegistry::completeTask(std::uint64_t id)
{
    finishTask(id, TaskStatus::succeeded, std::nullopt);
}

void TaskRegistry::warnTask(std::uint64_t id, std::string text)
{
    finishTask(id, TaskStatus::warning, TaskMessage { 1, std::move(text) });
}

void TaskRegistry::failTask(std::uint64_t id, std::string text)
{
    finishTask(id, TaskStatus::failed, TaskMessage { 2, std::move(text) });
}

// Looks in the visible list first. A background task is erased whatever its status, and its
// message is dropped with it, so a failure there has to be reported by other means.
void TaskRegistry::finishTask(std::uint64_t id, TaskStatus status, std::optional<TaskMessage> message)
{
    auto visible = std::find_if(m_tasks.begin(), m_tasks.end(), [id](const Task& task) { return task.id == id; });
    if (visible != m_tasks.end()) {
        visible->status = status;
        // Releases whatever the function captured, and leaves nothing to cancel once the work is
        // over.
        visible->cancel = nullptr;
        if (status == TaskStatus::succeeded)
            visible->progress = 100;
        if (message) {
            cutText(message->text, maxErrorMessageBytes); // git's output can be any length
            visible->messages.push_back(std::move(*message));
        }
        Task finished = *visible; // a slot may add or remove tasks while it holds this
        // `visible` may dangle from here on, as a slot can change the list; only the copy may be
        // used.
        taskFinished.emit(finished);
        changed.emit();
        return;
    }
    if (std::erase_if(m_backgroundTasks, [id](const Task& task) { return task.id == id; }) > 0)
        changed.emit();
}

void TaskRegistry::toggleExpanded(std::uint64_t id)
{
    Task* task = find(id);
    if (!task)
        return;
    task->expanded = !task->expanded;
    changed.emit();
}

// Takes the task out of whichever list holds it, running or not. The cancel function is destroyed
// without being called, so the operation itself is not stopped here.
void TaskRegistry::removeTask(std::uint64_t id)
{
    auto matches = [id](const Task& task) { return task.id == id; };
    auto removed = std::erase_if(m_tasks, matches) + std::erase_if(m_backgroundTasks, matches);
    if (removed > 0)
        changed.emit();
}

bool TaskRegistry::isRunning(std::uint64_t id) const
{
    const Task* task = find(id);
    return task && task->status == TaskStatus::running;
}

// Expects a key already made by folderKey, as it is compared with the stored keys directly.
// Background tasks count too, so one that is not shown can still hold back another.
template<typename Predicate>
bool TaskRegistry::anyRunningOn(const std::filesystem::path& repositoryKey, Predicate predicate) const
{
    auto matches = [&](const Task& task) {
        return task.status == TaskStatus::running && task.repositoryKey == repositoryKey && predicate(task.concurrency);
    };
    return std::any_of(m_tasks.begin(), m_tasks.end(), matches)
        || std::any_of(m_backgroundTasks.begin(), m_backgroundTasks.end(), matches);
}

bool TaskRegistry::hasRunningTaskFor(const std::filesystem::path& repository) const
{
    return anyRunningOn(folderKey(repository),
                        [](int concurrency) { return concurrency != asInt(CommandConcurrency::readOnly); });
}

// With only a remote-only task running, another remote-only one may start but a work-tree one may
// not. The answer reserves nothing: it holds until the next task is registered or restarted.
bool TaskRegistry::canStart(int concurrency, const std::filesystem::path& repository) const
{
    if (concurrency == asInt(CommandConcurrency::readOnly))
        return true;
    if (concurrency == asInt(CommandConcurrency::remoteOnly)) {
        return !anyRunningOn(folderKey(repository), [](int running) {
            return running == asInt(CommandConcurrency::refsOnly) || running == asInt(CommandConcurrency::workTree);
        });
    }
    return !hasRunningTaskFor(repository);
}

// Reuses the const search; the cast only takes off the const that as_const put on.
TaskRegistry::Task* TaskRegistry::find(std::uint64_t id)
{
    return const_cast<Task*>(std::as_const(*this).find(id));
}

// The pointer leads into a vector, so it is good only until a task is added or erased.
const TaskRegistry::Task* TaskRegistry::find(std::uint64_t id) const
{
    auto matches = [id](const Task& task) { return task.id == id; };
    if (auto it = std::find_if(m_tasks.begin(), m_tasks.end(), matches); it != m_tasks.end())
        return &*it;
    if (auto it = std::find_if(m_backgroundTasks.begin(), m_backgroundTasks.end(), matches); it != m_backgroundTasks.end())
        return &*it;
    return nullptr;
}

} // namespace vantor::desktop
