/*
 * Catches fatal signals, writes a text report about them and then gives the signal back to its
 * former action. Installation prepares all the handler needs (folder, preamble, alternate stack,
 * previous actions) and publishes it through g_installation before the first signal is hooked. The
 * heap may be broken or locked during a crash, so the report is formatted in stack buffers and
 * written with plain system calls. Uninstalling undoes the steps and must come after a successful
 * install.
 */
#include "foundation/crashSignalHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vantor::crash {

namespace {

struct HandledSignal {
    int number;
    const char* name;
};

// The position in this array is also the index into Installation::previousActions.
constexpr std::array<HandledSignal, 7> handledSignals = {{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"},
    {SIGABRT, "SIGABRT"},
    {SIGTRAP, "SIGTRAP"},
    {SIGSYS, "SIGSYS"},
}};

// The report needs a roomy stack: two path buffers of PATH_MAX bytes and 128 frame pointers,
// besides what unwinding takes.
constexpr std::size_t alternateStackSize = 256 * 1024;

// Prepared at installation; read by the handler only.
struct Installation {
    char reportFolder[PATH_MAX] {};
    // Not zero-terminated; preambleLength tells where it ends.
    std::unique_ptr<char[]> preamble;
    std::size_t preambleLength = 0;
    std::unique_ptr<char[]> alternateStack;
    stack_t previousStack {};
    std::array<struct sigaction, handledSignals.size()> previousActions {};
};

// Non-null exactly while an installation is in force.
Installation* g_installation = nullptr;
std::atomic<bool> g_crashing {false};

// [Async-signal-safe formatting]

class ReportWriter {
public:
    explicit ReportWriter(int fd)
        : m_fd(fd)
    {
    }

    ReportWriter& text(const char* text) { return bytes(text, std::strlen(text)); }
    ReportWriter& bytes(const char* data, std::size_t length)
    {
        // write() may take only part of the data, so the loop goes on from where it stopped and
        // repeats an interrupted call. Any other failure drops the rest of this piece; nobody
        // could be told from inside a handler.
        while (length > 0) {
            ssize_t written = ::write(m_fd, data, length);
            if (written <= 0) {
                if (written < 0 && errno == EINTR)
                    continue;
                return *this;
            }
            data += written;
            length -= static_cast<std::size_t>(written);
        }
        return *this;
    }
    ReportWriter& number(long long value)
    {
        char digits[24];
        return text(formatDecimal(value, digits));
    }
    ReportWriter& hex(std::uintptr_t value)
    {
        // "0x", two digits for each byte and the terminating zero: 19 bytes for a 64-bit address.
        // The digits are filled in from the end, and the loop runs at least once so that 0 gives
        // "0x0".
        char digits[2 + 2 * sizeof value + 1];
        char* end = digits + sizeof digits - 1;
        *end = '\0';
        char* at = end;
        do {
            *--at = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value);
        *--at = 'x';
        *--at = '0';
        return text(at);
    }

    // Returns a pointer into `buffer`, usually not its start, so use the result and keep the
    // buffer alive. The longest value, -9223372036854775808, takes 20 characters and the zero. It
    // is static because writeReport needs numbers for the file names before there is a file.
    static char* formatDecimal(long long value, char (&buffer)[24])
    {
        char* end = buffer + sizeof buffer - 1;
        *end = '\0';
        char* at = end;
        bool negative = value < 0;
        // Negated as unsigned, because the smallest long long has no positive counterpart: its
        // magnitude 2^63 fits only here.
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            *--at = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (negative)
            *--at = '-';
        return at;
    }

private:
    int m_fd;
};

// Appends `part` to the path being built in `buffer`; false when it would not fit.
bool append(char* buffer, std::size_t capacity, const char* part)
{
    // `buffer` must already hold a zero-terminated string, which is why callers start from a
    // zeroed array.
    std::size_t used = std::strlen(buffer);
    std::size_t length = std::strlen(part);
    if (used + length + 1 > capacity)
        return false;
    std::memcpy(buffer + used, part, length + 1);
    return true;
}

const char* signalName(int number)
{
    for (const auto& handled : handledSignals)
        if (handled.number == number)
            return handled.name;
    return "unknown";
}

void writeReport(int signal, const siginfo_t* info)
{
    const Installation& installation = *g_installation;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    char seconds[24];
    char pid[24];
    const char* secondsText = ReportWriter::formatDecimal(now.tv_sec, seconds);
    const char* pidText = ReportWriter::formatDecimal(getpid(), pid);

    // The report is written under a hidden name and renamed when complete, so a ".crash" file is a
    // finished one. For pid 42 at second 1000, ".42.partial" becomes "1000-42.crash". Both lie in
    // the same folder, so the rename does not cross file systems.
    char partial[PATH_MAX] = {};
    char final[PATH_MAX] = {};
    bool fits = append(partial, sizeof partial, installation.reportFolder) && append(partial, sizeof partial, "/.") &&
        append(partial, sizeof partial, pidText) && append(partial, sizeof partial, ".partial") &&
        append(final, sizeof final, installation.reportFolder) && append(final, sizeof final, "/") &&
        append(final, sizeof final, secondsText) && append(final, sizeof final, "-") &&
        append(final, sizeof final, pidText) && append(final, sizeof final, ".crash");
    if (!fits)
        return;

    // Only the user may read the report. A leftover from an earlier process with the same pid is
    // emptied.
    int fd = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // There is no buffering: each piece is handed to the system at once, so the lines above the
    // backtrace are in the file before unwinding starts.
    ReportWriter report(fd);
    report.text("Vantor crash report\nsignal: ").number(signal).text(" (").text(signalName(signal)).text(")\n");
    report.text("code: ").number(info ? info->si_code : 0).text("\n");
    report.text("address: ").hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0).text("\n");
    report.text("pid: ").text(pidText).text("\n");
    char threadName[16] = {}; // the kernel keeps 15 bytes and the terminating zero
    ::prctl(PR_GET_NAME, threadName);
    report.text("thread: ").number(static_cast<long long>(::syscall(SYS_gettid)));
    report.text(" (").text(threadName).text(")\n");
    report.text("time: ").text(secondsText).text("\n");
    report.bytes(installation.preamble.get(), installation.preambleLength);
    report.text("backtrace:\n");
    void* frames[128];
    // Deeper stacks are cut after the 128 innermost frames. backtrace_symbols_fd writes straight
    // to the descriptor, where backtrace_symbols would allocate. The sync precedes the rename so
    // that the final name goes to content already on disk.
    int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(partial, final);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    // One report per process: a second thread crashing meanwhile waits for the end.
    if (g_crashing.exchange(true)) {
        for (;;)
            ::pause();
    }
    int savedErrno = errno;
    if (g_installation)
        writeReport(signal, info);

    // Hand the signal back to whoever had it (the default action: end the process).
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (handledSignals[i].number != signal)
            continue;
        // The default action stands in where the signal used to be ignored, since the raise below
        // would then be dropped and the process would run on. An earlier handler gets the signal
        // back as it was registered.
        struct sigaction previous {};
        previous.sa_handler = SIG_DFL;
        if (g_installation && g_installation->previousActions[i].sa_handler != SIG_IGN)
            previous = g_installation->previousActions[i];
        ::sigaction(signal, &previous, nullptr);
    }
    errno = savedErrno;
    // Pending until the handler returns, then delivered before a faulting instruction
    // could run again (or be skipped, as after a breakpoint trap).
    ::raise(signal);
}

} // namespace

bool installCrashSignalHandler(const std::filesystem::path& reportFolder, const std::string& preamble)
{
    // Refuses a second installation and a folder too long for the report names. The 64 spare bytes
    // suffice: "/", 19 digits of seconds, "-", 10 of pid and ".crash" make 37.
    if (g_installation || reportFolder.native().size() + 64 >= PATH_MAX)
        return false;
    // Owned locally until all that can fail has passed, so an early return frees it.
    auto installation = std::make_unique<Installation>();
    std::memcpy(installation->reportFolder, reportFolder.c_str(), reportFolder.native().size() + 1);
    installation->preamble = std::make_unique<char[]>(preamble.size());
    std::memcpy(installation->preamble.get(), preamble.data(), preamble.size());
    installation->preambleLength = preamble.size();

    installation->alternateStack = std::make_unique<char[]>(alternateStackSize);
    // sigaltstack acts on the calling thread alone; other threads run the handler on their own
    // stacks unless they set up one themselves.
    stack_t stack {};
    stack.ss_sp = installation->alternateStack.get();
    stack.ss_size = alternateStackSize;
    if (::sigaltstack(&stack, &installation->previousStack) != 0)
        return false;

    // backtrace() loads its unwinder on first use, which may allocate: do it now, not in the handler.
    void* frame[1];
    ::backtrace(frame, 1);

    // Cleared so that an installation made after an earlier one can report again.
    g_crashing = false;
    // Published before the loop: a signal may arrive as soon as its action is set, and the
    // previous actions are stored in this object.
    g_installation = installation.release();
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO supplies the code and the address for the report; SA_ONSTACK moves the
        // handler to the alternate stack, without which a stack overflow would leave it no room to
        // run.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(handledSignals[i].number, &action, &g_installation->previousActions[i]);
    }
    return true;
}

// Call it on the thread that installed the handler, whose alternate stack it puts back.
void uninstallCrashSignalHandler()
{
    if (!g_installation)
        return;
    // The order matters: first the signals stop leading to our handler, then the thread leaves the
    // alternate stack, and only then is the memory of both freed.
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i].number, &g_installation->previousActions[i], nullptr);
    ::sigaltstack(&g_installation->previousStack, nullptr);
    delete std::exchange(g_installation, nullptr);
}

} // namespace vantor::crash
