/*
 * Serializes terminal output through one mutex. Each report or message first erases a shown
 * progress line with a carriage return and erase-line escape, then writes and flushes. Progress
 * redraws in place without a newline and marks the line shown, so the next write knows to clear
 * it.
 */
#include "tools/qxrun/console.h"

#include <cerrno>

#include "tools/qxrun/stream_io.h"

namespace qxrun {

Console::Console(std::FILE* reports, bool progress, bool quiet)
    : m_reports(reports), m_progress(progress && !quiet), m_quiet(quiet) {}

void Console::ClearProgressLocked() {
    if (!m_progressShown) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void Console::Report(const std::string& line) {
    std::lock_guard guard(m_lock);
    ClearProgressLocked();
    if ((std::fprintf(m_reports, "%s\n", line.c_str()) < 0 || std::fflush(m_reports) != 0) &&
        m_reportErrno == 0) {
        // Only the first failure is kept; a failing stdio call may leave errno at zero, in which
        // case EIO is recorded.
        m_reportErrno = errno != 0 ? errno : EIO;
    }
}

std::string Console::ReportError() const {
    return m_reportErrno != 0 ? DescribeWriteError(m_reportErrno) : std::string();
}

void Console::Info(const std::string& line) {
    if (!m_quiet) Message(line);
}

void Console::Message(const std::string& line) {
    std::lock_guard guard(m_lock);
    ClearProgressLocked();
    std::fprintf(stderr, "qxrun: %s\n", line.c_str());
    std::fflush(stderr);
}

void Console::Progress(const std::string& text) {
    if (!m_progress) return;
    std::lock_guard guard(m_lock);
    std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
    std::fflush(stderr);
    m_progressShown = true;
}

void Console::EndProgress() {
    std::lock_guard guard(m_lock);
    ClearProgressLocked();
}

}  // namespace qxrun
