/*
 * Decodes a BMP file held in memory into a top-down BGRA image without touching files or GDI.
 * DecodeBmp checks the signature and size cap, then ReadHeader fills a Layout with sizes, row
 * order, compression and channel masks. ReadPalette fills a 256-entry palette for depths up to 8,
 * after which the pixel offset and the bytes the rows need are checked against the file. Only
 * after that is the zero-filled output allocated and filled, by DecodeUncompressed or DecodeRle,
 * through PixelWriter. The Layout travels read-only from the header step to the decoders.
 */
#include "platform/gdi/bmp_decoder.h"

#include "platform/gdi/huge_pages.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// Compression values of the info header.
constexpr uint32_t kRgb = 0;
// RLE8 needs 8 bits per pixel and RLE4 needs 4; ReadHeader refuses any other pairing.
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
// JPEG and PNG payloads are recognised only so that they can be refused as unsupported.
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitFields = 6;

// The file header ends at offset 14, where the info header's own size field starts.
constexpr uint64_t kFileHeaderBytes = 14;

// Little-endian, as every multi-byte BMP field is stored.
uint16_t Read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Bgra {
    uint8_t b = 0, g = 0, r = 0, a = 0;
};
// The value every palette slot holds until the file supplies it, so an index past the file's
// palette gives opaque black.
constexpr Bgra kOpaqueBlack{0, 0, 0, 0xFF};

// One colour field of a 16- or 32-bit pixel.
class Channel {
  public:
    Channel() = default;
    // The shift counts the mask's trailing zeros and m_max is the field's largest value: 0x03E0
    // gives shift 5 and max 31.
    explicit Channel(uint32_t mask) : m_mask(mask) {
        // A zero mask returns here, leaving m_max 0 (an absent channel); without this the shift
        // loop would find no set bit to stop at.
        if (mask == 0) return;
        while (((mask >> m_shift) & 1) == 0) ++m_shift;
        m_max = uint64_t(mask) >> m_shift;
    }
    // A mask is usable when its bits are one run: shifted down it is 2^n - 1.
    bool Contiguous() const { return (m_max & (m_max + 1)) == 0; }
    uint32_t Mask() const { return m_mask; }
    // Only a non-zero mask is present; DecodeBmp uses this for the alpha channel to set hasAlpha.
    bool Present() const { return m_max != 0; }
    // The field's value widened (or narrowed) to 8 bits with rounding; `absent` without a mask.
    uint8_t Widen(uint32_t pixel, uint8_t absent) const {
        if (m_max == 0) return absent;
        // A zero max means the channel is absent.
        const uint64_t v = (pixel & m_mask) >> m_shift;
        // Rounded scaling to 0..255: a 5-bit 16 gives (4080 + 15) / 31 = 132, and 31 gives 255; an
        // 8-bit field maps to itself.
        return uint8_t((v * 255 + m_max / 2) / m_max);
    }

  private:
    uint32_t m_mask = 0;
    int m_shift = 0;
    uint64_t m_max = 0;
};

struct Layout {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t rows = 0;
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    // Only the 12-byte header sets this; its sizes are unsigned 16 bits, so it cannot say
    // top-down.
    bool core = false;        // 12-byte header: 16-bit sizes, 3-byte palette entries
    // Palette reading starts here, and the pixel offset may not point before it.
    uint64_t headersEnd = 0;  // first byte after the headers and any masks that follow them
    Channel red, green, blue, alpha;
};

bool IsPaletted(uint32_t bitCount) {
    return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8;
}

// Requires at least 18 bytes, which DecodeBmp checks, so the header size at offset 14 can be read.
BmpStatus ReadHeader(std::span<const uint8_t> file, Layout* out) {
    const uint8_t* d = file.data();
    const uint64_t size = file.size();
    Layout l;
    l.headerSize = Read32(d + kFileHeaderBytes);
    switch (l.headerSize) {
        case 12:   // OS/2 1.x core header
        case 16:   // OS/2 2.x, shortened
        case 40:   // info header
        case 52:   // with RGB masks
        case 56:   // with RGBA masks
        case 64:   // OS/2 2.x
        case 108:  // V4
        case 124:  // V5
            break;
        default:
            return BmpStatus::kBadHeader;
    }
    // A header size that is known but runs past the file is treated as not a BMP.
    if (kFileHeaderBytes + l.headerSize > size) return BmpStatus::kNotBmp;
    const uint8_t* h = d + kFileHeaderBytes;
    uint32_t planes;
    if (l.headerSize == 12) {
        l.core = true;
        l.width = Read16(h + 4);
        l.rows = Read16(h + 6);
        planes = Read16(h + 8);
        l.bitCount = Read16(h + 10);
    } else {
        // Read signed, because a negative row count marks top-down storage.
        l.width = int32_t(Read32(h + 4));
        l.rows = int32_t(Read32(h + 8));
        planes = Read16(h + 12);
        l.bitCount = Read16(h + 14);
        // Fields past the header's end keep their defaults, so a 16-byte OS/2 header is always
        // uncompressed.
        if (l.headerSize >= 20) l.compression = Read32(h + 16);
        if (l.headerSize >= 24) l.sizeImage = Read32(h + 20);
        if (l.headerSize >= 36) l.clrUsed = Read32(h + 32);
    }
    if (planes != 1 || l.width <= 0 || l.rows == 0) return BmpStatus::kBadHeader;
    if (l.rows < 0) {
        l.topDown = true;
        // Stored as 64 bits, so INT32_MIN becomes 2^31 without overflow.
        l.rows = -l.rows;  // 64-bit: INT32_MIN negates safely
    }
    l.headersEnd = kFileHeaderBytes + l.headerSize;

    // OS/2 2.x gives compression 3 and 4 other meanings (Huffman 1D, RLE24): neither is shown.
    const bool os2 = l.headerSize == 16 || l.headerSize == 64;
    // Only OS/2 headers of 16 or 64 bytes can reach this refusal.
    if (os2 && l.compression != kRgb && l.compression != kRle8 && l.compression != kRle4) {
        return BmpStatus::kUnsupported;
    }
    switch (l.compression) {
        case kRgb:
            if (!IsPaletted(l.bitCount) && l.bitCount != 16 && l.bitCount != 24 &&
                l.bitCount != 32) {
                return BmpStatus::kUnsupported;
            }
            // The core header allows only 1, 4, 8 and 24 bits.
            if (l.core && l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 &&
                l.bitCount != 24) {
                return BmpStatus::kUnsupported;
            }
            if (l.bitCount == 16) {
                // Plain 16-bit pixels are 5-5-5 and plain 32-bit ones 8-8-8 with the top byte
                // ignored; alpha stays absent, so both come out opaque.
                l.red = Channel(0x7C00), l.green = Channel(0x03E0), l.blue = Channel(0x001F);
            } else if (l.bitCount == 32) {
                l.red = Channel(0xFF0000), l.green = Channel(0xFF00), l.blue = Channel(0xFF);
            }
            break;
        case kRle8:
        case kRle4:
            if (l.bitCount != (l.compression == kRle8 ? 8u : 4u)) return BmpStatus::kUnsupported;
            // RLE rows run bottom-up only.
            if (l.topDown) return BmpStatus::kBadHeader;
            break;
        case kBitFields:
        case kAlphaBitFields: {
            if (l.bitCount != 16 && l.bitCount != 32) return BmpStatus::kUnsupported;
            uint32_t masks[4] = {};
            // Bit fields with a 40-byte header store their masks after it; the OS/2 headers were
            // refused earlier, so the other branch covers 52, 56, 108 and 124 bytes.
            if (l.headerSize == 40) {
                // The masks follow the 40-byte header.
                const uint64_t count = l.compression == kAlphaBitFields ? 4 : 3;
                if (l.headersEnd + 4 * count > size) return BmpStatus::kBadMasks;
                for (uint64_t i = 0; i < count; ++i) masks[i] = Read32(d + l.headersEnd + 4 * i);
                // Moving headersEnd past the masks keeps the palette and pixel-offset checks from
                // counting them as either.
                l.headersEnd += 4 * count;
            } else {
                // 52-, 56-, 108- and 124-byte headers carry the masks themselves.
                for (int i = 0; i < 3; ++i) masks[i] = Read32(h + 40 + 4 * i);
                // Only headers of 56 bytes or more carry an alpha mask, so shorter ones leave it
                // absent.
                if (l.headerSize >= 56) masks[3] = Read32(h + 52);
            }
            const uint32_t depthBits =
                l.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;  // masks must fit the pixel
            uint32_t seen = 0;
            for (uint32_t m : masks) {
                // A mask with bits above the depth, or bits another mask already uses, is refused;
                // a zero mask passes, as an absent channel.
                if ((m & ~depthBits) != 0 || (m & seen) != 0) return BmpStatus::kBadMasks;
                if (!Channel(m).Contiguous()) return BmpStatus::kBadMasks;
                seen |= m;
            }
            l.red = Channel(masks[0]), l.green = Channel(masks[1]);
            l.blue = Channel(masks[2]), l.alpha = Channel(masks[3]);
            break;
        }
        case kJpeg:
        case kPng:
        default:
            return BmpStatus::kUnsupported;
    }
    *out = l;
    return BmpStatus::kOk;
}

// The palette, always 2^bitCount entries long so that every index of the depth finds an entry;
// entries the file does not supply stay opaque black.
BmpStatus ReadPalette(std::span<const uint8_t> file, const Layout& l, uint64_t pixelOffset,
                      std::array<Bgra, 256>* palette) {
    // Filled first, so slots the file does not supply stay opaque black.
    palette->fill(kOpaqueBlack);
    const uint64_t size = file.size();
    const uint64_t entryBytes = l.core ? 3 : 4;
    const uint64_t start = l.headersEnd;
    // Whole entries between the headers and the end of the file; none when the headers reach the
    // end.
    const uint64_t room = start < size ? (size - start) / entryBytes : 0;
    // A declared colour count that cannot fit in the file is an error, whereas other overlong
    // palettes are only shortened.
    if (l.clrUsed != 0 && l.clrUsed > room) return BmpStatus::kBadPalette;
    uint64_t count = uint64_t(1) << l.bitCount;
    // The core header has no colour count field; the pixel offset alone limits its palette.
    if (l.clrUsed != 0 && !l.core) count = std::min<uint64_t>(count, l.clrUsed);
    // The palette ends where the pixels begin (a core header says its palette size only so).
    if (pixelOffset > start) count = std::min(count, (pixelOffset - start) / entryBytes);
    count = std::min(count, room);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = file.data() + start + i * entryBytes;
        (*palette)[i] = Bgra{e[0], e[1], e[2], 0xFF};
    }
    return BmpStatus::kOk;
}

class PixelWriter {
  public:
    PixelWriter(BmpImage* image) : m_image(image) {}
    // Writes without bounds checks; callers keep x below width and row below height.
    void Put(uint64_t x, uint64_t row, Bgra p) {
        uint8_t* q = m_image->pixels.data() + (row * uint64_t(m_image->width) + x) * 4;
        q[0] = p.b, q[1] = p.g, q[2] = p.r, q[3] = p.a;
    }

  private:
    BmpImage* m_image;
};

void DecodeUncompressed(const uint8_t* data, const Layout& l, const std::array<Bgra, 256>& palette,
                        uint64_t stride, BmpImage* image) {
    PixelWriter out(image);
    const uint32_t bits = l.bitCount;
    for (uint64_t fileRow = 0; fileRow < uint64_t(l.rows); ++fileRow) {
        const uint8_t* src = data + fileRow * stride;
        // Bottom-up files store the bottom row first, so file row 0 becomes the last image row.
        const uint64_t row = l.topDown ? fileRow : uint64_t(l.rows) - 1 - fileRow;
        for (uint64_t x = 0; x < uint64_t(l.width); ++x) {
            Bgra p;
            if (bits <= 8) {
                const uint64_t bit = x * bits;
                // Indices are packed from the most significant bit: at 4 bits, x = 3 is bit 12, so
                // byte 1 shifted by 0, its low nibble.
                const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                p = palette[index];
            } else if (bits == 24) {
                p = Bgra{src[3 * x], src[3 * x + 1], src[3 * x + 2], 0xFF};
            } else {
                const uint32_t v = bits == 16 ? Read16(src + 2 * x) : Read32(src + 4 * x);
                // Missing colour channels give 0 and a missing alpha gives 0xFF.
                p = Bgra{l.blue.Widen(v, 0), l.green.Widen(v, 0), l.red.Widen(v, 0),
                         l.alpha.Widen(v, 0xFF)};
            }
            out.Put(x, row, p);
        }
    }
}

// RLE4 and RLE8. Every step consumes at least two bytes, and each writes at most 255 pixels,
// all clipped to the image, so the work is bounded by the stream's length.
void DecodeRle(const uint8_t* data, uint64_t length, const Layout& l,
               const std::array<Bgra, 256>& palette, BmpImage* image) {
    PixelWriter out(image);
    const bool rle8 = l.compression == kRle8;
    const uint64_t width = uint64_t(l.width);
    const uint64_t rows = uint64_t(l.rows);
    // The row written is rows - 1 - y, so y below rows keeps every write in range.
    uint64_t x = 0, y = 0;  // y counts rows from the bottom
    uint64_t pos = 0;
    // Clips to the right edge; rows are kept in range by the y checks.
    auto put = [&](uint64_t px, unsigned index) {
        if (px < width) out.Put(px, rows - 1 - y, palette[index]);
    };
    // A trailing odd byte is never read as a command.
    while (pos + 2 <= length) {
        const unsigned n = data[pos], c = data[pos + 1];
        pos += 2;
        if (n > 0) {  // encoded run: n pixels of one index (RLE4: two alternating indices)
            for (unsigned i = 0; i < n && x + i < width; ++i) {
                // RLE4 alternates between the high and the low nibble of c, starting with the high
                // one.
                put(x + i, rle8 ? c : (i % 2 ? c & 0x0F : c >> 4));
            }
            // x advances by the whole run even where pixels were clipped, so later runs on the row
            // stay off the picture.
            x += n;
        } else if (c == 0) {  // end of line
            x = 0;
            // Moving past the top row ends decoding.
            if (++y >= rows) return;
        } else if (c == 1) {  // end of bitmap
            return;
        } else if (c == 2) {  // delta: move right and up
            // A delta missing its two bytes ends the stream.
            if (pos + 2 > length) return;
            x += data[pos];
            // A larger y is higher in the picture, because y counts from the bottom.
            y += data[pos + 1];
            pos += 2;
            if (y >= rows) return;
        } else {  // absolute run of c pixels, padded to an even byte count
            // An RLE4 run of 5 pixels takes 3 bytes and is padded to 4.
            const uint64_t bytes = rle8 ? c : (c + 1) / 2;
            // An absolute run longer than the bytes left ends decoding.
            if (pos + bytes > length) return;
            const uint8_t* run = data + pos;
            for (unsigned i = 0; i < c && x + i < width; ++i) {
                put(x + i, rle8 ? run[i] : (i % 2 ? run[i / 2] & 0x0F : run[i / 2] >> 4));
            }
            x += c;
            // Skips the pad byte that keeps each absolute run an even number of bytes.
            pos += bytes + (bytes & 1);
        }
    }
}

}  // namespace

const char* BmpStatusText(BmpStatus status) {
    switch (status) {
        case BmpStatus::kOk:
            return "decoded";
        case BmpStatus::kNotBmp:
            return "not a BMP file";
        case BmpStatus::kBadHeader:
            return "invalid BMP header";
        case BmpStatus::kUnsupported:
            return "unsupported BMP depth or compression";
        case BmpStatus::kBadMasks:
            return "invalid BMP bit-field masks";
        case BmpStatus::kBadPalette:
            return "BMP palette larger than the file";
        case BmpStatus::kBadPixelOffset:
            return "BMP pixel offset outside the file";
        case BmpStatus::kTruncated:
            return "BMP pixel data truncated";
        case BmpStatus::kTooLarge:
            return "BMP image too large";
        case BmpStatus::kOutOfMemory:
            return "out of memory";
    }
    // Reached only by values outside the enum's cases.
    return "unknown BMP status";
}

BmpStatus DecodeBmp(std::span<const uint8_t> file, BmpImage* image) {
    *image = BmpImage{};
    const uint64_t size = file.size();
    // 18 bytes is the least that holds the file header plus the info header's size field.
    if (size < kFileHeaderBytes + 4 || file[0] != 'B' || file[1] != 'M') return BmpStatus::kNotBmp;
    if (size > kMaxBmpFileBytes) return BmpStatus::kTooLarge;

    Layout l;
    if (BmpStatus s = ReadHeader(file, &l); s != BmpStatus::kOk) return s;
    // width and rows are below 2^31 each, so their product cannot overflow 64 bits.
    if (uint64_t(l.width) * uint64_t(l.rows) > kMaxBmpDecodedBytes / 4) return BmpStatus::kTooLarge;

    // The pixel offset is in the file header at byte 10.
    const uint64_t pixelOffset = Read32(file.data() + 10);
    std::array<Bgra, 256> palette;
    // Non-paletted depths never index the palette, which then keeps its zero-initialised entries.
    if (IsPaletted(l.bitCount)) {
        if (BmpStatus s = ReadPalette(file, l, pixelOffset, &palette); s != BmpStatus::kOk) {
            return s;
        }
    }
    // Checked after the palette, which only shortens itself when the offset lies past the headers.
    if (pixelOffset < l.headersEnd || pixelOffset > size) return BmpStatus::kBadPixelOffset;
    const uint64_t available = size - pixelOffset;

    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits is 9 bytes and a 12-byte stride.
    const uint64_t stride = (uint64_t(l.width) * l.bitCount + 31) / 32 * 4;
    if (!rle) {
        // The last row may lack its padding.
        const uint64_t lastRow = (uint64_t(l.width) * l.bitCount + 7) / 8;
        // RLE streams end wherever they say, so only uncompressed rows need this up-front check.
        if (stride * uint64_t(l.rows - 1) + lastRow > available) return BmpStatus::kTruncated;
    }

    BmpImage decoded;
    decoded.width = int32_t(l.width);
    decoded.height = int32_t(l.rows);
    decoded.hasAlpha = l.alpha.Present();
    try {
        const size_t bytes = size_t(uint64_t(l.width) * uint64_t(l.rows) * 4);
        qxgdi::ReserveWithHugePages(decoded.pixels, bytes);
        // Zero-filled, so pixels an RLE stream never writes come out as transparent black.
        decoded.pixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return BmpStatus::kOutOfMemory;
    }
    const uint8_t* data = file.data() + pixelOffset;
    if (rle) {
        const uint64_t length =
            l.sizeImage != 0 ? std::min<uint64_t>(l.sizeImage, available) : available;
        DecodeRle(data, length, l, palette, &decoded);
    } else {
        DecodeUncompressed(data, l, palette, stride, &decoded);
    }
    *image = std::move(decoded);
    return BmpStatus::kOk;
}
