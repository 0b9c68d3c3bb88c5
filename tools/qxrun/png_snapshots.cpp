/*
 * Turns YUY2 frames into PNG files on disk. PngSnapshots::Offer skips frames whose index is not
 * due, makes the folder once through CreateFolder, checks the frame size, converts the frame to
 * BGRA with Yuy2FrameToBgra and hands the pixels to WritePngBgra, which opens the file and lets
 * WritePngRows drive libpng. Errors come back as strings rather than exceptions, with an empty
 * string meaning success. Offer keeps the latest message in m_error and counts written files in
 * m_written.
 */
#include "tools/qxrun/png_snapshots.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kernels/convert.h"

namespace qxrun {
namespace {

// libpng reports errors by longjmp; this function holds no object with a destructor, so the
// jump skips nothing. Returns libpng's message or "".
const char* WritePngRows(FILE* file, int width, int height, png_bytep* rows) {
    // Static thread-local storage outlives the longjmp out of libpng and is the error pointer the
    // callback writes into. The 256 matches the callback's snprintf limit, so a long libpng
    // message is cut short rather than overrunning.
    static thread_local char message[256];
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, message,
        [](png_structp p, png_const_charp text) {
            std::snprintf(static_cast<char*>(png_get_error_ptr(p)), 256, "%s", text);
            // Jumps back to the setjmp below with the value 1, so control resumes in its error
            // branch.
            png_longjmp(p, 1);
        },
        nullptr);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 on the first pass. A later libpng error lands here again, so this one
    // branch serves both a failed info allocation and any write error; info may then be null,
    // hence the conditional second argument.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return message[0] ? message : "out of memory";
    }
    // From here on, a nonempty message means libpng reported an error during this call.
    message[0] = '\0';
    png_init_io(png, file);
    // 8 bits per channel and three channels, so the file holds RGB only.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);                          // rows are B, G, R, A
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // and A is dropped
    // Each rows[y] must point at width * 4 bytes; the filler transform strips every pixel's fourth
    // byte before compression.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

}  // namespace

// Row pointers index straight into the caller's buffer with a stride of width * 4, so nothing is
// copied. The const_cast is there only because libpng's row type is non-const.
std::string WritePngBgra(const std::string& path, int width, int height, const uint8_t* bgra) {
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[size_t(y)] = const_cast<png_bytep>(bgra + size_t(y) * size_t(width) * 4);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return path + ": cannot create: " + std::strerror(errno);
    // Reset so that a nonzero errno after writing comes from this write, such as ENOSPC from
    // libpng's stdio output.
    errno = 0;
    std::string error = WritePngRows(file, width, height, rows.data());
    int writeErrno = errno;
    // fclose flushes the stdio buffer, so a full disk may only show up here. Its errno replaces
    // the earlier one only when libpng reported nothing.
    if (std::fclose(file) != 0 && error.empty()) {
        writeErrno = errno;
        error = "write failed";
    }
    if (error.empty()) return "";
    // A cut PNG is no picture: it goes, and the message says why the write failed.
    std::remove(path.c_str());
    // Both ENOSPC and EDQUOT become, for example, "out/frame-000010.png: write failed: disk full".
    if (writeErrno == ENOSPC || writeErrno == EDQUOT) return path + ": write failed: disk full";
    // Otherwise the message is the path, then libpng's text or "write failed", then strerror when
    // errno was set.
    return path + ": " + error +
           (writeErrno != 0 ? std::string(": ") + std::strerror(writeErrno) : "");
}

// Example: a width of 6 gives padded = max(8, 8) = 8, and pixels 6 and 7 are copied from the pair
// at pixels 4 and 5. A width of 12 gives padded = 12, so there is no padding and wide is returned
// as it is.
std::vector<uint8_t> Yuy2FrameToBgra(const Frame& frame, int width, int height) {
    // The kernel converts rows of a multiple of 4 pixels, at least 8. Narrower or odd-sized rows
    // are widened by repeating their last pixel pair, which also gives the last odd pixel the
    // row-end chroma rule, and the padding is dropped afterwards.
    const int padded = std::max(8, (width + 3) / 4 * 4);
    // YUY2 takes two bytes per pixel and BGRA takes four.
    const size_t srcStride = size_t(padded) * 2, dstStride = size_t(padded) * 4;
    std::vector<uint8_t> src(srcStride * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.data() + size_t(y) * size_t(width) * 2;
        uint8_t* out = src.data() + size_t(y) * srcStride;
        std::memcpy(out, row, size_t(width) * 2);
        // x steps one pixel pair at a time, and each 4-byte copy is the row's last pair. With
        // width 6, the copy at x = 6 writes bytes 12 to 15 from bytes 8 to 11.
        for (int x = width; x < padded; x += 2) std::memcpy(out + 2 * x, row + 2 * (width - 2), 4);
    }
    std::vector<uint8_t> wide(dstStride * size_t(height));
    // One call converts every row of the padded buffer, from src to its end.
    Yuy2ToRgb32Rows(src.data(), wide.data(), src.data() + src.size(), LONG(srcStride),
                    LONG(dstStride), LONG(srcStride));
    // When width is already a multiple of 4 and at least 8, each row of wide is exactly width * 4
    // bytes, so no trimming copy is needed.
    if (padded == width) return wide;
    std::vector<uint8_t> bgra(size_t(width) * 4 * size_t(height));
    // Copies only the first width * 4 bytes of each padded row, which drops the padding columns.
    for (int y = 0; y < height; ++y) {
        std::memcpy(bgra.data() + size_t(y) * size_t(width) * 4,
                    wide.data() + size_t(y) * dstStride, size_t(width) * 4);
    }
    return bgra;
}

PngSnapshots::PngSnapshots(std::string dir, int every) : m_dir(std::move(dir)), m_every(every) {}

// Zero-padded to six digits: index 42 gives "frame-000042.png". A larger index just gets more
// digits, so 1234567 gives "frame-1234567.png".
std::string PngSnapshots::FileName(int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(index));
    return name;
}

bool PngSnapshots::CreateFolder() {
    // Only success is cached. A failure leaves m_dirReady false, so the next call tries again.
    if (m_dirReady) return true;
    std::error_code ec;
    // Succeeds with no error when the folder already exists.
    std::filesystem::create_directories(m_dir, ec);
    if (ec) {
        m_error = m_dir + ": cannot create the snapshot folder: " + ec.message();
        return false;
    }
    m_dirReady = true;
    return true;
}

bool PngSnapshots::Offer(int64_t index, const Frame& frame, const VideoFormat& format) {
    // m_every <= 0 turns snapshots off. With every = 25, frames 0, 25, 50 and so on are written. A
    // frame that is not due returns true, because skipping it is not a failure.
    if (m_every <= 0 || index % m_every != 0) return true;
    if (!CreateFolder()) return false;
    // Checked before converting, because Yuy2FrameToBgra reads width * 2 bytes per row from the
    // frame without bounds checks. The empty test also rejects a format whose frame size is zero.
    if (frame.size() != Yuy2FrameBytes(format.width, format.height) || frame.empty()) {
        m_error = "snapshot of frame " + std::to_string(index) + ": frame size does not match";
        return false;
    }
    const std::vector<uint8_t> bgra = Yuy2FrameToBgra(frame, format.width, format.height);
    // Overwritten on every written frame, so a success clears any earlier error.
    m_error = WritePngBgra((std::filesystem::path(m_dir) / FileName(index)).string(), format.width,
                           format.height, bgra.data());
    if (!m_error.empty()) return false;
    ++m_written;
    return true;
}

}  // namespace qxrun
