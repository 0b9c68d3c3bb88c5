// Feeds arbitrary format blocks to the video format model. The first byte picks the format type,
// the rest is the block, copied into a buffer of exactly its size so that any read past cbFormat
// is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "filter/video_format.h"
#include "platform/dshow/uuids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const GUID* const kFormats[] = {&FORMAT_VideoInfo,           &FORMAT_VideoInfo2,
                                           &FORMAT_MPEGVideo,           &FORMAT_MPEG2Video,
                                           &FORMAT_VideoInfo2Alternate, &FORMAT_None};
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_YUY2;
    mt.formattype = *kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const size_t blockSize = size - 1;
    std::unique_ptr<BYTE[]> block(blockSize ? new BYTE[blockSize] : nullptr);
    if (blockSize) std::memcpy(block.get(), data + 1, blockSize);
    mt.pbFormat = block.get();
    mt.cbFormat = static_cast<ULONG>(blockSize);

    BITMAPINFOHEADER header;
    GetBitmapInfoHeader(&mt, &header);

    VideoGeometry g;
    if (!GetVideoGeometry(&mt, &g)) {
        if (g != VideoGeometry{}) std::abort();  // a refusal leaves every output 0
        return 0;
    }
    // What the model writes, it reads back.
    if (g.width > 0 && g.height > 0 && g.aspectX > 0 && g.aspectY > 0 &&
        (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_VideoInfo2)) {
        if (WriteVideoGeometry(&mt, g)) {
            VideoGeometry back;
            if (!GetVideoGeometry(&mt, &back) || back != g) std::abort();
        }
    }
    return 0;
}
