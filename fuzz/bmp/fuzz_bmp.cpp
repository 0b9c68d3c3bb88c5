// Feeds arbitrary bytes to the BMP decoder: it must refuse or decode, never read or write out of
// bounds, and a decoded image must have the size it reports, within the cap.
#include <cstdint>

#include "platform/gdi/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BmpImage image;
    if (DecodeBmp(std::span<const uint8_t>(data, size), &image) != BmpStatus::kOk) {
        if (!image.pixels.empty()) __builtin_trap();
        return 0;
    }
    const uint64_t bytes = uint64_t(image.width) * uint64_t(image.height) * 4;
    if (image.width <= 0 || image.height <= 0 || bytes > kMaxBmpDecodedBytes ||
        image.pixels.size() != bytes) {
        __builtin_trap();
    }
    return 0;
}
