// Small inputs and outputs for the qxrun tests: bytes pushed through a real pipe (so a reader
// that seeks would fail) and temporary files removed at the end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/qxrun/stream_io.h"

namespace qxrun::testing {

// An input stream whose bytes come through a pipe when they fit its buffer, else from memory
// (a stream that cannot seek either way).
inline std::unique_ptr<InputStream> PipeInput(const std::string& bytes) {
    if (bytes.size() > 60000) {
        static thread_local std::string keep;  // fmemopen reads the caller's buffer in place
        keep = bytes;
        return std::make_unique<InputStream>(fmemopen(keep.data(), keep.size(), "rb"), "pipe",
                                             true);
    }
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        throw std::runtime_error("pipe write failed");
    }
    close(fds[1]);
    return std::make_unique<InputStream>(fdopen(fds[0], "rb"), "pipe", true);
}

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/qxrun_test_XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

inline std::string ReadAll(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

}  // namespace qxrun::testing
