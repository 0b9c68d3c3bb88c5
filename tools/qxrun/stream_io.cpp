/*
 * Wraps POSIX descriptors, or a stdio FILE for input, in a buffered reader and a whole-unit
 * writer. InputStream keeps a 64 KiB buffer in which m_begin..m_end holds the unread bytes; Read,
 * Peek and ReadLine all draw from it. ReadSome does the raw reads, polls optional wake descriptors
 * so a wait can end early, and records errno and interruption in state that ReadError and
 * Interrupted expose afterwards. OutputStream writes each unit with writev until all of it is out,
 * counting committed bytes so a regular file can be cut back to its last whole unit when a write
 * fails.
 */
#include "tools/qxrun/stream_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qxrun {
namespace {

// Line reads and small reads go through a buffer of this size; larger reads go straight to the
// caller's memory.
constexpr size_t kBufferBytes = 64 * 1024;
// The pipe buffer size requested, 1 MiB.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

void EnlargePipe(int fd) {
    struct stat st {};
    // Only FIFOs (pipes and named pipes) are resized; regular files and terminals are left alone.
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Above the system's limit for this user the call fails and the buffer stays as it was.
        (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    }
}

std::unique_ptr<InputStream> InputStream::Open(const std::string& path, std::string* error) {
    if (path == "-") {
        EnlargePipe(STDIN_FILENO);
        // Not owned, so the destructor leaves standard input open.
        return std::make_unique<InputStream>(STDIN_FILENO, "<stdin>", false);
    }
    // O_CLOEXEC keeps the descriptor out of any child process the tool starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": cannot open for reading: " + std::strerror(errno);
        return nullptr;
    }
    EnlargePipe(fd);
    return std::make_unique<InputStream>(fd, path, true);
}

InputStream::InputStream(int fd, std::string name, bool owned)
    : m_fd(fd), m_name(std::move(name)), m_owned(owned), m_buffer(kBufferBytes) {}

InputStream::InputStream(FILE* file, std::string name, bool owned)
    : m_file(file), m_name(std::move(name)), m_owned(owned), m_buffer(kBufferBytes) {}

InputStream::~InputStream() {
    // Unowned streams such as standard input are never closed here.
    if (!m_owned) return;
    if (m_file != nullptr) std::fclose(m_file);
    if (m_fd >= 0) ::close(m_fd);
}

// -1 leaves a slot unused; poll ignores entries with negative descriptors.
void InputStream::SetWakeDescriptors(int first, int second) {
    m_wake[0] = first;
    m_wake[1] = second;
}

size_t InputStream::ReadSome(uint8_t* data, size_t size) {
    // Once interrupted, every later read returns 0 at once.
    if (m_interrupted || size == 0) return 0;
    if (m_file != nullptr) {
        const size_t got = std::fread(data, 1, size, m_file);
        // The FILE path does no wake polling. errno may be 0 after a stdio failure, so EIO is
        // recorded to keep the error visible.
        if (got == 0 && std::ferror(m_file)) m_errno = errno != 0 ? errno : EIO;
        return got;
    }
    for (;;) {
        if (m_wake[0] >= 0 || m_wake[1] >= 0) {
            pollfd fds[3] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_wake[1], POLLIN, 0}};
            // A timeout of -1 waits until either the data descriptor or a wake descriptor is
            // ready; EINTR just retries.
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                m_errno = errno;
                return 0;
            }
            // A readable wake descriptor stops the stream even when data is ready too.
            if ((fds[1].revents | fds[2].revents) & POLLIN) {
                m_interrupted = true;
                return 0;
            }
        }
        const ssize_t got = ::read(m_fd, data, size);
        // A 0 here is end of file and is returned as is; callers tell it from an error only
        // through m_errno.
        if (got >= 0) return size_t(got);
        if (errno == EINTR) continue;
        m_errno = errno;
        return 0;
    }
}

bool InputStream::Fill() {
    // Refills only when the buffer is empty, so unread bytes are never overwritten.
    if (m_begin < m_end) return true;
    m_begin = m_end = 0;
    m_end = ReadSome(m_buffer.data(), m_buffer.size());
    return m_end > 0;
}

size_t InputStream::Read(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    // Buffered bytes are handed out first.
    size_t done = std::min(size, m_end - m_begin);
    std::memcpy(out, m_buffer.data() + m_begin, done);
    m_begin += done;
    while (done < size) {
        size_t got;
        // A remaining request of at least 64 KiB bypasses the buffer, so a 4147200-byte frame
        // lands straight in the caller's memory, while a 100-byte request first fills the buffer.
        if (size - done >= m_buffer.size()) {
            got = ReadSome(out + done, size - done);
        } else {
            if (!Fill()) break;
            got = std::min(size - done, m_end - m_begin);
            std::memcpy(out + done, m_buffer.data() + m_begin, got);
            m_begin += got;
        }
        // 0 means end, error or interruption; Read returns whatever it gathered.
        if (got == 0) break;
        done += got;
    }
    // m_offset counts bytes handed to callers, not bytes buffered, so peeked bytes do not advance
    // it.
    m_offset += done;
    return done;
}

std::string InputStream::Peek(size_t size) {
    size = std::min(size, m_buffer.size());
    // Moves the unread bytes to the front only when more are needed, making room at the end for
    // ReadSome.
    if (m_begin > 0 && m_end - m_begin < size) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Peek consumes nothing: m_begin and m_offset stay put, and the next Read returns these bytes
    // first.
    while (m_end - m_begin < size) {
        const size_t got = ReadSome(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got == 0) break;
        m_end += got;
    }
    return std::string(reinterpret_cast<const char*>(m_buffer.data() + m_begin),
                       std::min(size, m_end - m_begin));
}

InputStream::LineResult InputStream::ReadLine(std::string* line, size_t maxLength) {
    line->clear();
    for (;;) {
        // With nothing read, this is kEnd; if a last line lacked its newline, it is kUnterminated.
        if (!Fill()) return line->empty() ? LineResult::kEnd : LineResult::kUnterminated;
        const uint8_t* start = m_buffer.data() + m_begin;
        const size_t available = m_end - m_begin;
        const auto* newline = static_cast<const uint8_t*>(std::memchr(start, '\n', available));
        const size_t take = newline != nullptr ? size_t(newline - start) : available;
        // Example: with maxLength 10, 4 bytes already in line and 8 buffered bytes with no
        // newline, room is 6. line ends at 10 bytes, the remaining 2 stay unread in the stream,
        // and kTooLong is returned.
        if (line->size() + take > maxLength) {
            const size_t room = maxLength - line->size();
            line->append(reinterpret_cast<const char*>(start), room);
            m_begin += room;
            m_offset += room;
            return LineResult::kTooLong;
        }
        line->append(reinterpret_cast<const char*>(start), take);
        m_begin += take;
        m_offset += take;
        if (newline != nullptr) {
            // The newline is consumed but not stored in line.
            ++m_begin;
            ++m_offset;
            return LineResult::kLine;
        }
    }
}

std::string InputStream::ReadError() const {
    return m_errno != 0 ? std::string(std::strerror(m_errno)) : std::string();
}

std::string DescribeWriteError(int error) {
    if (error == ENOSPC || error == EDQUOT) return "disk full";
    if (error == EPIPE) return "the reader closed the pipe";
    return std::strerror(error);
}

std::unique_ptr<OutputStream> OutputStream::Open(const std::string& path, std::string* error) {
    if (path == "-") {
        EnlargePipe(STDOUT_FILENO);
        return std::make_unique<OutputStream>(STDOUT_FILENO, "<stdout>", false);
    }
    // An existing file is truncated; its permission bits come from 0666 masked by umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = path + ": cannot open for writing: " + std::strerror(errno);
        return nullptr;
    }
    EnlargePipe(fd);
    return std::make_unique<OutputStream>(fd, path, true);
}

OutputStream::OutputStream(int fd, std::string name, bool owned)
    : m_fd(fd), m_name(std::move(name)), m_owned(owned) {
    struct stat st {};
    // Only regular files can be truncated back after a failed write.
    m_regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Units are counted from where the file stands (an appended-to standard output included).
    if (m_regular) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        // If lseek fails it returns -1, and then m_committed keeps its initial value.
        if (at > 0) m_committed = uint64_t(at);
    }
}

OutputStream::~OutputStream() {
    Close();
}

bool OutputStream::WriteWhole(const iovec* parts, int count) {
    if (m_fd < 0) {
        m_error = m_name + ": already closed";
        return false;
    }
    // A copy, so that advancing past partly written parts never changes the caller's array.
    std::vector<iovec> rest(parts, parts + count);
    size_t first = 0;
    while (first < rest.size()) {
        // writev may write less than asked; the loop resumes from where it stopped.
        const ssize_t wrote = ::writev(m_fd, rest.data() + first, int(rest.size() - first));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            // A file ends with its last whole unit; a pipe cannot take bytes back.
            if (m_regular && ::ftruncate(m_fd, off_t(m_committed)) == 0)
                (void)::lseek(m_fd, off_t(m_committed), SEEK_SET);
            m_error = m_name + ": write failed: " + DescribeWriteError(error);
            return false;
        }
        size_t left = size_t(wrote);
        while (first < rest.size() && left >= rest[first].iov_len) left -= rest[first++].iov_len;
        if (first < rest.size()) {
            rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
            rest[first].iov_len -= left;
        }
    }
    // m_committed grows only after a whole unit is out, using the caller's original lengths.
    for (int i = 0; i < count; ++i) m_committed += parts[i].iov_len;
    return true;
}

bool OutputStream::Close() {
    // A repeated Close just reports whether any error was recorded.
    if (m_fd < 0) return m_error.empty();
    bool ok = true;
    // Closing an owned descriptor can report a delayed write error; an unowned standard output is
    // only marked closed.
    if (m_owned && ::close(m_fd) != 0) {
        ok = false;
        if (m_error.empty()) m_error = m_name + ": write failed: " + DescribeWriteError(errno);
    }
    // After this, WriteWhole refuses with "already closed".
    m_fd = -1;
    return ok && m_error.empty();
}

bool IsSameFile(const std::string& input, const std::string& output) {
    // For "-", the standard descriptor that is already open is examined. Only regular files can
    // match, so pipes and terminals never count as the same file.
    const auto identify = [](const std::string& path, int standardFd, struct stat* st) {
        return (path == "-" ? fstat(standardFd, st) : stat(path.c_str(), st)) == 0 &&
               S_ISREG(st->st_mode);
    };
    struct stat in {
    }, out{};
    // The same device and inode mean the same file, even when reached through different paths or
    // links.
    return identify(input, STDIN_FILENO, &in) && identify(output, STDOUT_FILENO, &out) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace qxrun
