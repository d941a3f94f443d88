#pragma once

// SSH keys and an ssh-agent of the test's own, inside a GitSandbox's HOME.
// The agent is started with a socket in the sandbox and ended by its process
// id when the object goes; SSH_AUTH_SOCK points at it meanwhile.

#include "tests/support/scopedEnvironment.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vantor::testing {

/** Generates an ed25519 key pair `name` in `folder` (created); returns the private key's path. */
inline std::filesystem::path makeSshKey(const std::filesystem::path& folder, const std::string& name,
    const std::string& passphrase)
{
    std::filesystem::create_directories(folder);
    const auto key = folder / name;
    auto result = runProcess({ "ssh-keygen", "-q", "-t", "ed25519", "-N", passphrase, "-C", name, "-f", key.string() });
    if (result.exitCode != 0)
        throw std::runtime_error("ssh-keygen failed: " + result.err);
    return key;
}

class SshAgent {
public:
    explicit SshAgent(const std::filesystem::path& socket)
        : m_socket(socket)
    {
        auto result = runProcess({ "ssh-agent", "-s", "-a", socket.string() });
        if (result.exitCode != 0)
            throw std::runtime_error("ssh-agent failed: " + result.err);
        const auto at = result.out.find("SSH_AGENT_PID=");
        if (at != std::string::npos)
            m_pid = std::stoi(result.out.substr(at + 14));
        m_environment.set("SSH_AUTH_SOCK", socket.string());
    }
    ~SshAgent()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    SshAgent(const SshAgent&) = delete;
    SshAgent& operator=(const SshAgent&) = delete;

    /** What `ssh-add -l` lists (fingerprints and comments). */
    std::string listedKeys() const { return runProcess({ "ssh-add", "-l" }).out; }

private:
    std::filesystem::path m_socket;
    int m_pid = 0;
    ScopedEnvironment m_environment;
};

} // namespace vantor::testing
