// Builds media types with format blocks for the tests: each TestType owns its block, so a test can
// shorten it, damage it or point into it.
#pragma once

#include <cstring>
#include <vector>

#include "filter/video_format.h"
#include "platform/dshow/uuids.h"

struct TestType {
    AM_MEDIA_TYPE mt{};
    std::vector<BYTE> block;

    TestType() = default;
    // A copy points into its own block; a null pbFormat and the cbFormat stay as they were.
    TestType(const TestType& other) : mt(other.mt), block(other.block) {
        if (mt.pbFormat != nullptr) mt.pbFormat = block.data();
    }
    TestType& operator=(const TestType& other) {
        if (this != &other) {
            mt = other.mt;
            block = other.block;
            if (mt.pbFormat != nullptr) mt.pbFormat = block.data();
        }
        return *this;
    }

    // Points the media type at the block again after it was resized or copied.
    void Fix() {
        mt.pbFormat = block.empty() ? nullptr : block.data();
        mt.cbFormat = static_cast<ULONG>(block.size());
    }
    void Resize(size_t size) {
        block.resize(size);
        Fix();
    }
    template <typename T>
    T* As(size_t offset = 0) {
        return reinterpret_cast<T*>(block.data() + offset);
    }
    BITMAPINFOHEADER& Header() {
        const size_t offset =
            (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo) ? 48 : 72;
        return *As<BITMAPINFOHEADER>(offset);
    }
    AM_MEDIA_TYPE* get() { return &mt; }
};

inline BITMAPINFOHEADER MakeHeader(LONG width, LONG height, WORD bitCount = 16,
                                   DWORD compression = kFourCcYuy2) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    const long long rows = height < 0 ? -static_cast<long long>(height) : height;
    h.biSizeImage = static_cast<DWORD>(bitCount * static_cast<long long>(width) * rows / 8);
    return h;
}

inline TestType MakeVideoInfo(LONG width, LONG height, LONG xPels = 0, LONG yPels = 0,
                              REFGUID subtype = MEDIASUBTYPE_YUY2, WORD bitCount = 16) {
    TestType t;
    t.mt.majortype = MEDIATYPE_Video;
    t.mt.subtype = subtype;
    t.mt.bFixedSizeSamples = TRUE;
    t.mt.formattype = FORMAT_VideoInfo;
    t.Resize(sizeof(VIDEOINFOHEADER));
    auto* vih = t.As<VIDEOINFOHEADER>();
    vih->bmiHeader =
        MakeHeader(width, height, bitCount, subtype == MEDIASUBTYPE_YUY2 ? kFourCcYuy2 : BI_RGB);
    vih->bmiHeader.biXPelsPerMeter = xPels;
    vih->bmiHeader.biYPelsPerMeter = yPels;
    vih->AvgTimePerFrame = 400000;
    t.mt.lSampleSize = vih->bmiHeader.biSizeImage;
    return t;
}

inline TestType MakeVideoInfo2(LONG width, LONG height, DWORD aspectX = 0, DWORD aspectY = 0,
                               REFGUID formattype = FORMAT_VideoInfo2) {
    TestType t;
    t.mt.majortype = MEDIATYPE_Video;
    t.mt.subtype = MEDIASUBTYPE_YUY2;
    t.mt.bFixedSizeSamples = TRUE;
    t.mt.formattype = formattype;
    t.Resize(sizeof(VIDEOINFOHEADER2));
    auto* vih2 = t.As<VIDEOINFOHEADER2>();
    vih2->bmiHeader = MakeHeader(width, height);
    vih2->dwPictAspectRatioX = aspectX;
    vih2->dwPictAspectRatioY = aspectY;
    vih2->AvgTimePerFrame = 400000;
    t.mt.lSampleSize = vih2->bmiHeader.biSizeImage;
    return t;
}

// An MPEG sequence header start: start code, 12-bit sizes, aspect code, frame-rate code 3.
inline std::vector<BYTE> SequenceHeader(int width, int height, int aspectCode) {
    return {0x00,
            0x00,
            0x01,
            0xB3,
            static_cast<BYTE>(width >> 4),
            static_cast<BYTE>(((width & 0x0F) << 4) | (height >> 8)),
            static_cast<BYTE>(height & 0xFF),
            static_cast<BYTE>((aspectCode << 4) | 3)};
}

// An MPEG-1 (mpeg2 = false) or MPEG-2 block whose VIDEOINFOHEADER(2) part says 720x576 (with the
// given picture aspect for MPEG-2), followed by `sequence`.
inline TestType MakeMpeg(bool mpeg2, const std::vector<BYTE>& sequence) {
    TestType t;
    t.mt.majortype = MEDIATYPE_Video;
    t.mt.formattype = mpeg2 ? FORMAT_MPEG2Video : FORMAT_MPEGVideo;
    const size_t fixed = mpeg2 ? offsetof(MPEG2VIDEOINFO, dwSequenceHeader)
                               : offsetof(MPEG1VIDEOINFO, bSequenceHeader);
    t.Resize(fixed + sequence.size());
    if (mpeg2) {
        auto* vih2 = t.As<VIDEOINFOHEADER2>();
        vih2->bmiHeader = MakeHeader(720, 576);
        vih2->dwPictAspectRatioX = 4;
        vih2->dwPictAspectRatioY = 3;
    } else {
        t.As<VIDEOINFOHEADER>()->bmiHeader = MakeHeader(720, 576);
    }
    const DWORD count = static_cast<DWORD>(sequence.size());
    std::memcpy(t.block.data() + fixed - (mpeg2 ? 16 : 4), &count, sizeof(count));
    if (!sequence.empty()) std::memcpy(t.block.data() + fixed, sequence.data(), sequence.size());
    return t;
}
