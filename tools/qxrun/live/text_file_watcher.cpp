/*
 * Watches each --text-file path through an inotify watch on its folder rather than on the file, so
 * a file replaced by rename is still seen. Whenever events name a file, its own thread rereads
 * that file. Start reads every file once before the thread runs, so files that are readable at
 * start already have a version before the first frame. Each read that changes the text bumps that
 * file's version under m_lock, and Latest copies the whole record under the same lock for the
 * streaming thread. The destructor signals the eventfd to end Run's poll, then joins the thread.
 */
#include "tools/qxrun/live/text_file_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qxrun {
namespace {

// Covers creation, writes, closes after writing and renames into the folder; IN_CREATE and
// IN_MODIFY mark a change whose writer may not be done yet.
constexpr uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "name" gives ".", "/name" gives "/", and "a/b/name" gives "a/b".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's bytes, or "" and *error; *missing when it does not exist (it may be being replaced).
bool ReadText(const std::string& path, std::string* text, std::string* error, bool* missing) {
    *missing = false;
    // O_NONBLOCK keeps open from blocking on a FIFO before the regular-file check rejects it.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        *missing = errno == ENOENT;
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = path + ": not a regular file";
        return false;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        bytes.append(chunk, size_t(got));
        // The size is checked after each chunk, so the bytes held never pass the limit by more
        // than one 16384-byte chunk.
        if (bytes.size() > kMaxTextFileBytes) {
            *error = path + ": larger than " + std::to_string(kMaxTextFileBytes) +
                     " bytes; the last text stays";
            return false;
        }
    }
    // A file ends with a line end more often than not; the text does not.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    *text = std::move(bytes);
    return true;
}

}  // namespace

std::string ParseTextFileOption(const std::string& text, TextFileOption* option) {
    const size_t eq = text.find('=');
    // "2=" and "=x" both fail here, because the index and the path must each be non-empty.
    if (eq == std::string::npos || eq == 0 || eq + 1 >= text.size())
        return "\"" + text + "\" is not INDEX=PATH";
    const std::string index = text.substr(0, eq);
    const bool negative = index[0] == '-';
    const std::string digits = negative ? index.substr(1) : index;
    // At most nine digits keeps stoi within int range, and a lone "-" leaves no digits.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "\"" + text +
               "\": the text index must be a number (2: the caption, others: the ticker)";
    }
    option->index = std::stoi(index);
    option->path = text.substr(eq + 1);
    return "";
}

std::unique_ptr<TextFileWatcher> TextFileWatcher::Start(std::vector<TextFileOption> files,
                                                        std::function<void(const std::string&)> log,
                                                        std::string* error) {
    std::unique_ptr<TextFileWatcher> w(new TextFileWatcher);
    w->m_files = std::move(files);
    w->m_log = std::move(log);
    w->m_contents.resize(w->m_files.size());
    w->m_inotify.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    w->m_stop.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!w->m_inotify.Valid() || !w->m_stop.Valid()) {
        *error = std::string("--text-file: inotify: ") + std::strerror(errno);
        return nullptr;
    }
    for (const TextFileOption& f : w->m_files) {
        const std::string folder = FolderOf(f.path);
        const int watch = ::inotify_add_watch(w->m_inotify.Get(), folder.c_str(), kEvents);
        if (watch < 0) {
            *error =
                "--text-file " + f.path + ": cannot watch " + folder + ": " + std::strerror(errno);
            return nullptr;
        }
        w->m_watches.push_back(watch);
        w->m_names.push_back(NameOf(f.path));
    }
    // The first read passes closed as true, so the starting contents count as finished.
    for (size_t i = 0; i < w->m_files.size(); ++i) w->Read(i, true);
    w->m_thread = std::thread([watcher = w.get()] { watcher->Run(); });
    return w;
}

TextFileWatcher::~TextFileWatcher() {
    // A watcher that failed in Start never got a thread, so there is nothing to signal.
    if (!m_thread.joinable()) return;
    const uint64_t one = 1;
    while (::write(m_stop.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

TextFileWatcher::Contents TextFileWatcher::Latest(size_t i) const {
    std::lock_guard lock(m_lock);
    return m_contents[i];
}

void TextFileWatcher::Read(size_t i, bool closed) {
    std::string text, error;
    bool missing = false;
    if (!ReadText(m_files[i].path, &text, &error, &missing)) {
        // A file replaced by rename is briefly missing; that is no fault worth a note.
        if (!missing) m_log("--text-file " + std::to_string(m_files[i].index) + ": " + error);
        return;
    }
    std::lock_guard lock(m_lock);
    Contents& c = m_contents[i];
    c.closed = closed;
    // After the first read, equal text only updates closed; version and changedAt stay as they
    // were, so an unchanged rewrite does not restart the feed's settling.
    if (c.version != 0 && c.text == text) return;
    c.text = std::move(text);
    c.changedAt = std::chrono::steady_clock::now();
    ++c.version;
}

void TextFileWatcher::Run() {
    // alignas lets each event be read in place from the buffer.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd fds[2] = {{m_stop.Get(), POLLIN, 0}, {m_inotify.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop eventfd is checked first, so a stop wins even when file events are pending.
        if (fds[0].revents != 0) return;
        const ssize_t got = ::read(m_inotify.Get(), buffer, sizeof buffer);
        // A failed or empty read goes back to polling.
        if (got <= 0) continue;
        std::vector<bool> changed(m_files.size(), false);
        std::vector<bool> closed(m_files.size(), false);
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + e->len);
            // Events without a name concern the watched folder itself, not a file in it.
            if (e->len == 0) continue;
            const std::string name(e->name);
            for (size_t i = 0; i < m_files.size(); ++i) {
                // Several paths can share one folder's watch descriptor, so the name picks out the
                // file.
                if (m_watches[i] != e->wd || m_names[i] != name) continue;
                changed[i] = true;
                // The file's last event says whether its writer is done with it.
                closed[i] = (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0;
            }
        }
        // One read for a burst of events on the same file.
        for (size_t i = 0; i < m_files.size(); ++i)
            if (changed[i]) Read(i, closed[i]);
    }
}

}  // namespace qxrun
