/*
 * Lets a test decide what the updater's fetcher, verifier, launcher, store and presenter answer,
 * and read back afterwards what they were asked. A test fills the public fields or calls serve and
 * fail first, then runs the code under test, then inspects the recorded lists and counters. The
 * fetcher and the verifier lock a mutex while they record a call; the other three keep plain
 * fields without one, so they must be used by one thread at a time.
 */
#pragma once

// Scripted stand-ins for the updater's injected interfaces. Each records what
// the code under test asked of it.

#include "update/installerLauncher.h"
#include "update/signatureVerifier.h"
#include "update/updateFetcher.h"
#include "update/updatePresenter.h"
#include "update/updateStore.h"

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantor::update::testing {

/** Serves fixed resources; `download` writes the resource's body to the destination. */
class FakeFetcher : public UpdateFetcher {
public:
    // A later serve or fail for the same URL replaces the earlier one. Neither takes the mutex, so
    // set resources up before another thread starts fetching.
    void serve(const std::string& url, std::string body) { m_resources[url] = { true, std::move(body), {} }; }
    void fail(const std::string& url, std::string reason) { m_resources[url] = { false, {}, std::move(reason) }; }

    FetchResult fetch(const std::string& url) override
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the lookup, so requests that end in a 404 or a scripted failure are
        // listed too.
        m_fetched.push_back(url);
        auto found = m_resources.find(url);
        if (found == m_resources.end())
            return { false, {}, "404 not found" };
        return found->second;
    }

    DownloadOutcome download(const std::string& url, const std::filesystem::path& destination,
        const std::function<void(DownloadProgress)>& progress, const std::shared_ptr<std::atomic<bool>>& cancel) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_downloads.push_back({ url, destination });
            // Shares ownership of the flag, so a test can raise it through lastCancel() while the
            // download is still running.
            m_lastCancel = cancel;
        }
        // Runs after the lock is released, so the hook may call downloads() or lastCancel()
        // without deadlocking. It also runs before the lookup, so a serve or fail made inside it
        // decides this very download.
        if (beforeDownload)
            beforeDownload(destination);
        auto found = m_resources.find(url);
        if (found == m_resources.end() || !found->second.ok)
            return { false, found == m_resources.end() ? "404 not found" : found->second.error };
        const auto& body = found->second.body;
        std::uint64_t received = body.size();
        DownloadOutcome outcome { true, {} };
        for (std::uint64_t step = 1; step <= progressReports; ++step) {
            // Integer division rounds down, but the last step always reaches the full size: 10
            // bytes in 4 reports give 2, 5, 7 and 10. With progressReports at 0 the loop is
            // skipped, received stays at the full size and the cancel flag is not looked at.
            received = body.size() * step / progressReports;
            progress({ received, body.size() });
            if (cancel->load()) { // as a real client would, stop where the cancel found it
                outcome = { false, "cancelled" };
                break;
            }
        }
        // A cancelled download still leaves its partial file: cancelled at the second of 4
        // reports, a 10-byte body leaves 5 bytes on disk.
        if (writeFile)
            std::ofstream(destination, std::ios::binary).write(body.data(), static_cast<std::streamsize>(received));
        return outcome;
    }

    std::vector<std::string> fetched() const
    {
        std::lock_guard lock(m_mutex);
        return m_fetched;
    }

    struct Download {
        std::string url;
        std::filesystem::path destination;
    };
    std::vector<Download> downloads() const
    {
        std::lock_guard lock(m_mutex);
        return m_downloads;
    }
    // Null until the first download.
    std::shared_ptr<std::atomic<bool>> lastCancel() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastCancel;
    }

    std::uint64_t progressReports = 0;
    bool writeFile = true; // false: report success without writing anything
    std::function<void(const std::filesystem::path&)> beforeDownload;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, FetchResult> m_resources;
    std::vector<std::string> m_fetched;
    std::vector<Download> m_downloads;
    std::shared_ptr<std::atomic<bool>> m_lastCancel;
};

/** Accepts exactly one signature text for any message. */
class FakeVerifier : public SignatureVerifier {
public:
    bool verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) override
    {
        std::lock_guard lock(m_mutex);
        // Counts refused signatures as well as accepted ones.
        ++calls;
        lastMessage.assign(message.begin(), message.end());
        // Compares byte for byte, so even a trailing newline after the accepted text is refused.
        return std::string(signature.begin(), signature.end()) == acceptedSignature;
    }

    std::string acceptedSignature = "good";
    std::string lastMessage;
    int calls = 0;

private:
    std::mutex m_mutex;
};

class FakeLauncher : public InstallerLauncher {
public:
    ArtifactKind installerKind() override { return kind; }

    std::error_code launch(const LaunchRequest& request) override
    {
        launched.push_back(request);
        // Sampled during the call, because the copied request keeps only the number and cannot
        // tell later whether the caller had a descriptor then. Entry i belongs to launched[i].
        descriptorWasOpen.push_back(request.installerDescriptor >= 0);
        return result;
    }

    ArtifactKind kind = ArtifactKind::deb;
    // A default error_code means success; set another value to make launch report failure. The
    // request is recorded either way.
    std::error_code result;
    std::vector<LaunchRequest> launched;
    std::vector<bool> descriptorWasOpen;
};

// Setters write the same fields that a test presets, so a test can seed a state and later read
// what the updater left there.
class FakeStore : public UpdateStore {
public:
    bool automaticChecks() override { return automatic; }
    bool autoDownload() override { return downloadFirst; }
    std::chrono::seconds checkInterval() override
    {
        ++intervalAsked;
        return interval;
    }
    std::optional<std::chrono::system_clock::time_point> lastCheck() override
    {
        ++lastCheckAsked;
        return last;
    }
    void setLastCheck(std::chrono::system_clock::time_point when) override { last = when; }
    std::optional<Version> skippedVersion() override { return skipped; }
    void setSkippedVersion(const std::optional<Version>& version) override { skipped = version; }
    std::optional<PendingUpdate> pendingUpdate() override { return pending; }
    void setPendingUpdate(const std::optional<PendingUpdate>& update) override
    {
        pending = update;
        // Clearing with an empty optional counts as a write too; assigning pending directly from a
        // test does not.
        ++pendingWrites;
    }

    bool automatic = true;
    bool downloadFirst = false;
    std::chrono::seconds interval { 3600 };
    std::optional<std::chrono::system_clock::time_point> last;
    std::optional<Version> skipped;
    std::optional<PendingUpdate> pending;
    int intervalAsked = 0;
    int lastCheckAsked = 0;
    int pendingWrites = 0;
};

class FakePresenter : public UpdatePresenter {
public:
    void promptUpdate(const AppcastEntry& entry, bool mandatory, std::function<void(UpdateChoice)> answer) override
    {
        prompts.push_back({ entry, mandatory });
        // Only stores the callback; the test plays the user by calling answer later. The this-> is
        // needed because the parameter hides the member. A second prompt replaces the first one's
        // callback.
        this->answer = std::move(answer);
    }
    void showProgress(const DownloadProgress& progress) override { this->progress.push_back(progress); }
    void showError(const std::string& message) override { errors.push_back(message); }
    void showUpToDate() override { ++upToDate; }

    // Zero proves that nothing at all was shown. One prompt, three progress reports and one error
    // make 5.
    int calls() const
    {
        return static_cast<int>(prompts.size() + progress.size() + errors.size()) + upToDate;
    }

    struct Prompt {
        AppcastEntry entry;
        bool mandatory;
    };
    std::vector<Prompt> prompts;
    std::function<void(UpdateChoice)> answer; // the latest prompt's
    std::vector<DownloadProgress> progress;
    std::vector<std::string> errors;
    int upToDate = 0;
};

} // namespace vantor::update::testing
