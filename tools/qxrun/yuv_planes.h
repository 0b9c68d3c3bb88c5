// Conversions between the planar 8-bit layouts of Y4M (the Y plane, then U and V planes of the
// layout's chroma size) and packed YUY2, done by libyuv.
//
// 4:2:0 becomes 4:2:2 by repeating each chroma row for the two picture rows it covers, and goes
// back by averaging the two rows, so a 4:2:0 picture that passes through unchanged comes out bit
// for bit as it came in. Interlaced 4:2:0 pictures (top or bottom field first, a height that is a
// multiple of 4) keep their fields apart: chroma row 2k covers picture rows 4k and 4k + 2, chroma
// row 2k + 1 rows 4k + 1 and 4k + 3. 4:4:4 loses half its horizontal chroma resolution on the
// way in (4:2:2 is what the filter draws on); mono gets neutral chroma (128).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/qxrun/video_format.h"

namespace qxrun {

// Bytes of one planar frame of `chroma` (width even, height at least 1).
size_t PlanarFrameBytes(Chroma chroma, int width, int height);

// True when 4:2:0 chroma of this picture is sited per field.
bool FieldChroma(const VideoFormat& format);

class PlanarConverter {
  public:
    // `format` gives the size, the layout and the interlacing.
    explicit PlanarConverter(const VideoFormat& format);
    // planes: PlanarFrameBytes(...) bytes; yuy2: width * height * 2 bytes.
    void ToYuy2(const uint8_t* planes, uint8_t* yuy2);
    void FromYuy2(const uint8_t* yuy2, uint8_t* planes);

  private:
    int m_width, m_height;
    Chroma m_chroma;
    bool m_fields;
    std::vector<uint8_t> m_scratch;  // 4:2:2 chroma planes for 4:4:4, a neutral row for mono
};

}  // namespace qxrun
