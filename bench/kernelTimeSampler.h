#pragma once

// The time a thread spends in the kernel, measured to a fraction of a
// millisecond. The kernel's own account (getrusage) splits a thread's time
// into user and system at its scheduler tick (4 ms here): one slice of a few
// milliseconds reads all system or none, whatever it did. This samples the
// thread's CPU clock instead, every `period`, and counts the samples that
// caught it in the kernel. Each sample costs the thread some 15 us on this
// virtual machine (the timer is programmed through the hypervisor): 8 % of
// its CPU at 250 us, so CPU figures taken while sampling read high.
//
// The samples also witness time the thread was charged without running: its
// timer fires every `period` of its CPU time, so a slice of CPU time with
// far fewer samples than that spent part of it where no timer reached it,
// which on a virtual machine is the host holding its virtual CPU (the guest
// still counts that time as the thread's). But a timer can be held off as
// well while the thread's own page faults and TLB flushes run in the kernel,
// so what the samples miss is no measure of the host's share alone.

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantor::bench {

class KernelTimeSampler {
public:
    /**
     * Samples the calling thread every `periodUs` of its CPU time from now
     * on; isSampling() says whether the kernel allows it (0: no sampling).
     */
    explicit KernelTimeSampler(unsigned periodUs)
        : m_periodNs(std::uint64_t(periodUs) * 1000)
    {
        if (periodUs == 0)
            return;
        perf_event_attr attr {};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = PERF_COUNT_SW_TASK_CLOCK;
        attr.sample_period = m_periodNs;
        attr.sample_type = PERF_SAMPLE_IP;
        attr.exclude_hv = 1;
        attr.disabled = 0;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0 /* this thread */, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (m_fd < 0)
            return;
        m_mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (m_mapping == MAP_FAILED) {
            m_mapping = nullptr;
            close(m_fd);
            m_fd = -1;
        }
    }
    ~KernelTimeSampler()
    {
        if (m_mapping)
            munmap(m_mapping, mappedBytes);
        if (m_fd >= 0)
            close(m_fd);
    }
    KernelTimeSampler(const KernelTimeSampler&) = delete;
    KernelTimeSampler& operator=(const KernelTimeSampler&) = delete;

    bool isSampling() const { return m_mapping != nullptr; }

    /**
     * Stops sampling until the returned scope ends: for figures of a few
     * microseconds, which a sample's cost would swamp. A slice timed meanwhile
     * reads all its CPU time as unsampled.
     */
    [[nodiscard]] auto paused()
    {
        struct Pause {
            int fd;
            explicit Pause(int fd)
                : fd(fd)
            {
                if (fd >= 0)
                    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
            }
            ~Pause()
            {
                if (fd >= 0)
                    ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
            }
            Pause(const Pause&) = delete;
            Pause& operator=(const Pause&) = delete;
        };
        return Pause(m_fd);
    }

    /** The thread's time in the kernel so far, in milliseconds, as sampled. */
    double kernelMs()
    {
        drain();
        return double(m_kernelSamples * m_periodNs) / 1e6;
    }
    /** The thread's CPU time so far as its samples count it, in milliseconds: see unsampledMs. */
    double sampledMs()
    {
        drain();
        return double(m_samples * m_periodNs) / 1e6;
    }
    /** Samples the buffer had no room for (then kernelMs() reads low). */
    std::uint64_t lostSamples()
    {
        drain();
        return m_lost;
    }

    unsigned periodUs() const { return isSampling() ? unsigned(m_periodNs / 1000) : 0; }

private:
    static constexpr std::size_t dataPages = 16; // 256 samples a page: a second of CPU between reads at 250 us
    static constexpr std::size_t mappedBytes = (dataPages + 1) * 4096;

    void drain()
    {
        if (!m_mapping)
            return;
        auto* header = static_cast<perf_event_mmap_page*>(m_mapping);
        const auto* data = static_cast<const unsigned char*>(m_mapping) + header->data_offset;
        const std::uint64_t size = header->data_size;
        const std::uint64_t head = __atomic_load_n(&header->data_head, __ATOMIC_ACQUIRE);
        std::uint64_t tail = header->data_tail;
        while (tail < head) {
            perf_event_header record;
            copyOut(data, size, tail, &record, sizeof record);
            if (record.size == 0)
                break;
            if (record.type == PERF_RECORD_SAMPLE) {
                const auto mode = record.misc & PERF_RECORD_MISC_CPUMODE_MASK;
                m_kernelSamples += mode == PERF_RECORD_MISC_KERNEL;
                ++m_samples;
            } else if (record.type == PERF_RECORD_LOST) {
                std::uint64_t lost[2] {}; // id, count
                copyOut(data, size, tail + sizeof record, lost, sizeof lost);
                m_lost += lost[1];
            }
            tail += record.size;
        }
        __atomic_store_n(&header->data_tail, tail, __ATOMIC_RELEASE);
    }

    /** Copies `bytes` from the ring at `offset`, which may wrap. */
    static void copyOut(const unsigned char* ring, std::uint64_t size, std::uint64_t offset, void* out, std::size_t bytes)
    {
        const std::uint64_t start = offset % size;
        const std::size_t first = std::size_t(std::min<std::uint64_t>(bytes, size - start));
        std::memcpy(out, ring + start, first);
        std::memcpy(static_cast<unsigned char*>(out) + first, ring, bytes - first);
    }

    std::uint64_t m_periodNs = 0;
    int m_fd = -1;
    void* m_mapping = nullptr;
    std::uint64_t m_kernelSamples = 0;
    std::uint64_t m_samples = 0;
    std::uint64_t m_lost = 0;
};

} // namespace vantor::bench
