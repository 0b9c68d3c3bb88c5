// Sequential byte streams over files, standard input and standard output ("-"). Nothing here
// seeks, so pipes work as well as files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qxrun {

class InputStream {
  public:
    // Opens `path` for reading, or standard input for "-"; nullptr and *error set on failure.
    static std::unique_ptr<InputStream> Open(const std::string& path, std::string* error);
    // Wraps an open FILE*; closes it at the end when `owned`.
    InputStream(FILE* file, std::string name, bool owned);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    const std::string& Name() const { return m_name; }
    // Bytes consumed so far.
    uint64_t Offset() const { return m_offset; }

    // Reads up to `size` bytes, fewer only at the end of the stream or on a read error.
    size_t Read(void* buffer, size_t size);

    enum class LineResult { kLine, kEnd, kTooLong, kUnterminated };
    // Reads one line ending in '\n' (not kept) of at most `maxLength` bytes. kEnd: no byte was
    // left; kUnterminated: the stream ended inside the line; kTooLong: no '\n' within maxLength.
    LineResult ReadLine(std::string* line, size_t maxLength);

    // The system's message for a read error, or "" when the stream simply ended.
    std::string ReadError() const;

  private:
    FILE* m_file;
    std::string m_name;
    bool m_owned;
    uint64_t m_offset = 0;
};

class OutputStream {
  public:
    // Creates or truncates `path`, or uses standard output for "-".
    static std::unique_ptr<OutputStream> Open(const std::string& path, std::string* error);
    OutputStream(FILE* file, std::string name, bool owned);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    const std::string& Name() const { return m_name; }
    // Writes all bytes; false (and Error() set) when the system refuses.
    bool Write(const void* data, size_t size);
    // Flushes and, for an owned file, closes it; false when data could not be written.
    bool Close();
    const std::string& Error() const { return m_error; }

  private:
    FILE* m_file;
    std::string m_name;
    bool m_owned;
    std::string m_error;
};

// True when the input and the output ("-" for standard input and output) are one regular file,
// which writing would truncate before it is read.
bool IsSameFile(const std::string& input, const std::string& output);

}  // namespace qxrun
