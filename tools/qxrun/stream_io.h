// Sequential byte streams over files, pipes, standard input and standard output ("-"). Nothing
// here seeks, so pipes work as well as files. Reads and writes go straight to the system in large
// pieces (a frame at a time); a pipe's buffer is enlarged where the system allows.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qxrun {

class InputStream {
  public:
    // Opens `path` for reading, or standard input for "-"; nullptr and *error set on failure.
    static std::unique_ptr<InputStream> Open(const std::string& path, std::string* error);
    // Wraps an open descriptor; closes it at the end when `owned`.
    InputStream(int fd, std::string name, bool owned);
    // Wraps an open FILE* without a descriptor of its own (a memory stream); closed when `owned`.
    InputStream(FILE* file, std::string name, bool owned);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    const std::string& Name() const { return m_name; }
    // Bytes consumed so far.
    uint64_t Offset() const { return m_offset; }

    // A read waiting for data gives up as soon as one of these descriptors becomes readable
    // (-1: none); Interrupted() then says so. A stalled producer cannot hold a run.
    void SetWakeDescriptors(int first, int second);
    bool Interrupted() const { return m_interrupted; }

    // Reads up to `size` bytes, fewer only at the end of the stream, on a read error or when
    // interrupted.
    size_t Read(void* buffer, size_t size);
    // Up to `size` bytes from the current position, left to be read again (fewer at the end).
    std::string Peek(size_t size);

    enum class LineResult { kLine, kEnd, kTooLong, kUnterminated };
    // Reads one line ending in '\n' (not kept) of at most `maxLength` bytes. kEnd: no byte was
    // left; kUnterminated: the stream ended inside the line; kTooLong: no '\n' within maxLength.
    LineResult ReadLine(std::string* line, size_t maxLength);

    // The system's message for a read error, or "" when the stream simply ended.
    std::string ReadError() const;

  private:
    // One read from the source into `data`: the bytes read, 0 at the end, on an error or when
    // interrupted.
    size_t ReadSome(uint8_t* data, size_t size);
    // Refills the buffer when it is empty; false when nothing more comes.
    bool Fill();

    int m_fd = -1;
    FILE* m_file = nullptr;
    std::string m_name;
    bool m_owned;
    uint64_t m_offset = 0;
    int m_wake[2] = {-1, -1};
    bool m_interrupted = false;
    int m_errno = 0;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0, m_end = 0;  // unread bytes of m_buffer
};

class OutputStream {
  public:
    // Creates or truncates `path`, or uses standard output for "-".
    static std::unique_ptr<OutputStream> Open(const std::string& path, std::string* error);
    OutputStream(int fd, std::string name, bool owned);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    const std::string& Name() const { return m_name; }
    // Writes the parts as one whole unit (a frame). When the system refuses part of it, a regular
    // file is cut back to the end of the last whole unit, so it never ends inside a frame, and
    // Error() says why ("disk full" for a full file system).
    bool WriteWhole(const iovec* parts, int count);
    // Closes an owned descriptor; false when data could not be written.
    bool Close();
    const std::string& Error() const { return m_error; }
    // Bytes of the whole units written.
    uint64_t Written() const { return m_committed; }

  private:
    int m_fd;
    std::string m_name;
    bool m_owned;
    bool m_regular = false;
    uint64_t m_committed = 0;
    std::string m_error;
};

// Words for a failed write: "disk full" for ENOSPC, the reader leaving for EPIPE, else the
// system's message.
std::string DescribeWriteError(int error);

// True when the input and the output ("-" for standard input and output) are one regular file,
// which writing would truncate before it is read.
bool IsSameFile(const std::string& input, const std::string& output);

// The descriptor's pipe buffer enlarged to 1 MiB when it is a pipe and the system allows it.
void EnlargePipe(int fd);

}  // namespace qxrun
