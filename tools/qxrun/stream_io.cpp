#include "tools/qxrun/stream_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qxrun {

std::unique_ptr<InputStream> InputStream::Open(const std::string& path, std::string* error) {
    if (path == "-") return std::make_unique<InputStream>(stdin, "<stdin>", false);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot open for reading: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<InputStream>(file, path, true);
}

InputStream::InputStream(FILE* file, std::string name, bool owned)
    : m_file(file), m_name(std::move(name)), m_owned(owned) {}

InputStream::~InputStream() {
    if (m_owned && m_file) std::fclose(m_file);
}

size_t InputStream::Read(void* buffer, size_t size) {
    const size_t got = std::fread(buffer, 1, size, m_file);
    m_offset += got;
    return got;
}

InputStream::LineResult InputStream::ReadLine(std::string* line, size_t maxLength) {
    line->clear();
    for (;;) {
        const int c = std::getc(m_file);
        if (c == EOF) return line->empty() ? LineResult::kEnd : LineResult::kUnterminated;
        ++m_offset;
        if (c == '\n') return LineResult::kLine;
        if (line->size() == maxLength) return LineResult::kTooLong;
        line->push_back(static_cast<char>(c));
    }
}

std::string InputStream::ReadError() const {
    return std::ferror(m_file) ? std::string(std::strerror(errno)) : std::string();
}

std::unique_ptr<OutputStream> OutputStream::Open(const std::string& path, std::string* error) {
    if (path == "-") return std::make_unique<OutputStream>(stdout, "<stdout>", false);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot open for writing: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<OutputStream>(file, path, true);
}

OutputStream::OutputStream(FILE* file, std::string name, bool owned)
    : m_file(file), m_name(std::move(name)), m_owned(owned) {}

OutputStream::~OutputStream() {
    Close();
}

bool OutputStream::Write(const void* data, size_t size) {
    if (!m_file) {
        m_error = m_name + ": already closed";
        return false;
    }
    if (std::fwrite(data, 1, size, m_file) != size) {
        m_error = m_name + ": write failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputStream::Close() {
    if (!m_file) return m_error.empty();
    bool ok = std::fflush(m_file) == 0;
    if (m_owned && std::fclose(m_file) != 0) ok = false;
    if (!ok && m_error.empty()) m_error = m_name + ": write failed: " + std::strerror(errno);
    m_file = nullptr;
    return ok;
}

bool IsSameFile(const std::string& input, const std::string& output) {
    const auto identify = [](const std::string& path, int standardFd, struct stat* st) {
        return (path == "-" ? fstat(standardFd, st) : stat(path.c_str(), st)) == 0 &&
               S_ISREG(st->st_mode);
    };
    struct stat in {
    }, out{};
    return identify(input, STDIN_FILENO, &in) && identify(output, STDOUT_FILENO, &out) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace qxrun
