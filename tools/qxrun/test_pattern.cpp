/*
 * Generates synthetic YUY2 frames from one of four painter functions chosen by name, so a run can
 * go without an input file. Create checks the picture size, looks the name up in kPatterns and
 * keeps that painter with the format and a frame limit. Each ReadInto paints the whole frame from
 * scratch for the frame index m_next, then advances it. The painters keep no state between frames:
 * every pixel depends only on its position and that index, so frame t looks the same whichever
 * frames came before it.
 */
#include "tools/qxrun/test_pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qxrun {
namespace {

struct Yuv {
    uint8_t y, u, v;
};

// Stores one pixel pair in YUY2 byte order; both lumas share one U and one V sample, which is why
// every painter steps x by 2.
void PutPair(uint8_t* p, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v) {
    p[0] = y0;
    p[1] = u;
    p[2] = y1;
    p[3] = v;
}

// 75 % colour bars (BT.601 studio range) scrolling left by 4 pixels a frame.
void PaintBars(uint8_t* out, int w, int h, int64_t t) {
    static constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},
                                     {112, 72, 58},   {84, 184, 198}, {65, 100, 212},
                                     {35, 212, 114},  {16, 128, 128}};
    // The offset wraps at the width: with w = 640 and t = 10, shift is 40, so column 600 takes bar
    // ((600 + 40) % 640) * 8 / 640 = 0.
    const int64_t shift = (4 * t) % w;
    for (int row = 0; row < h; ++row) {
        uint8_t* p = out + size_t(row) * w * 2;
        for (int x = 0; x < w; x += 2) {
            const Yuv& c = kBars[((x + shift) % w) * 8 / w];
            PutPair(p + 2 * x, c.y, c.y, c.u, c.v);
        }
    }
}

// A luma ramp across, chroma ramps down, all sliding with time.
void PaintGradient(uint8_t* out, int w, int h, int64_t t) {
    for (int row = 0; row < h; ++row) {
        uint8_t* p = out + size_t(row) * w * 2;
        // The remainder is 0..224, so chroma stays within 16..240. The row term spans the picture
        // from top to bottom, and U and V slide at different rates (2 and 3 a frame), so their mix
        // keeps changing.
        const uint8_t u = uint8_t(16 + (row * 224 / h + 2 * t) % 225);
        const uint8_t v = uint8_t(240 - (row * 224 / h + 3 * t) % 225);
        for (int x = 0; x < w; x += 2) {
            // Each pixel of the pair gets its own ramp value, and luma stays within 16..235; with
            // w = 640 and t = 0, the right edge gets y1 = 16 + 639 * 219 / 640 = 234.
            const uint8_t y0 = uint8_t(16 + (x * 219 / w + t) % 220);
            const uint8_t y1 = uint8_t(16 + ((x + 1) * 219 / w + t) % 220);
            PutPair(p + 2 * x, y0, y1, u, v);
        }
    }
}

// 32-pixel squares, black and white, moving down and to the right.
void PaintChecker(uint8_t* out, int w, int h, int64_t t) {
    for (int row = 0; row < h; ++row) {
        uint8_t* p = out + size_t(row) * w * 2;
        // The pattern flips every 32 rows and every 32 columns; the t here shifts it by one row a
        // frame, and the 2 * t below shifts it by two columns a frame.
        const int64_t ry = (row + t) / 32;
        for (int x = 0; x < w; x += 2) {
            const uint8_t y0 = ((x + 2 * t) / 32 + ry) % 2 ? 235 : 16;
            const uint8_t y1 = ((x + 1 + 2 * t) / 32 + ry) % 2 ? 235 : 16;
            PutPair(p + 2 * x, y0, y1, 128, 128);
        }
    }
}

// A circular zone plate whose rings move outward.
void PaintZonePlate(uint8_t* out, int w, int h, int64_t t) {
    // Phase rises with the squared distance from the centre, scaled by the larger side.
    // Subtracting a phase that grows by 0.3 radians a frame moves each ring of constant phase to a
    // larger radius.
    const double k = std::numbers::pi / std::max(w, h);
    const double phase = 0.3 * double(t);
    auto luma = [&](int x, int row) {
        const double dx = x - w / 2.0, dy = row - h / 2.0;
        // Luma is 126 ± 109, so after rounding it stays within 17..235.
        return uint8_t(std::lround(126.0 + 109.0 * std::cos(k * (dx * dx + dy * dy) - phase)));
    };
    for (int row = 0; row < h; ++row) {
        uint8_t* p = out + size_t(row) * w * 2;
        for (int x = 0; x < w; x += 2) PutPair(p + 2 * x, luma(x, row), luma(x + 1, row), 128, 128);
    }
}

struct NamedPattern {
    const char* name;
    void (*paint)(uint8_t*, int, int, int64_t);
};
// Names() reports the patterns in this order, and Create's error lists them in the same order.
constexpr NamedPattern kPatterns[] = {{"bars", PaintBars},
                                      {"gradient", PaintGradient},
                                      {"checker", PaintChecker},
                                      {"zoneplate", PaintZonePlate}};

}  // namespace

const std::vector<std::string>& TestPattern::Names() {
    // Built from kPatterns on first use, then returned by reference on every later call.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& p : kPatterns) n.push_back(p.name);
        return n;
    }();
    return names;
}

std::unique_ptr<TestPattern> TestPattern::Create(const std::string& name, const VideoFormat& format,
                                                 int64_t frames, std::string* error) {
    // The size is checked before the name, so a bad size is reported even when the pattern name is
    // also unknown.
    const std::string bad = CheckYuy2Size(format.width, format.height);
    if (!bad.empty()) {
        *error = "pattern " + name + ": " + bad;
        return nullptr;
    }
    for (const auto& p : kPatterns) {
        if (name == p.name) {
            return std::unique_ptr<TestPattern>(new TestPattern(p.paint, format, frames));
        }
    }
    std::string known;
    // Joins the names with commas, giving "bars, gradient, checker, zoneplate".
    for (const auto& n : Names()) known += (known.empty() ? "" : ", ") + n;
    *error = "unknown pattern \"" + name + "\" (known: " + known + ")";
    return nullptr;
}

TestPattern::TestPattern(Painter painter, const VideoFormat& format, int64_t frames)
    : m_painter(painter), m_format(format), m_frames(frames) {}

ReadResult TestPattern::ReadInto(uint8_t* yuy2) {
    // A negative limit never ends the stream, and frames = 0 returns kEnd on the first call.
    // m_next is also the time t passed to the painter.
    if (m_frames >= 0 && m_next >= m_frames) return ReadResult::kEnd;
    m_painter(yuy2, m_format.width, m_format.height, m_next);
    ++m_next;
    return ReadResult::kFrame;
}

}  // namespace qxrun
