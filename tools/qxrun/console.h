// qxrun's terminal output from several threads: report lines (script results, events, errors) and
// one progress line that is redrawn in place. A report line first clears the progress line, so the
// two never mix on a terminal.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace qxrun {

class Console {
  public:
    // Reports go to `reports` (stdout, or stderr when stdout carries the video); errors and
    // progress go to stderr. The progress line is drawn only when `progress` is true; `quiet`
    // drops the Info lines.
    Console(std::FILE* reports, bool progress, bool quiet = false);

    // One line (without '\n') to the report stream.
    void Report(const std::string& line);
    // One line to stderr, prefixed "qxrun: " (errors).
    void Message(const std::string& line);
    // Like Message, for what is no error (the summary, notes); nothing when quiet.
    void Info(const std::string& line);
    // Why a report line could not be written ("" when every one was).
    std::string ReportError() const;
    // Redraws the progress line (stderr), if enabled.
    void Progress(const std::string& text);
    // Removes the progress line, if one is shown.
    void EndProgress();

    bool ShowsProgress() const { return m_progress; }

  private:
    void ClearProgressLocked();

    std::mutex m_lock;
    std::FILE* m_reports;
    bool m_progress;
    bool m_quiet;
    int m_reportErrno = 0;
    bool m_progressShown = false;
};

}  // namespace qxrun
