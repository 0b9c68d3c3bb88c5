// Feeds arbitrary bytes to the raw YUY2 reader as a stream of frames of a size the first four
// bytes choose: it must read whole frames and then end (a short last frame is an error, never a
// frame), never crash.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/qxrun/raw_yuy2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    qxrun::VideoFormat format;
    // Sizes up to 1021 x 1021, odd, zero and negative ones included (a larger size only makes
    // each frame buffer larger).
    format.width = int(data[0] | (data[1] & 0x03) << 8) - 2;
    format.height = int(data[2] | (data[3] & 0x03) << 8) - 2;
    data += 4, size -= 4;
    FILE* file = fmemopen(size > 0 ? const_cast<uint8_t*>(data) : nullptr, size, "rb");
    if (file == nullptr) return 0;
    std::string error;
    auto reader = qxrun::RawYuy2Reader::Open(
        std::make_unique<qxrun::InputStream>(file, "fuzz", true), format, &error);
    if (!reader) {
        if (error.empty()) __builtin_trap();  // a refusal says why
        return 0;
    }
    const size_t frameBytes = size_t(format.width) * size_t(format.height) * 2;
    qxrun::Frame frame;
    size_t frames = 0;
    qxrun::ReadResult result;
    while ((result = reader->Read(&frame)) == qxrun::ReadResult::kFrame) {
        if (frame.size() != frameBytes) __builtin_trap();
        ++frames;
    }
    if (frames * frameBytes > size) __builtin_trap();  // more frames than the bytes hold
    if (result == qxrun::ReadResult::kError && reader->Error().empty()) __builtin_trap();
    return 0;
}
