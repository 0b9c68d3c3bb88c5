#include "filter/video_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/dshow/uuids.h"

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// How a format type's block is laid out, as far as the model reads it.
struct BlockLayout {
    size_t fixedSize;     // bytes up to the variable part; the block must hold at least these
    size_t headerOffset;  // where the BITMAPINFOHEADER starts
    bool pictAspect;      // aspect from dwPictAspectRatioX/Y (VIDEOINFOHEADER2) or pels per metre
    size_t sequenceHeaderCount;  // offset of cbSequenceHeader, 0 when there is no sequence header
    size_t sequenceHeader;       // offset of the sequence header bytes
};

constexpr BlockLayout kVideoInfo{sizeof(VIDEOINFOHEADER), offsetof(VIDEOINFOHEADER, bmiHeader),
                                 false, 0, 0};
constexpr BlockLayout kVideoInfo2{sizeof(VIDEOINFOHEADER2), offsetof(VIDEOINFOHEADER2, bmiHeader),
                                  true, 0, 0};
constexpr BlockLayout kMpeg1{
    offsetof(MPEG1VIDEOINFO, bSequenceHeader), offsetof(MPEG1VIDEOINFO, hdr.bmiHeader), false,
    offsetof(MPEG1VIDEOINFO, cbSequenceHeader), offsetof(MPEG1VIDEOINFO, bSequenceHeader)};
constexpr BlockLayout kMpeg2{
    offsetof(MPEG2VIDEOINFO, dwSequenceHeader), offsetof(MPEG2VIDEOINFO, hdr.bmiHeader), true,
    offsetof(MPEG2VIDEOINFO, cbSequenceHeader), offsetof(MPEG2VIDEOINFO, dwSequenceHeader)};

// The layout of a format type, or null for one the model does not know. `geometryOnly` admits the
// VIDEOINFOHEADER2-shaped format type that only GetVideoGeometry recognises.
const BlockLayout* LayoutOf(REFGUID formattype, bool geometryOnly) {
    if (formattype == FORMAT_VideoInfo) return &kVideoInfo;
    if (formattype == FORMAT_VideoInfo2) return &kVideoInfo2;
    if (formattype == FORMAT_MPEGVideo) return &kMpeg1;
    if (formattype == FORMAT_MPEG2Video) return &kMpeg2;
    if (geometryOnly && formattype == FORMAT_VideoInfo2Alternate) return &kVideoInfo2;
    return nullptr;
}

// The block of `pmt` when it holds the fixed part of `layout`.
const BYTE* BlockOf(const AM_MEDIA_TYPE* pmt, const BlockLayout& layout) {
    if (pmt->pbFormat == nullptr || pmt->cbFormat < layout.fixedSize) return nullptr;
    return pmt->pbFormat;
}

template <typename T>
T ReadAt(const BYTE* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof(T));
    return value;
}

// Pel aspect ratios (pixel height / width) of the MPEG-1 sequence header's code, single precision
// as the tables hold them; codes 0 and 15 are forbidden/reserved and taken as square.
constexpr float kMpeg1PelAspect[16] = {1.0f,    1.0f,    0.6735f, 0.7031f, 0.7615f, 0.8055f,
                                       0.8437f, 0.8935f, 0.9157f, 0.9815f, 1.0255f, 1.0695f,
                                       1.0950f, 1.1575f, 1.2015f, 1.0f};

uint64_t Gcd(uint64_t a, uint64_t b) {
    while (b != 0) {
        uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

bool GetBitmapInfoHeader(const AM_MEDIA_TYPE* pmt, BITMAPINFOHEADER* out) {
    if (pmt == nullptr || out == nullptr) return false;
    const BlockLayout* layout = LayoutOf(pmt->formattype, false);
    if (layout == nullptr) return false;
    const BYTE* block = BlockOf(pmt, *layout);
    if (block == nullptr) return false;
    *out = ReadAt<BITMAPINFOHEADER>(block, layout->headerOffset);
    return true;
}

bool HasVideoInfoBlock(const AM_MEDIA_TYPE* pmt) {
    if (pmt == nullptr) return false;
    if (pmt->formattype == FORMAT_VideoInfo) return BlockOf(pmt, kVideoInfo) != nullptr;
    if (pmt->formattype == FORMAT_VideoInfo2) return BlockOf(pmt, kVideoInfo2) != nullptr;
    return false;
}

bool GetVideoGeometry(const AM_MEDIA_TYPE* pmt, VideoGeometry* geometry) {
    if (geometry == nullptr) return false;
    *geometry = {};
    if (pmt == nullptr) return false;
    const BlockLayout* layout = LayoutOf(pmt->formattype, true);
    if (layout == nullptr) return false;
    const BYTE* block = BlockOf(pmt, *layout);
    if (block == nullptr) return false;

    const auto header = ReadAt<BITMAPINFOHEADER>(block, layout->headerOffset);
    // 64-bit throughout, so that products of outside values cannot overflow; the result must fit
    // in int32 at the end.
    int64_t width = header.biWidth;
    int64_t height = std::llabs(static_cast<int64_t>(header.biHeight));
    int64_t aspectX;
    int64_t aspectY;
    if (layout->pictAspect) {
        aspectX = ReadAt<DWORD>(block, offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX));
        aspectY = ReadAt<DWORD>(block, offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY));
    } else {
        // W x H pixels of 1/XPels by 1/YPels metres are (W * YPels) : (H * XPels) wide to high.
        aspectX = static_cast<int64_t>(header.biYPelsPerMeter) * width;
        aspectY = static_cast<int64_t>(header.biXPelsPerMeter) * height;
    }
    if (aspectX == 0 || aspectY == 0) {
        aspectX = width;
        aspectY = height;
    }

    if (layout->sequenceHeaderCount != 0) {
        const DWORD count = ReadAt<DWORD>(block, layout->sequenceHeaderCount);
        if (count > pmt->cbFormat - layout->sequenceHeader) return false;
        const BYTE* seq = block + layout->sequenceHeader;
        if (count >= 8 && seq[0] == 0x00 && seq[1] == 0x00 && seq[2] == 0x01 && seq[3] == 0xB3) {
            width = (seq[4] << 4) | (seq[5] >> 4);
            height = ((seq[5] & 0x0F) << 8) | seq[6];
            const int code = seq[7] >> 4;
            if (pmt->formattype == FORMAT_MPEGVideo) {
                aspectX =
                    static_cast<int64_t>(static_cast<float>(width) / kMpeg1PelAspect[code] + 0.5);
                aspectY = height;
            } else if (code == 2) {
                aspectX = 4, aspectY = 3;
            } else if (code == 3) {
                aspectX = 16, aspectY = 9;
            } else if (code == 4) {
                aspectX = 221, aspectY = 100;
            } else {
                aspectX = width, aspectY = height;
            }
        }
    }

    // Lowest terms; (0, h) becomes (0, 1) and (0, 0) stays. Signs survive for the odd outside
    // value; for positive values this is Euclid on the values themselves.
    const uint64_t divisor =
        Gcd(static_cast<uint64_t>(std::llabs(aspectX)), static_cast<uint64_t>(std::llabs(aspectY)));
    if (divisor > 1) {
        aspectX /= static_cast<int64_t>(divisor);
        aspectY /= static_cast<int64_t>(divisor);
    }

    for (int64_t v : {width, height, aspectX, aspectY}) {
        if (v > kInt32Max || v < -kInt32Max) return false;
    }
    *geometry = {static_cast<int32_t>(width), static_cast<int32_t>(height),
                 static_cast<int32_t>(aspectX), static_cast<int32_t>(aspectY)};
    return true;
}

bool GetVideoGeometry(const AM_MEDIA_TYPE* pmt, int* width, int* height, int* aspectX,
                      int* aspectY) {
    VideoGeometry geometry;
    const bool ok = GetVideoGeometry(pmt, &geometry);
    if (width != nullptr) *width = geometry.width;
    if (height != nullptr) *height = geometry.height;
    if (aspectX != nullptr) *aspectX = geometry.aspectX;
    if (aspectY != nullptr) *aspectY = geometry.aspectY;
    return ok;
}

std::optional<DWORD> ImageSize(int bitCount, int width, int height) {
    if (bitCount < 0 || width < 0 || height < 0) return std::nullopt;
    // bitCount * width fits in 64 bits (below 2^47); the product with the height may not.
    const int64_t rowBits = static_cast<int64_t>(bitCount) * width;
    if (rowBits != 0 && height > kInt32Max / rowBits) return std::nullopt;
    const int64_t bits = rowBits * height;
    return static_cast<DWORD>(bits >> 3);
}

std::optional<DWORD> HeaderImageSize(const BITMAPINFOHEADER& header) {
    if (header.biHeight == std::numeric_limits<int32_t>::min()) return std::nullopt;
    return ImageSize(header.biBitCount, header.biWidth, std::abs(header.biHeight));
}

namespace {

bool FitsInt32(int64_t v) {
    return v <= kInt32Max && v >= -kInt32Max;
}

}  // namespace

bool WriteVideoGeometry(VIDEOINFOHEADER* vih, const VideoGeometry& g) {
    if (vih == nullptr) return false;
    const auto size = ImageSize(vih->bmiHeader.biBitCount, g.width, g.height);
    const int64_t xPels = static_cast<int64_t>(g.width) * g.aspectY;
    const int64_t yPels = static_cast<int64_t>(g.height) * g.aspectX;
    if (!size || !FitsInt32(xPels) || !FitsInt32(yPels)) return false;
    vih->bmiHeader.biXPelsPerMeter = static_cast<LONG>(xPels);
    vih->bmiHeader.biYPelsPerMeter = static_cast<LONG>(yPels);
    vih->bmiHeader.biWidth = g.width;
    vih->bmiHeader.biHeight = g.height;
    vih->bmiHeader.biSizeImage = *size;
    return true;
}

bool WriteVideoGeometry(VIDEOINFOHEADER2* vih2, const VideoGeometry& g) {
    if (vih2 == nullptr) return false;
    const auto size = ImageSize(vih2->bmiHeader.biBitCount, g.width, g.height);
    if (!size) return false;
    vih2->dwPictAspectRatioX = static_cast<DWORD>(g.aspectX);
    vih2->dwPictAspectRatioY = static_cast<DWORD>(g.aspectY);
    vih2->bmiHeader.biWidth = g.width;
    vih2->bmiHeader.biHeight = g.height;
    vih2->bmiHeader.biSizeImage = *size;
    return true;
}

namespace {

template <typename Block>
bool WriteInPlace(AM_MEDIA_TYPE* pmt, const VideoGeometry& g) {
    if (pmt->pbFormat == nullptr || pmt->cbFormat < sizeof(Block)) return false;
    // The block may not be aligned for Block; work on a copy.
    Block block;
    std::memcpy(&block, pmt->pbFormat, sizeof(Block));
    if (!WriteVideoGeometry(&block, g)) return false;
    block.rcSource = {0, 0, g.width, g.height};
    block.rcTarget = {0, 0, g.width, g.height};
    std::memcpy(pmt->pbFormat, &block, sizeof(Block));
    return true;
}

}  // namespace

bool WriteVideoGeometry(AM_MEDIA_TYPE* pmt, const VideoGeometry& g) {
    if (pmt == nullptr) return false;
    if (pmt->formattype == FORMAT_VideoInfo) return WriteInPlace<VIDEOINFOHEADER>(pmt, g);
    if (pmt->formattype == FORMAT_VideoInfo2) return WriteInPlace<VIDEOINFOHEADER2>(pmt, g);
    return false;
}
