/*
 * Computes the bytes a bitmap header's picture occupies, and checks that a received sample's
 * actual data length reaches that count.
 */
#include "filter/sample_picture.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

std::optional<LONG> PictureBytes(const BITMAPINFOHEADER& header) {
    if (header.biWidth < 0) return std::nullopt;
    // Worked in 64 bits so the product cannot overflow; for example, 96 pixels at 16 bits give 192
    // bytes a row.
    const int64_t rowBytes = static_cast<int64_t>(header.biWidth) * header.biBitCount / 8;
    const int64_t bytes = rowBytes * std::llabs(static_cast<int64_t>(header.biHeight));
    if (bytes > std::numeric_limits<LONG>::max()) return std::nullopt;
    return static_cast<LONG>(bytes);
}

bool SampleHoldsPicture(IMediaSample* sample, const BITMAPINFOHEADER& header) {
    if (sample == nullptr) return false;
    const auto bytes = PictureBytes(header);
    return bytes && sample->GetActualDataLength() >= *bytes;
}
