// Reading a bitmap file named by the host: only a regular file is read, and only up to a size cap,
// so a FIFO, a device or a directory neither blocks the caller nor feeds it without end.
#pragma once

#include <cstdint>
#include <vector>

enum class FileReadStatus {
    kOk,
    kCannotOpen,      // missing, unreadable, or a null or empty path
    kNotRegularFile,  // a directory, FIFO, socket or device
    kTooLarge,        // more than the cap
    kReadError,
};

const char* FileReadStatusText(FileReadStatus status);

// Reads the whole file at `path` into *bytes when it is a regular file of at most maxBytes bytes.
// The file is opened without blocking (a FIFO with no writer does not wait) and checked with fstat
// before a byte is read; a file that grows past the cap while it is read is refused too.
FileReadStatus ReadRegularFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>* bytes);
