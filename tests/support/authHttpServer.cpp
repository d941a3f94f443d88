/*
 * Answers HTTP requests on a loopback port from one background thread, handing out files to
 * clients that send the expected credentials. The constructor starts an accept coroutine, which
 * starts one coroutine per connection; that reads a request head, has the reply built as a string,
 * writes it and ends. The coroutines share the io_context's single thread, so they need no locking
 * among themselves. The caller's thread sees only the atomic counters, the redirect target under
 * its mutex, and the port.
 */
#include "tests/support/authHttpServer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fstream>
#include <strings.h>
#include <sstream>

namespace vantor::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string response(int status, const char* reason, const std::string& body, const std::string& extraHeaders = {})
{
    std::ostringstream text;
    text << "HTTP/1.1 " << status << ' ' << reason << "\r\n"
         << "Content-Length: " << body.size() << "\r\n"
         << "Content-Type: application/octet-stream\r\n"
         << "Connection: close\r\n"
         << extraHeaders << "\r\n"
         << body;
    return text.str();
}

// Matches the name without regard to case and requires a colon right after it. For "Authorization:
// Basic abc\r" the name has 13 characters, line[13] is the colon, and " Basic abc\r" is trimmed to
// "Basic abc". A missing header and an empty one both give an empty string.
std::string headerValue(const std::string& request, const std::string& name)
{
    std::istringstream lines(request);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0
            && line[name.size()] == ':') {
            std::string value = line.substr(name.size() + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (!value.empty() && value.back() == '\r')
                value.pop_back();
            return value;
        }
    }
    return {};
}

} // namespace

// Port 0 lets the system choose a free port. The acceptor listens once constructed, so clients can
// connect before the thread runs.
struct AuthHttpServer::Impl {
    Impl(AuthHttpServer& owner, std::filesystem::path root, std::string authorization)
        : owner(owner)
        , root(std::move(root))
        , authorization(std::move(authorization))
        , acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
    }

    asio::awaitable<void> accept()
    {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
            if (error)
                co_return;
            asio::co_spawn(io, answer(std::move(socket)), asio::detached); // a test server: errors end the connection
        }
    }

    asio::awaitable<void> answer(tcp::socket socket)
    {
        std::string request;
        // The buffer may hold bytes past the blank line, so only the first `size` bytes count as
        // the head. as_tuple returns errors as values instead of throwing them.
        auto [error, size] = co_await asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                                                              asio::as_tuple(asio::use_awaitable));
        if (error)
            co_return;
        std::string reply = replyTo(request.substr(0, size));
        co_await asio::async_write(socket, asio::buffer(reply), asio::as_tuple(asio::use_awaitable));
    }

    // The order of checks decides what is counted: credentials are noted first, so they show up
    // even when a redirect answers the request, while a redirected request counts as neither
    // unauthorized nor served.
    std::string replyTo(const std::string& request)
    {
        std::string offered = headerValue(request, "Authorization");
        if (!offered.empty())
            ++owner.m_withCredentials;
        // "GET /path?query HTTP/1.1"
        std::string target = request.substr(4, request.find(' ', 4) - 4);
        if (std::string location = redirectLocation(); !location.empty())
            return response(302, "Found", "", "Location: " + location + target + "\r\n");
        if (offered != authorization) {
            ++owner.m_unauthorized;
            return response(401, "Unauthorized", "", "WWW-Authenticate: Basic realm=\"vantor\"\r\n");
        }
        // Counted before the file lookup, so an authorized request that ends in 404 is included.
        ++owner.m_served;
        target = target.substr(0, target.find('?'));
        if (target.find("..") != std::string::npos)
            return response(404, "Not Found", "");
        // The leading slash must go: joining an absolute path to `root` would replace `root`
        // altogether.
        std::ifstream file(root / target.substr(1), std::ios::binary);
        if (!file || std::filesystem::is_directory(root / target.substr(1)))
            return response(404, "Not Found", "");
        std::ostringstream body;
        body << file.rdbuf();
        return response(200, "OK", body.str());
    }

    std::string redirectLocation()
    {
        std::lock_guard lock(mutex);
        return redirect;
    }

    AuthHttpServer& owner;
    std::mutex mutex;
    std::string redirect; // guarded by mutex
    std::filesystem::path root;
    std::string authorization;
    asio::io_context io;
    tcp::acceptor acceptor;
    std::thread thread;
};

AuthHttpServer::AuthHttpServer(std::filesystem::path root, std::string authorization)
    : m_impl(std::make_unique<Impl>(*this, std::move(root), std::move(authorization)))
{
    asio::co_spawn(m_impl->io, m_impl->accept(), asio::detached);
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
}

AuthHttpServer::~AuthHttpServer()
{
    // run() returns after stop(), and the thread must be joined before Impl, which it uses, is
    // destroyed.
    m_impl->io.stop();
    m_impl->thread.join();
}

void AuthHttpServer::redirectTo(std::string baseUrl)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->redirect = std::move(baseUrl);
}

std::string AuthHttpServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->acceptor.local_endpoint().port());
}

} // namespace vantor::testing
