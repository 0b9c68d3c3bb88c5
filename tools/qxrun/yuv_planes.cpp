/*
 * Converts frames between Y4M's planar layouts and packed YUY2 with libyuv, one band of rows at a
 * time. ToYuy2 and FromYuy2 first make sure the 4:4:4 scratch planes exist, then InBands runs the
 * row converter over the whole picture, or over two bands at once through m_worker. Each row
 * converter finds the planes from the full picture size and needs only its band's first row, which
 * the split keeps a multiple of 4. m_scratch is shared by both directions: two 4:2:2 chroma planes
 * for 4:4:4, and one neutral chroma row that ToYuy2 uses for mono.
 */
#include "tools/qxrun/yuv_planes.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace qxrun {
namespace {

// Width and height of one chroma plane.
std::pair<size_t, size_t> ChromaSize(Chroma chroma, int width, int height) {
    // 4:2:0 rounds the chroma height up, so a 5-row picture has 3 chroma rows. Halving the width
    // assumes an even width. Mono has no chroma planes, so it falls through to {0, 0}.
    switch (chroma) {
        case Chroma::k420:
            return {size_t(width) / 2, (size_t(height) + 1) / 2};
        case Chroma::k422:
            return {size_t(width) / 2, size_t(height)};
        case Chroma::k444:
            return {size_t(width), size_t(height)};
        case Chroma::kMono:
            break;
    }
    return {0, 0};
}

}  // namespace

size_t PlanarFrameBytes(Chroma chroma, int width, int height) {
    const auto [cw, ch] = ChromaSize(chroma, width, height);
    // For example, 4:2:0 at 1920x1080 gives 2073600 luma bytes plus 2 * 960 * 540 = 1036800 chroma
    // bytes, 3110400 in all. Mono is the luma alone.
    return size_t(width) * size_t(height) + 2 * cw * ch;
}

// A height that is a multiple of 4 gives each field an even number of rows, so each field has
// whole 4:2:0 chroma rows. For example, 480 rows give two fields of 240 rows with 120 chroma rows
// each. Any other interlace value, or a height such as 482, uses frame chroma.
bool FieldChroma(const VideoFormat& f) {
    return f.chroma == Chroma::k420 && (f.interlace == 't' || f.interlace == 'b') &&
           f.height % 4 == 0;
}

// A height of at least 8 keeps the top band from being empty (a height of 7 would split at row 0).
// At 640x360 the pixel count equals kBandedPixels, so bands == 0 already converts in two bands.
PlanarConverter::PlanarConverter(const VideoFormat& format, int bands)
    : m_width(format.width),
      m_height(format.height),
      m_chroma(format.chroma),
      m_fields(FieldChroma(format)),
      m_banded(m_height >= 8 && (bands == 2 || (bands == 0 && size_t(m_width) * size_t(m_height) >=
                                                                  kBandedPixels))) {
    // One row of w/2 neutral bytes serves as both U and V, read with stride 0.
    if (m_chroma == Chroma::kMono) m_scratch.assign(size_t(m_width) / 2, 128);
    if (m_banded) m_worker = std::make_unique<BandWorker>();
}

void PlanarConverter::PrepareScratch() {
    // 4:4:4's 4:2:2 chroma planes are a picture's worth: taken with the first frame, not when
    // the format is known, so a header over no data costs none.
    if (m_chroma == Chroma::k444 && m_scratch.empty())
        m_scratch.resize(size_t(m_width) * size_t(m_height));
}

void PlanarConverter::InBands(const std::function<void(int, int)>& rows) {
    // One band: the whole picture is converted on the calling thread.
    if (!m_banded) return rows(0, m_height);
    // The split is a multiple of 4: a chroma row of 4:2:0, and of each field, starts there.
    const int split = m_height / 2 / 4 * 4;
    m_worker->Run([&] { rows(0, split); }, [&] { rows(split, m_height); });
}

void PlanarConverter::ToYuy2(const uint8_t* planes, uint8_t* yuy2) {
    PrepareScratch();
    InBands([&](int first, int last) { ToYuy2Rows(planes, yuy2, first, last); });
}

void PlanarConverter::FromYuy2(const uint8_t* yuy2, uint8_t* planes) {
    PrepareScratch();
    InBands([&](int first, int last) { FromYuy2Rows(yuy2, planes, first, last); });
}

// U and V start at the offsets of the full picture. The band's offset into them is added in each
// layout's own case, because the chroma row that picture row `first` maps to differs by layout.
void PlanarConverter::ToYuy2Rows(const uint8_t* planes, uint8_t* yuy2, int first, int last) {
    const int w = m_width, cw = w / 2, rows = last - first;
    const size_t luma = size_t(w) * size_t(m_height);
    const auto [chromaWidth, chromaHeight] = ChromaSize(m_chroma, w, m_height);
    const uint8_t* y = planes + size_t(first) * w;
    const uint8_t* u = planes + luma;
    const uint8_t* v = u + chromaWidth * chromaHeight;
    uint8_t* out = yuy2 + size_t(first) * 2 * w;
    switch (m_chroma) {
        case Chroma::k422:
            // In 4:2:2 each picture row has its own chroma row, so the band starts at chroma row
            // `first`.
            libyuv::I422ToYUY2(y, w, u + size_t(first) * cw, cw, v + size_t(first) * cw, cw, out,
                               2 * w, w, rows);
            break;
        case Chroma::k420:
            if (m_fields) {
                // Each field is a 4:2:0 picture of every other row of both planes; the band's
                // rows of a field start at field row first / 2, chroma row first / 4.
                const size_t chromaRow = size_t(first) / 4 * 2;
                for (int field = 0; field < 2; ++field) {
                    libyuv::I420ToYUY2(y + size_t(field) * w, 2 * w,
                                       u + (chromaRow + size_t(field)) * cw, 2 * cw,
                                       v + (chromaRow + size_t(field)) * cw, 2 * cw,
                                       out + size_t(field) * 2 * w, 4 * w, w, rows / 2);
                }
            } else {
                // `first` is even here, so this is exact. For example, row 540 maps to chroma row
                // 270.
                const size_t chromaRow = size_t(first) / 2;
                libyuv::I420ToYUY2(y, w, u + chromaRow * cw, cw, v + chromaRow * cw, cw, out, 2 * w,
                                   w, rows);
            }
            break;
        case Chroma::k444: {
            // The U scratch plane takes cw * height bytes and V follows it. Each band writes only
            // its own rows, so two bands never touch the same bytes.
            uint8_t* u422 = m_scratch.data() + size_t(first) * cw;
            uint8_t* v422 = m_scratch.data() + size_t(cw) * size_t(m_height) + size_t(first) * cw;
            // The box filter halves each 4:4:4 chroma row to 4:2:2 width.
            libyuv::ScalePlane(u + size_t(first) * w, w, w, rows, u422, cw, cw, rows,
                               libyuv::kFilterBox);
            libyuv::ScalePlane(v + size_t(first) * w, w, w, rows, v422, cw, cw, rows,
                               libyuv::kFilterBox);
            libyuv::I422ToYUY2(y, w, u422, cw, v422, cw, out, 2 * w, w, rows);
            break;
        }
        case Chroma::kMono:
            // Stride 0: every row reads the one neutral chroma row.
            libyuv::I422ToYUY2(y, w, m_scratch.data(), 0, m_scratch.data(), 0, out, 2 * w, w, rows);
            break;
    }
}

void PlanarConverter::FromYuy2Rows(const uint8_t* yuy2, uint8_t* planes, int first, int last) {
    const int w = m_width, cw = w / 2, rows = last - first;
    const size_t luma = size_t(w) * size_t(m_height);
    const auto [chromaWidth, chromaHeight] = ChromaSize(m_chroma, w, m_height);
    uint8_t* y = planes + size_t(first) * w;
    uint8_t* u = planes + luma;
    uint8_t* v = u + chromaWidth * chromaHeight;
    const uint8_t* in = yuy2 + size_t(first) * 2 * w;
    switch (m_chroma) {
        case Chroma::k422:
            libyuv::YUY2ToI422(in, 2 * w, y, w, u + size_t(first) * cw, cw, v + size_t(first) * cw,
                               cw, w, rows);
            break;
        case Chroma::k420:
            if (m_fields) {
                // This uses the same mapping as ToYuy2. YUY2ToI420 averages two YUY2 rows of one
                // field, for example rows 4k and 4k + 2, into one chroma row.
                const size_t chromaRow = size_t(first) / 4 * 2;
                for (int field = 0; field < 2; ++field) {
                    libyuv::YUY2ToI420(in + size_t(field) * 2 * w, 4 * w, y + size_t(field) * w,
                                       2 * w, u + (chromaRow + size_t(field)) * cw, 2 * cw,
                                       v + (chromaRow + size_t(field)) * cw, 2 * cw, w, rows / 2);
                }
            } else {
                const size_t chromaRow = size_t(first) / 2;
                libyuv::YUY2ToI420(in, 2 * w, y, w, u + chromaRow * cw, cw, v + chromaRow * cw, cw,
                                   w, rows);
            }
            break;
        case Chroma::k444: {
            uint8_t* u422 = m_scratch.data() + size_t(first) * cw;
            uint8_t* v422 = m_scratch.data() + size_t(cw) * size_t(m_height) + size_t(first) * cw;
            // 4:4:4 output first splits into 4:2:2 scratch planes, then scales them bilinearly
            // back to full width.
            libyuv::YUY2ToI422(in, 2 * w, y, w, u422, cw, v422, cw, w, rows);
            libyuv::ScalePlane(u422, cw, cw, rows, u + size_t(first) * w, w, w, rows,
                               libyuv::kFilterBilinear);
            libyuv::ScalePlane(v422, cw, cw, rows, v + size_t(first) * w, w, w, rows,
                               libyuv::kFilterBilinear);
            break;
        }
        case Chroma::kMono:
            // Mono keeps only the luma. The YUY2 chroma is dropped, and the planes have no chroma
            // part to fill.
            libyuv::YUY2ToY(in, 2 * w, y, w, w, rows);
            break;
    }
}

}  // namespace qxrun
