// --text-file INDEX=PATH: keeps the latest contents of each watched file, read again whenever
// inotify reports a change. The folder is watched, not the file, so a file replaced by rename
// (the safe way to write one) is followed, and so is one created after the start. A file that is
// removed keeps its last text. Each read is bounded (kMaxTextFileBytes), opens only regular files
// and never blocks on a FIFO.
//
// The watcher only reads; the streaming thread decides when a new text is shown (TextFileFeed).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/qxrun/live/unique_fd.h"

namespace qxrun {

inline constexpr size_t kMaxTextFileBytes = 65536;

struct TextFileOption {
    int index = 0;
    std::string path;
};

// "INDEX=PATH"; "" or what is wrong.
std::string ParseTextFileOption(const std::string& text, TextFileOption* option);

class TextFileWatcher {
  public:
    struct Contents {
        std::string text;
        uint64_t version = 0;  // grows with every read that changed the text; 0: never read
        // The writer has closed the file (or renamed it into place) since its last change: the
        // text is whole as far as the writer can tell.
        bool closed = true;
        std::chrono::steady_clock::time_point changedAt;  // when the text last changed
    };

    // Reads every file once and starts watching; null and *error when a folder cannot be
    // watched. `log` gets notes from the watcher's thread (a file too large, unreadable).
    static std::unique_ptr<TextFileWatcher> Start(std::vector<TextFileOption> files,
                                                  std::function<void(const std::string&)> log,
                                                  std::string* error);
    ~TextFileWatcher();
    TextFileWatcher(const TextFileWatcher&) = delete;
    TextFileWatcher& operator=(const TextFileWatcher&) = delete;

    const std::vector<TextFileOption>& Files() const { return m_files; }
    // Any thread: file `i`'s latest contents.
    Contents Latest(size_t i) const;

  private:
    TextFileWatcher() = default;
    void Run();
    void Read(size_t i, bool closed);

    std::vector<TextFileOption> m_files;
    std::vector<int> m_watches;        // the folder watch of each file
    std::vector<std::string> m_names;  // each file's name within its folder
    std::function<void(const std::string&)> m_log;
    UniqueFd m_inotify;
    UniqueFd m_stop;
    mutable std::mutex m_lock;
    std::vector<Contents> m_contents;  // guarded by m_lock
    std::thread m_thread;
};

}  // namespace qxrun
