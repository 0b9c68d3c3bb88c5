// Writes small uncompressed 24-bit BMP files for the image-slot tests and benchmarks.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bmpwriter {

// A bottom-up 24-bit file of width x height whose pixel (x, y), y from the top, is colour(x, y)
// as 0x00RRGGBB.
inline bool Write24(const std::string& path, int32_t width, int32_t height,
                    const std::function<uint32_t(int32_t, int32_t)>& colour) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t offset = 54;
    std::vector<uint8_t> b(offset + size_t(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1, b[28] = 24;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = &b[offset + size_t(height - 1 - y) * stride];
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

}  // namespace bmpwriter
