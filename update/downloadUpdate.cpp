/*
 * Turns a feed URL into a checked installer on disk. The naming helpers derive a file name from
 * the URL and join it below the download folder, refusing names that could lead elsewhere;
 * downloadUpdate takes a finished destination and does not repeat that check. It prepares the
 * folder, fills a temporary file, then tests size, fetcher outcome, digest and rename in that
 * order, reporting through one DownloadResult.
 */
#include "update/downloadUpdate.h"

#include "update/integrity.h"
#include "update/privateFolder.h"
#include "update/updateFetcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantor::update {
namespace {

/** A new, empty file with a unique name beside `destination`, readable by this user only. */
std::optional<std::filesystem::path> makeTemporaryFile(const std::filesystem::path& destination)
{
    // mkostemp overwrites the six X in place, so "a.deb" gives something like ".a.deb.k3f9Qz" and
    // the string holds the real name afterwards. Staying in the destination's folder lets the
    // later rename replace the target in one step instead of copying.
    auto pattern = (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    ::close(descriptor);
    return std::filesystem::path(pattern);
}

std::string tooLargeError(std::uint64_t declaredSize)
{
    if (declaredSize == 0)
        return "the download is larger than 4 GiB, more than any installer";
    return "the download is larger than the " + std::to_string(declaredSize) + " bytes the update feed declared";
}

// A size that cannot be read counts as not too large; the fetcher's outcome and the digest then
// decide.
bool isLargerThan(const std::filesystem::path& file, std::uint64_t limit)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return !error && size > limit;
}

} // namespace

std::string installerFileName(const std::string& url, ArtifactKind kind)
{
    // The query goes first, because a slash inside it would otherwise win the rfind:
    // "a/b.deb?x=1/2" becomes "a/b.deb", then "b.deb".
    std::string name = url.substr(0, url.find('?'));
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty())
        return "update." + artifactKindName(kind);
    return name;
}

bool isPlainFileName(std::string_view name)
{
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> confinedDownloadPath(
    const std::filesystem::path& downloadDir, std::string_view folderName, std::string_view fileName)
{
    if (downloadDir.empty() || !isPlainFileName(folderName) || !isPlainFileName(fileName))
        return std::nullopt;
    auto path = downloadDir / folderName / fileName;
    // Plain names cannot climb out; the lexical check states the promise outright.
    const auto relative = path.lexically_normal().lexically_relative(downloadDir.lexically_normal());
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return std::nullopt;
    return path;
}

DownloadResult downloadUpdate(UpdateFetcher& fetcher, const std::string& url, const std::filesystem::path& destination,
    const std::string& sha256, std::uint64_t declaredSize, const std::function<void(DownloadProgress)>& progress,
    const std::shared_ptr<std::atomic<bool>>& cancel)
{
    DownloadResult result;
    result.path = destination;
    if (auto folder = makePrivateFolder(destination.parent_path()); !folder) {
        result.error = folder.error();
        return result;
    }
    const auto temporary = makeTemporaryFile(destination);
    if (!temporary) {
        result.error = std::string("cannot create a file in the download folder: ") + std::strerror(errno);
        return result;
    }
    std::error_code ignored;
    const std::uint64_t limit = declaredSize != 0 ? declaredSize : largestArtifactSize;
    std::atomic<bool> overran = false;
    // Captures locals by reference, so it must not be called once download() has returned.
    const std::function<void(DownloadProgress)> heldToTheLimit = [&](DownloadProgress value) {
        if (value.received > limit && !overran.exchange(true))
            cancel->store(true); // a server sending more than it announced is stopped, not believed
        progress(value);
    };
    const auto outcome = fetcher.download(url, *temporary, heldToTheLimit, cancel);
    // Tested ahead of outcome.ok so that a download stopped for its size reports that instead of
    // the fetcher's own error. The file's size also catches excess that progress did not report;
    // with a limit of 100, 100 bytes pass and 101 fail.
    if (overran || isLargerThan(*temporary, limit)) {
        std::filesystem::remove(*temporary, ignored);
        result.error = tooLargeError(declaredSize);
        return result;
    }
    if (!outcome.ok) {
        std::filesystem::remove(*temporary, ignored);
        result.error = outcome.error;
        return result;
    }
    result.ok = true;
    result.verified = sha256Matches(*temporary, sha256);
    // ok stays true when the digest differs, so callers need to look at verified too.
    if (!result.verified) {
        std::filesystem::remove(*temporary, ignored);
        result.error = "checksum verification failed";
        return result;
    }
    std::error_code renameError;
    std::filesystem::rename(*temporary, destination, renameError);
    if (renameError) {
        std::filesystem::remove(*temporary, ignored);
        result.ok = false;
        result.verified = false;
        result.error = "cannot move the download into place: " + renameError.message();
    }
    return result;
}

} // namespace vantor::update
