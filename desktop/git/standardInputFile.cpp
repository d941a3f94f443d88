/*
 * Puts bytes into a memory-backed file and hands over its descriptor, ready to be read from the
 * first byte.
 */
#include "desktop/git/standardInputFile.h"

#include "common/regularFile.h"

#include <boost/system/system_error.hpp>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace vantor::desktop {

namespace {

[[noreturn]] void throwInputFileError(int error, const char* what)
{
    throw boost::system::system_error(boost::system::error_code(error, boost::system::system_category()), what);
}

} // namespace

UniqueFd standardInputHolding(std::string_view bytes)
{
    UniqueFd file(::memfd_create("git-standard-input", MFD_CLOEXEC));
    if (file.get() < 0)
        throwInputFileError(errno, "memfd_create");
    if (!writeAll(file.get(), bytes))
        throwInputFileError(errno, "write");
    // Writing leaves the offset at the end, and a child that gets this descriptor shares its
    // offset: without the rewind it would read end of file at once.
    if (::lseek(file.get(), 0, SEEK_SET) != 0)
        throwInputFileError(errno, "lseek");
    return file;
}

} // namespace vantor::desktop
