#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::testing {

/**
 * A tiny HTTP server on 127.0.0.1 for git's "dumb" HTTP protocol: it serves
 * the files under `root` (a bare repository after `git update-server-info`)
 * to requests whose Authorization header is exactly `authorization`, and
 * answers every other request with 401 and a Basic challenge, as a hosting
 * service does before it gets credentials. Runs on a thread of its own.
 */
class AuthHttpServer {
public:
    AuthHttpServer(std::filesystem::path root, std::string authorization);
    ~AuthHttpServer();
    AuthHttpServer(const AuthHttpServer&) = delete;
    AuthHttpServer& operator=(const AuthHttpServer&) = delete;

    /** "http://127.0.0.1:<port>" */
    std::string url() const;
    int unauthorizedRequests() const { return m_unauthorized; }
    int servedRequests() const { return m_served; }
    /** Requests that carried an Authorization header, right or wrong. */
    int requestsWithCredentials() const { return m_withCredentials; }

    /**
     * From now on answers every request with "302 Found" to the same path
     * under `baseUrl`, as a moved repository or a hostile server does.
     */
    void redirectTo(std::string baseUrl);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<int> m_unauthorized { 0 };
    std::atomic<int> m_served { 0 };
    std::atomic<int> m_withCredentials { 0 };
};

} // namespace vantor::testing
