// The BMP decoder behind LoadImageA: a pure function from the bytes of a bitmap file to a 32-bit
// image. It opens no file and creates no GDI object, so it can be tested and fuzzed on its own.
//
// Accepted: the core header (12 bytes), the OS/2 2.x headers (16 and 64 bytes), the info headers of
// 40, 52, 56, 108 and 124 bytes; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, bit
// fields (with or without an alpha mask), RLE4 and RLE8; bottom-up and top-down rows.
// Refused: JPEG or PNG inside a BMP, RLE24 and Huffman (OS/2), 64 bits per pixel, top-down RLE,
// masks that are not contiguous or overlap, and every file whose sizes, offsets or counts do not
// fit the bytes it has.
//
// What a decoded pixel holds:
// - colours from a palette or masks are widened to 8 bits by rounding (v * 255 / max);
// - A is the file's alpha where the format has an alpha mask, else 0xFF (opaque);
// - a palette index beyond the file's palette gives opaque black;
// - a pixel an RLE stream never writes (skipped by a delta or an early end of line or bitmap, or
//   left when the stream runs out) is 0x00000000: transparent black;
// - RLE runs that pass the right edge are cut at the edge; the stream ends at the top row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Neither the file nor the decoded image may exceed this; checked before anything is allocated.
constexpr uint64_t kMaxBmpFileBytes = 256ull << 20;
constexpr uint64_t kMaxBmpDecodedBytes = 256ull << 20;

// A decoded bitmap: bytes B, G, R, A per pixel, rows from top to bottom, stride width * 4.
struct BmpImage {
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;  // the file carried an alpha mask
    std::vector<uint8_t> pixels;
};

enum class BmpStatus {
    kOk,
    kNotBmp,          // no "BM" signature, or shorter than the two headers
    kBadHeader,       // unknown header size, planes other than 1, bad dimensions
    kUnsupported,     // a depth or compression this decoder does not show (JPEG, PNG, ...)
    kBadMasks,        // bit-field masks that overlap, have gaps or exceed the depth
    kBadPalette,      // a palette larger than the file
    kBadPixelOffset,  // pixel data offset inside the headers or past the end
    kTruncated,       // fewer pixel bytes than the dimensions need
    kTooLarge,        // decoded image larger than kMaxBmpDecodedBytes
    kOutOfMemory,
};

const char* BmpStatusText(BmpStatus status);

// Decodes a whole BMP file held in memory. On success fills *image; on failure leaves it empty.
BmpStatus DecodeBmp(std::span<const uint8_t> file, BmpImage* image);
