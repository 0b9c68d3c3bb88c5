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
#include <functional>
#include <memory>
#include <vector>

#include "tools/qxrun/band_worker.h"
#include "tools/qxrun/video_format.h"

namespace qxrun {

// Bytes of one planar frame of `chroma` (width even, height at least 1).
size_t PlanarFrameBytes(Chroma chroma, int width, int height);

// True when 4:2:0 chroma of this picture is sited per field.
bool FieldChroma(const VideoFormat& format);

// Pictures of at least this many pixels are converted in two bands at once, the top one on a
// thread of the converter's own: the conversion is the largest cost of qxrun's reader and of its
// output side.
inline constexpr size_t kBandedPixels = 640 * 360;

class PlanarConverter {
  public:
    // `format` gives the size, the layout and the interlacing. `bands`: 2 converts two row bands
    // at once (always, whatever the size), 1 never; 0 chooses by kBandedPixels.
    explicit PlanarConverter(const VideoFormat& format, int bands = 0);
    // planes: PlanarFrameBytes(...) bytes; yuy2: width * height * 2 bytes. The same bytes come
    // out however many bands convert them.
    void ToYuy2(const uint8_t* planes, uint8_t* yuy2);
    void FromYuy2(const uint8_t* yuy2, uint8_t* planes);

  private:
    // Rows [first, last) of the picture; `first` is a multiple of 4, so a band starts on a chroma
    // row of every layout and field.
    void ToYuy2Rows(const uint8_t* planes, uint8_t* yuy2, int first, int last);
    void FromYuy2Rows(const uint8_t* yuy2, uint8_t* planes, int first, int last);
    // Runs `rows` over the whole picture, in one band or two.
    void InBands(const std::function<void(int, int)>& rows);
    void PrepareScratch();

    int m_width, m_height;
    Chroma m_chroma;
    bool m_fields;
    bool m_banded;
    // 4:2:2 chroma planes for 4:4:4 (from the first frame on), a neutral row for mono.
    std::vector<uint8_t> m_scratch;
    std::unique_ptr<BandWorker> m_worker;
};

}  // namespace qxrun
