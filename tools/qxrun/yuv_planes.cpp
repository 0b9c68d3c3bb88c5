#include "tools/qxrun/yuv_planes.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace qxrun {
namespace {

// Width and height of one chroma plane.
std::pair<size_t, size_t> ChromaSize(Chroma chroma, int width, int height) {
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
    return size_t(width) * size_t(height) + 2 * cw * ch;
}

bool FieldChroma(const VideoFormat& f) {
    return f.chroma == Chroma::k420 && (f.interlace == 't' || f.interlace == 'b') &&
           f.height % 4 == 0;
}

PlanarConverter::PlanarConverter(const VideoFormat& format)
    : m_width(format.width),
      m_height(format.height),
      m_chroma(format.chroma),
      m_fields(FieldChroma(format)) {
    if (m_chroma == Chroma::k444) m_scratch.resize(size_t(m_width) * size_t(m_height));
    if (m_chroma == Chroma::kMono) m_scratch.assign(size_t(m_width) / 2, 128);
}

void PlanarConverter::ToYuy2(const uint8_t* planes, uint8_t* yuy2) {
    const int w = m_width, h = m_height, cw = w / 2;
    const uint8_t* y = planes;
    const size_t luma = size_t(w) * size_t(h);
    const auto [chromaWidth, chromaHeight] = ChromaSize(m_chroma, w, h);
    const uint8_t* u = planes + luma;
    const uint8_t* v = u + chromaWidth * chromaHeight;
    switch (m_chroma) {
        case Chroma::k422:
            libyuv::I422ToYUY2(y, w, u, cw, v, cw, yuy2, 2 * w, w, h);
            break;
        case Chroma::k420:
            if (m_fields) {
                // Each field is a 4:2:0 picture of every other row of both planes.
                for (int field = 0; field < 2; ++field) {
                    libyuv::I420ToYUY2(y + size_t(field) * w, 2 * w, u + size_t(field) * cw, 2 * cw,
                                       v + size_t(field) * cw, 2 * cw, yuy2 + size_t(field) * 2 * w,
                                       4 * w, w, h / 2);
                }
            } else {
                libyuv::I420ToYUY2(y, w, u, cw, v, cw, yuy2, 2 * w, w, h);
            }
            break;
        case Chroma::k444: {
            uint8_t* u422 = m_scratch.data();
            uint8_t* v422 = u422 + size_t(cw) * size_t(h);
            libyuv::ScalePlane(u, w, w, h, u422, cw, cw, h, libyuv::kFilterBox);
            libyuv::ScalePlane(v, w, w, h, v422, cw, cw, h, libyuv::kFilterBox);
            libyuv::I422ToYUY2(y, w, u422, cw, v422, cw, yuy2, 2 * w, w, h);
            break;
        }
        case Chroma::kMono:
            // Stride 0: every row reads the one neutral chroma row.
            libyuv::I422ToYUY2(y, w, m_scratch.data(), 0, m_scratch.data(), 0, yuy2, 2 * w, w, h);
            break;
    }
}

void PlanarConverter::FromYuy2(const uint8_t* yuy2, uint8_t* planes) {
    const int w = m_width, h = m_height, cw = w / 2;
    uint8_t* y = planes;
    const size_t luma = size_t(w) * size_t(h);
    const auto [chromaWidth, chromaHeight] = ChromaSize(m_chroma, w, h);
    uint8_t* u = planes + luma;
    uint8_t* v = u + chromaWidth * chromaHeight;
    switch (m_chroma) {
        case Chroma::k422:
            libyuv::YUY2ToI422(yuy2, 2 * w, y, w, u, cw, v, cw, w, h);
            break;
        case Chroma::k420:
            if (m_fields) {
                for (int field = 0; field < 2; ++field) {
                    libyuv::YUY2ToI420(yuy2 + size_t(field) * 2 * w, 4 * w, y + size_t(field) * w,
                                       2 * w, u + size_t(field) * cw, 2 * cw,
                                       v + size_t(field) * cw, 2 * cw, w, h / 2);
                }
            } else {
                libyuv::YUY2ToI420(yuy2, 2 * w, y, w, u, cw, v, cw, w, h);
            }
            break;
        case Chroma::k444: {
            uint8_t* u422 = m_scratch.data();
            uint8_t* v422 = u422 + size_t(cw) * size_t(h);
            libyuv::YUY2ToI422(yuy2, 2 * w, y, w, u422, cw, v422, cw, w, h);
            libyuv::ScalePlane(u422, cw, cw, h, u, w, w, h, libyuv::kFilterBilinear);
            libyuv::ScalePlane(v422, cw, cw, h, v, w, w, h, libyuv::kFilterBilinear);
            break;
        }
        case Chroma::kMono:
            libyuv::YUY2ToY(yuy2, 2 * w, y, w, w, h);
            break;
    }
}

}  // namespace qxrun
