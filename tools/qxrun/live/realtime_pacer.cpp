/*
 * Paces frames against steady_clock: each WaitForFrame turns the frame index into an absolute due
 * time counted from the first call, then sleeps in ppoll on the wake descriptors until that time,
 * and gives false as soon as one of them turns readable.
 */
#include "tools/qxrun/live/realtime_pacer.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace qxrun {

RealtimePacer::RealtimePacer(const Rational& rate, std::vector<int> wakeFds)
    : m_rate(rate), m_wakeFds(std::move(wakeFds)) {}

bool RealtimePacer::WaitForFrame(int64_t index) {
    const auto now = std::chrono::steady_clock::now();
    // The first call sets the zero point, so due times are absolute and a late wakeup never adds
    // drift to later frames.
    if (!m_started) {
        m_start = now;
        m_started = true;
    }
    // index * den / num seconds, in 128 bits: no overflow for any frame count or rate.
    const __int128 ns = __int128(index) * m_rate.den * 1000000000 / m_rate.num;
    const auto due = m_start + std::chrono::nanoseconds(int64_t(ns));
    std::vector<pollfd> fds;
    for (int fd : m_wakeFds)
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    for (;;) {
        const auto left = due - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds(0)) return true;
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        const int rc = ::ppoll(fds.data(), fds.size(), &wait, nullptr);
        if (rc > 0) return false;
        if (rc < 0 && errno != EINTR) return true;
    }
}

}  // namespace qxrun
