/*
 * Puts one set of credentials into a file for the askpass helper and deletes it with the object
 * that owns it. The constructor makes the folder, then the file, then writes the encoded fields,
 * undoing earlier steps when a later one fails. The object must outlive the git run that reads the
 * file.
 */
#include "desktop/git/askpassChannel.h"

#include "common/regularFile.h"
#include "foundation/applicationPaths.h"
#include "desktop/git/askpassAnswer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vantor::desktop {

namespace {

std::filesystem::path channelParent()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value falls through to the temporary folder.
    if (runtime && runtime[0] == '/')
        return runtime;
    return std::filesystem::temp_directory_path();
}

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

AskpassChannel::AskpassChannel(const GitCredentials& credentials)
{
    std::string folder = (channelParent() / "vantor-askpass-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `folder` then holds the real name.
    if (!::mkdtemp(folder.data())) // 0700
        fail("cannot create the askpass folder");
    m_folder = folder;
    m_file = m_folder / "credentials";
    int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // remove() may change errno, which fail() reads.
        int error = errno;
        std::error_code ignored;
        std::filesystem::remove(m_folder, ignored);
        errno = error;
        fail("cannot create the askpass channel");
    }
    // A constructor that throws runs no destructor, so the cleanup happens here.
    try {
        if (!writeAll(fd, encodeAskpassCredentials(credentials)))
            fail("cannot write the askpass channel");
    } catch (...) {
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        throw;
    }
    ::close(fd);
}

// Empties the source's folder path, so its destructor deletes nothing.
AskpassChannel::AskpassChannel(AskpassChannel&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {}))
    , m_file(std::exchange(other.m_file, {}))
{
}

AskpassChannel::~AskpassChannel()
{
    if (m_folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::filesystem::path askpassHelperPath()
{
    auto executable = vantor::executablePath();
    return executable.empty() ? std::filesystem::path() : executable.parent_path() / "vantor-askpass";
}

} // namespace vantor::desktop
