/*
 * Reads a whole regular file into memory while refusing special files and files past a byte cap.
 * ReadRegularFile opens the path without blocking, checks the descriptor with fstat, then reads
 * into a buffer one byte longer than the reported size, growing it up to the cap. FileDescriptor
 * closes the descriptor on every return path. A failure leaves the output vector empty.
 */
#include "platform/gdi/bmp_file.h"

#include "platform/gdi/huge_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Owns one descriptor and closes it when destroyed, covering every early return in
// ReadRegularFile.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    // Not copyable, so two owners can never close the same descriptor.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

const char* FileReadStatusText(FileReadStatus status) {
    switch (status) {
        case FileReadStatus::kOk:
            return "read";
        case FileReadStatus::kCannotOpen:
            return "cannot open the file";
        case FileReadStatus::kNotRegularFile:
            return "not a regular file";
        case FileReadStatus::kTooLarge:
            return "file too large";
        case FileReadStatus::kReadError:
            return "read error";
    }
    return "unknown file status";
}

FileReadStatus ReadRegularFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>* bytes) {
    // Cleared first, so every failure leaves the caller's vector empty.
    bytes->clear();
    if (path == nullptr || *path == '\0') return FileReadStatus::kCannotOpen;
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting; O_CLOEXEC keeps the
    // descriptor out of child processes.
    FileDescriptor file(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) return FileReadStatus::kCannotOpen;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) return FileReadStatus::kReadError;
    if (!S_ISREG(info.st_mode)) return FileReadStatus::kNotRegularFile;
    if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes) return FileReadStatus::kTooLarge;

    std::vector<uint8_t> data;
    try {
        // One byte more than the file's size, so that growth since fstat shows as a longer read.
        qxgdi::ReserveWithHugePages(data, size_t(info.st_size) + 1);
        data.resize(size_t(info.st_size) + 1);
    } catch (const std::bad_alloc&) {
        return FileReadStatus::kTooLarge;
    }
    size_t filled = 0;
    for (;;) {
        // A full buffer means the file grew after fstat. With a cap of 100 and a 60-byte file, 61
        // full bytes grow the buffer to min(101, 122) = 101, and filling that returns kTooLarge.
        if (filled == data.size()) {
            if (data.size() > maxBytes) return FileReadStatus::kTooLarge;
            try {
                data.resize(std::min<uint64_t>(maxBytes + 1, uint64_t(data.size()) * 2));
            } catch (const std::bad_alloc&) {
                return FileReadStatus::kTooLarge;
            }
        }
        const ssize_t got = read(file.Get(), data.data() + filled, data.size() - filled);
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            return FileReadStatus::kReadError;
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    // The last read may fill the capped buffer to maxBytes + 1, so the cap is checked again after
    // EOF.
    if (filled > maxBytes) return FileReadStatus::kTooLarge;
    // Trims the spare byte and any unused growth, so the vector holds exactly the bytes read.
    data.resize(filled);
    *bytes = std::move(data);
    return FileReadStatus::kOk;
}
