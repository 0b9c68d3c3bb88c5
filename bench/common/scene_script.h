// The compositing benchmark's scene written in the control language, for the benchmarks that
// drive the filter through control lines (the GStreamer element, live control): two logos, the
// caption, a moving ticker and a sparse drawing, so every host is measured on the same frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/bmp/bmp_writer.h"

namespace bench_scene {

// Writes a 24-bit logo to `path`: a gradient disc on a magenta (transparent) field.
inline std::string WriteLogo(const std::string& path, int width, int height) {
    bmpwriter::Write24(path, width, height, [=](int32_t x, int32_t top) -> uint32_t {
        const int y = height - 1 - top;
        const double dx = (x - width / 2.0) / (width / 2.0),
                     dy = (y - height / 2.0) / (height / 2.0);
        if (dx * dx + dy * dy > 1.0) return 0x00FF00FF;
        return 0x800000u | uint32_t(y * 255 / height) << 8 | uint32_t(x * 255 / width);
    });
    return path;
}

// The scene's lines; `pathPrefix` names where its two logos are written (prefix + "400.bmp" ...).
inline std::vector<std::string> SceneLines(const std::string& pathPrefix) {
    std::vector<std::string> lines = {
        "SetText 2 \"TORVEN QX overlay\\nLive from the studio\"",
        "SetTextFont 2 \"DejaVu Sans\" -28 charset=0 quality=antialiased",
        "SetTextForeColor 2 0x00FFFFFF",
        "SetTextOutlineColor 2 0x00000000",
        "SetTextBackColor 2 0x00800000",
        "SetCaptionPosition 0 50",
        "RenderText 2 true",
        "SetText 0 \"Markets close higher +++ Weather: sunny, 24 degrees +++ Next: the evening "
        "news at eight +++\"",
        "SetTextFont 0 \"DejaVu Sans\" -24 charset=0 quality=antialiased",
        "SetTextForeColor 0 0x0000FFFF",
        "SetTextOutlineColor 0 0x00000000",
        "SetTextBackColor 0 none",
        "SetTickerSpeed 0 25",
        "SetTickerRepeat 0 0",
        "RenderText 0 true",
        "LoadImageFile 0 \"" + WriteLogo(pathPrefix + "400.bmp", 400, 300) + "\"",
        "SetImageScale 0 50",
        "SetImageOpacity 0 128",
        "SetImagePosition 0 0 0",
        "RenderImage 0 true",
        "LoadImageFile 1 \"" + WriteLogo(pathPrefix + "200.bmp", 200, 150) + "\"",
        "SetImageOpacity 1 179",
        "SetImagePosition 1 100 0",
        "RenderImage 1 true",
        "SetPen 0x000000FF 0",
        "SetPenOpacity 255",
        "SetPenSize 3",
        "PenDown 0 50",
    };
    char point[64];
    for (float x = 0.5f; x <= 100.0f; x += 0.5f) {
        std::snprintf(point, sizeof point, "PenMove %.3f %.3f", x,
                      50.0f + 20.0f * std::sin(x * 4.0f * float(M_PI) / 100.0f));
        lines.push_back(point);
    }
    lines.insert(lines.end(), {"SetPen 0x0000FFFF 1", "SetPenOpacity 160", "SetPenSize 10",
                               "PenDown 10 75", "PenMove 33 75", "SetPen 0x00FF0000 0",
                               "SetPenOpacity 255", "SetPenSize 2", "PenDown 85 25"});
    for (int a = 1; a <= 72; ++a) {
        const float t = float(a) * 2.0f * float(M_PI) / 72.0f;
        std::snprintf(point, sizeof point, "PenMove %.3f %.3f", 75.0f + 10.0f * std::cos(t),
                      25.0f + 12.5f * std::sin(t));
        lines.push_back(point);
    }
    lines.push_back("ShowDrawing on");
    return lines;
}

}  // namespace bench_scene
