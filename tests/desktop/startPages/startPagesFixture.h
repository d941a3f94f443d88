#pragma once

// The main window with its welcome and form pages, and a git daemon on
// 127.0.0.1 that serves the sandbox's bare repositories as git:// URLs.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/git/taskRegistry.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/startPages/cloneRepositoryPage.h"
#include "desktop/startPages/mainPage.h"
#include "desktop/startPages/newRepositoryPage.h"
#include "desktop/startPages/openRepositoryPage.h"
#include "glimra/ui/label.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"

#include "tests/support/backgroundProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace vantor::test {

/** "git daemon" serving every repository under `root`; stopped by the destructor. */
class GitDaemon {
public:
    explicit GitDaemon(const std::filesystem::path& root)
    {
        // A free port may be taken by another test's server before git binds it: then this
        // daemon exits, and the URL would reach that server. Start again on another port.
        for (int start = 0; start < 5; ++start) {
            m_port = freePort();
            m_daemon.emplace(std::vector<std::string> { "git", "daemon", "--reuseaddr", "--export-all",
                                 "--base-path=" + root.string(), "--listen=127.0.0.1",
                                 "--port=" + std::to_string(m_port), root.string() },
                std::vector<std::string> {}, root.parent_path() / ("git-daemon-" + std::to_string(m_port)));
            // Ready once it accepts connections, as long as it still runs.
            for (int attempt = 0; attempt < 500 && m_daemon->isRunning(); ++attempt) {
                // Whoever answered, the port is ours only if git is still there a moment later.
                if (accepts() && (usleep(50000), m_daemon->isRunning()))
                    return;
                usleep(20000);
            }
            m_daemon->terminate();
        }
        throw std::runtime_error("git daemon never listened");
    }
    ~GitDaemon() { m_daemon->terminate(); }

    std::string url(const std::string& repository) const
    {
        return "git://127.0.0.1:" + std::to_string(m_port) + "/" + repository;
    }

private:
    static int freePort()
    {
        const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
        close(socketFd);
        return ntohs(address.sin_port);
    }
    bool accepts() const
    {
        const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(m_port));
        const bool connected = connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(socketFd);
        return connected;
    }

    std::optional<vantor::testing::BackgroundProcess> m_daemon;
    int m_port = 0;
};

class StartPagesFixture : public MainWindowFixture {
protected:
    desktop::MainPage& mainPage() { return *static_cast<desktop::MainPage*>(window->pages().mainPage); }
    desktop::OpenRepositoryPage& openPage() { return *static_cast<desktop::OpenRepositoryPage*>(window->pages().openRepositoryPage); }
    desktop::CloneRepositoryPage& clonePage() { return *static_cast<desktop::CloneRepositoryPage*>(window->pages().cloneRepositoryPage); }
    desktop::NewRepositoryPage& newPage() { return *static_cast<desktop::NewRepositoryPage*>(window->pages().newRepositoryPage); }

    /** The first label under `root` showing `text`, depth first; null when there is none. */
    static glimra::ui::Label* findLabel(glimra::ui::Widget& root, const std::string& text)
    {
        for (const auto& child : root.children()) {
            if (auto* label = dynamic_cast<glimra::ui::Label*>(child.get()); label && label->text() == text)
                return label;
            if (auto* found = findLabel(*child, text))
                return found;
            // A scroll view holds its content outside its children.
            if (auto* scroll = dynamic_cast<glimra::ui::ScrollView*>(child.get()); scroll && scroll->content()) {
                if (auto* found = findLabel(*scroll->content(), text))
                    return found;
            }
        }
        return nullptr;
    }

    /** Sets a field's text as typing does (textChanged follows) and lets the debounced check run. */
    void enter(glimra::ui::TextField* field, const std::string& text)
    {
        field->setText(text);
        app.offscreen().processPending();
    }
    /** The task the window started last; there must be one. */
    const desktop::TaskRegistry::Task& lastTask() { return window->taskRegistry().tasks().back(); }
    /** Whether the window has started a task and the last one has ended. */
    bool lastTaskEnded()
    {
        return !window->taskRegistry().tasks().empty() && lastTask().status != desktop::TaskStatus::running;
    }

    /** Lets 600 ms pass and the workers' answers arrive. */
    template<typename Done>
    bool settle(Done done)
    {
        advance(600);
        return runUntil(done);
    }
};

} // namespace vantor::test
