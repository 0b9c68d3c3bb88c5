// The decoder on small hand-built files: the RLE commands at the image's edges, bit packing, the
// size cap and the header checks the suite does not reach.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/bmp_decoder.h"

namespace {

// Both writers store values little-endian; Put32 uses at(), so writing past the buffer throws
// instead of corrupting memory.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

// A file with a 40-byte info header; `extra` (a palette as 0x00RRGGBB entries, or masks) follows
// the header, then the pixel data.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                             const std::vector<uint32_t>& extra,
                             const std::vector<uint8_t>& pixels) {
    // The 14-byte file header and the 40-byte info header come first, then 4 bytes per extra word.
    // With the three-entry palette the pixels start at 66.
    const size_t offset = 14 + 40 + 4 * extra.size();
    std::vector<uint8_t> b(offset);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, uint32_t(offset + pixels.size()));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, bitCount);
    Put32(b, 30, compression);
    Put32(b, 34, uint32_t(pixels.size()));
    // biClrUsed (offset 46) is set only for indexed formats; masks at higher bit counts leave it
    // zero.
    if (bitCount <= 8) Put32(b, 46, uint32_t(extra.size()));
    for (size_t i = 0; i < extra.size(); ++i) Put32(b, 54 + 4 * i, extra[i]);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

BmpStatus Decode(const std::vector<uint8_t>& bytes, BmpImage* image) {
    return DecodeBmp(std::span<const uint8_t>(bytes.data(), bytes.size()), image);
}

// The image as 0xAARRGGBB words, row by row from the top.
std::vector<uint32_t> Words(const BmpImage& image) {
    // Four bytes per decoded pixel, so each word is one pixel.
    std::vector<uint32_t> words(image.pixels.size() / 4);
    std::memcpy(words.data(), image.pixels.data(), image.pixels.size());
    return words;
}

constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr uint32_t T = 0x00000000;  // never written by the RLE stream
// The palette entries 0, 1 and 2 made opaque, as the decoder reports them: 0x000000FF becomes A.
constexpr uint32_t A = 0xFF0000FF, B = 0xFF00FF00, C = 0xFFFF0000;
const std::vector<uint32_t> kPalette = {0x000000FF, 0x0000FF00, 0x00FF0000};  // A, B, C

struct RleCase {
    const char* what;
    uint32_t compression;
    std::vector<uint8_t> stream;
    std::vector<uint32_t> expected;  // 4 x 3, top row first
};

TEST(BmpRle, CommandsAtTheEdges) {
    // In the first case, 2,0 and 2,1 fill the bottom row with A A B B. The 0,0 command ends the
    // line, 4,2 fills the middle row with C, and 0,1 ends the bitmap, leaving the top row as T.
    const RleCase cases[] = {
        {"runs, end of line, end of bitmap; rows bottom-up",
         kRle8,
         {2, 0, 2, 1, 0, 0, 4, 2, 0, 1},
         {T, T, T, T, C, C, C, C, A, A, B, B}},
        {"a run past the right edge is cut there, not wrapped",
         kRle8,
         {9, 1, 0, 0, 1, 2, 0, 1},
         {T, T, T, T, C, T, T, T, B, B, B, B}},
        {"delta moves right and up; skipped pixels stay unwritten",
         kRle8,
         {1, 0, 0, 2, 2, 1, 1, 1, 0, 1},
         {T, T, T, T, T, T, T, B, A, T, T, T}},
        {"a delta past the top row ends the stream",
         kRle8,
         {1, 1, 0, 2, 0, 7, 1, 2},
         {T, T, T, T, T, T, T, T, B, T, T, T}},
        {"odd absolute run padded to a word; stream ends without end of bitmap",
         kRle8,
         {0, 3, 2, 1, 0, 0xEE, 0, 0, 1, 1},
         {T, T, T, T, B, T, T, T, C, B, A, T}},
        {"absolute run longer than the data left: ignored",
         kRle8,
         {1, 2, 0, 9, 1, 1},
         {T, T, T, T, T, T, T, T, C, T, T, T}},
        {"RLE4: alternating nibbles and an odd absolute run",
         kRle4,
         {4, 0x12, 0, 0, 0, 3, 0x21, 0x00, 0, 1},
         {T, T, T, T, C, B, A, T, B, C, B, C}},
    };
    // Each case is a 4 x 3 image whose depth follows from its compression.
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        BmpImage image;
        ASSERT_EQ(
            Decode(MakeBmp(4, 3, c.compression == kRle8 ? 8 : 4, c.compression, kPalette, c.stream),
                   &image),
            BmpStatus::kOk);
        EXPECT_EQ(Words(image), c.expected);
    }
}

TEST(BmpPacking, SubBytePixelsTopDownAndIndicesBeyondThePalette) {
    // 9 pixels of 1 bit span two bytes; the row is padded to 4. Top-down: the first row is on top.
    BmpImage image;
    // Row 0 reads bits 1,0,1,0,0,0,0,0 and 1, which map to C A C A A A A A C through palette index
    // 0 = A and 1 = C. The 9 bits take two bytes, and the row is padded to 4.
    ASSERT_EQ(Decode(MakeBmp(9, -2, 1, 0, {0x000000FF, 0x00FF0000},
                             {0b10100000, 0b10000000, 0, 0, 0b01000000, 0, 0, 0}),
                     &image),
              BmpStatus::kOk);
    EXPECT_EQ(Words(image), (std::vector<uint32_t>{C, A, C, A, A, A, A, A, C,  //
                                                   A, C, A, A, A, A, A, A, A}));
    // A 4-bit index past a 2-entry palette is opaque black.
    ASSERT_EQ(Decode(MakeBmp(2, 1, 4, 0, {0x000000FF, 0x00FF0000}, {0x1F, 0, 0, 0}), &image),
              BmpStatus::kOk);
    EXPECT_EQ(Words(image), (std::vector<uint32_t>{C, 0xFF000000}));
}

TEST(BmpHeader, RefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        BmpStatus status;
    };
    auto withPixelOffset = [](std::vector<uint8_t> b, uint32_t offset) {
        Put32(b, 10, offset);
        return b;
    };
    // The one pixel's BGR bytes 1, 2, 3 decode to 0xFF030201; the trailing 0 is the row padding.
    const std::vector<uint8_t> rgb24 = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
    const Case cases[] = {
        {"empty", {}, BmpStatus::kNotBmp},
        {"no signature", std::vector<uint8_t>(64, 0), BmpStatus::kNotBmp},
        {"8192 x 8193 x 4 bytes exceeds the cap", MakeBmp(8192, 8193, 24, 0, {}, {}),
         BmpStatus::kTooLarge},
        {"height -2^31", MakeBmp(1, INT32_MIN, 24, 0, {}, {}), BmpStatus::kTooLarge},
        {"zero height", MakeBmp(1, 0, 24, 0, {}, {}), BmpStatus::kBadHeader},
        {"RLE8 with 4 bits", MakeBmp(1, 1, 4, kRle8, {0}, {0, 1}), BmpStatus::kUnsupported},
        {"bit fields at 24 bits", MakeBmp(1, 1, 24, kBitFields, {0xFF, 0xFF00, 0xFF0000}, {}),
         BmpStatus::kUnsupported},
        {"overlapping masks", MakeBmp(1, 1, 32, kBitFields, {0xFF, 0x1F0, 0xFF0000}, {0, 0, 0, 0}),
         BmpStatus::kBadMasks},
        {"mask with a gap", MakeBmp(1, 1, 32, kBitFields, {0x101, 0xFF00, 0xFF0000}, {0, 0, 0, 0}),
         BmpStatus::kBadMasks},
        {"16-bit mask beyond 16 bits",
         MakeBmp(1, 1, 16, kBitFields, {0x1F, 0x7E0, 0x1F0000}, {0, 0}), BmpStatus::kBadMasks},
        {"masks cut off by the end of the file", MakeBmp(1, 1, 32, kBitFields, {0xFF}, {}),
         BmpStatus::kBadMasks},
        {"pixel offset inside the header", withPixelOffset(rgb24, 20), BmpStatus::kBadPixelOffset},
        {"pixel offset past the end", withPixelOffset(rgb24, 0xFFFFFFF0),
         BmpStatus::kBadPixelOffset},
        {"one pixel byte short", std::vector<uint8_t>(rgb24.begin(), rgb24.end() - 2),
         BmpStatus::kTruncated},
    };
    // Every refused file must leave the pixel buffer empty, whatever the status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpImage image;
        EXPECT_EQ(Decode(c.file, &image), c.status);
        EXPECT_TRUE(image.pixels.empty());
    }
    // Without its last row's padding the file still holds every pixel.
    BmpImage image;
    // Dropping one byte removes only padding, so the decoder still accepts the file.
    ASSERT_EQ(Decode(std::vector<uint8_t>(rgb24.begin(), rgb24.end() - 1), &image), BmpStatus::kOk);
    EXPECT_EQ(Words(image), std::vector<uint32_t>{0xFF030201});
}

TEST(BmpBitFields, FieldsWidenWithRoundingAndAlphaOnlyFromAnAlphaMask) {
    // 16 bits: 5-6-5 without alpha; 3 of 5 bits is 3 * 255 / 31 = 24.68 -> 25.
    BmpImage image;
    // The pixel bytes 0x03, 0x00 form 0x0003, so only the blue field is set, to 3. It widens to 25
    // (0x19), and with no alpha mask the result is opaque.
    ASSERT_EQ(
        Decode(MakeBmp(1, 1, 16, kBitFields, {0xF800, 0x07E0, 0x001F}, {0x03, 0x00, 0, 0}), &image),
        BmpStatus::kOk);
    EXPECT_EQ(Words(image), std::vector<uint32_t>{0xFF000019});
    EXPECT_FALSE(image.hasAlpha);
}

}  // namespace
