#include "tools/qxrun/console.h"

namespace qxrun {

Console::Console(std::FILE* reports, bool progress) : m_reports(reports), m_progress(progress) {}

void Console::ClearProgressLocked() {
    if (!m_progressShown) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void Console::Report(const std::string& line) {
    std::lock_guard guard(m_lock);
    ClearProgressLocked();
    std::fprintf(m_reports, "%s\n", line.c_str());
    std::fflush(m_reports);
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
