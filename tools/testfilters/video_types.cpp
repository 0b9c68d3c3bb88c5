/*
 * Builds YUY2 video media types and reads their bitmap header back. MakeYuy2Type fills either a
 * VIDEOINFOHEADER or a VIDEOINFOHEADER2 block. VideoBitmapHeader locates the header inside either
 * block after checking the format type and length, and SampleBytesFor and IsYuy2Video both rely on
 * it.
 */
#include "tools/testfilters/video_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/dshow/uuids.h"

CMediaType MakeYuy2Type(LONG width, LONG height, bool videoInfo2, REFERENCE_TIME avgTimePerFrame) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    BITMAPINFOHEADER* header = nullptr;
    if (videoInfo2) {
        mt.SetFormatType(&FORMAT_VideoInfo2);
        auto* vih2 =
            reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        vih2->AvgTimePerFrame = avgTimePerFrame;
        vih2->dwPictAspectRatioX = static_cast<DWORD>(width);
        // Uses |height| because a negative height marks a top-down image.
        vih2->dwPictAspectRatioY = static_cast<DWORD>(std::abs(height));
        header = &vih2->bmiHeader;
    } else {
        mt.SetFormatType(&FORMAT_VideoInfo);
        auto* vih =
            reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        vih->AvgTimePerFrame = avgTimePerFrame;
        header = &vih->bmiHeader;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 16;
    // The compression field is the subtype's FOURCC, which is stored in the GUID's first field.
    header->biCompression = MEDIASUBTYPE_YUY2.Data1;
    // At two bytes per pixel, 640 by -480 gives 2*640*480 = 614400.
    header->biSizeImage = static_cast<DWORD>(2 * width * std::abs(height));
    mt.SetSampleSize(header->biSizeImage);
    return mt;
}

const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat) return nullptr;
    size_t offset = 0;
    if (mt.formattype == FORMAT_VideoInfo)
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    else if (mt.formattype == FORMAT_VideoInfo2)
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    else
        return nullptr;
    // Rejects a block too short for the header, so the cast below stays inside cbFormat.
    if (mt.cbFormat < offset + sizeof(BITMAPINFOHEADER)) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(mt.pbFormat + offset);
}

LONG SampleBytesFor(const AM_MEDIA_TYPE& mt) {
    if (const BITMAPINFOHEADER* header = VideoBitmapHeader(mt)) {
        if (header->biSizeImage) return static_cast<LONG>(header->biSizeImage);
        // Computed from the dimensions when biSizeImage is 0: 320x240 at 16 bits gives
        // 320*240*16/8 = 153600. 64-bit math avoids overflow, and results outside 1..INT32_MAX
        // fall through.
        const int64_t bytes =
            int64_t{header->biWidth} * std::abs(int64_t{header->biHeight}) * header->biBitCount / 8;
        if (bytes > 0 && bytes <= INT32_MAX) return static_cast<LONG>(bytes);
    }
    // Without a usable header, fixed-size types give lSampleSize and variable-size ones give 0.
    return mt.bFixedSizeSamples ? static_cast<LONG>(mt.lSampleSize) : 0;
}

bool IsYuy2Video(const AM_MEDIA_TYPE& mt) {
    return mt.majortype == MEDIATYPE_Video && mt.subtype == MEDIASUBTYPE_YUY2 &&
           VideoBitmapHeader(mt) != nullptr;
}
