// What the element's properties hold, and how a batch of changed properties becomes calls on the
// filter's control interface. The filter's own defaults are the properties' defaults.
//
// A text layer is shown while its text is not empty, an image slot while it names a file; any
// change to a layer's look renders it again at once, so a frame never shows a layer half changed
// (the filter hides a layer whose look changed until it is rendered).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay/overlay_settings.h"
#include "qxfilter/overlay_control.h"

struct TextProperties {
    std::string text;  // empty: the layer is hidden
    TextStyle style;
};

struct CaptionProperties : TextProperties {
    int32_t x = 100;  // percent of the free width, as SetCaptionPosition
    int32_t y = 0;
};

struct TickerProperties : TextProperties {
    int32_t speed = 25;     // tenths of a pixel per frame
    int32_t pause = 0;      // seconds between two passes
    bool repeat = false;    // pass after pass; false: the ticker stops after one pass
    int32_t direction = 0;  // 0 right to left, 1 bottom to top
};

struct ImageProperties {
    std::string location;  // a BMP file; empty: the slot is hidden
    ImagePlacement placement;
};

// The drawing pen; the defaults are the filter's.
struct DrawingProperties {
    COLORREF penColor = DefaultDrawPen().brush.color;
    int32_t penKind = DefaultDrawPen().brush.kind;
    int32_t penSize = DefaultDrawPen().brush.radius;
    int32_t penOpacity = static_cast<int32_t>(DefaultDrawPen().brush.alpha);
    bool shown = false;
};

struct ElementSettings {
    CaptionProperties caption;
    TickerProperties ticker;
    ImageProperties images[kImageSlots];
    DrawingProperties drawing;
    int64_t seed = -1;  // the spray's seed; -1: from the time, as the filter does
};

// One bit per group of properties that goes to the filter through one call.
enum SettingChange : uint64_t {
    kCaptionText = 1u << 0,
    kCaptionFont = 1u << 1,
    kCaptionColors = 1u << 2,
    kCaptionAlign = 1u << 3,
    kCaptionPosition = 1u << 4,
    kTickerText = 1u << 5,
    kTickerFont = 1u << 6,
    kTickerColors = 1u << 7,
    kTickerAlign = 1u << 8,
    kTickerMotion = 1u << 9,  // speed, pause, repeat, direction
    kImage0Location = 1u << 10,
    kImage0Placement = 1u << 11,
    kImage1Location = 1u << 12,
    kImage1Placement = 1u << 13,
    kPen = 1u << 14,
    kDrawingShown = 1u << 15,
    kSeed = 1u << 16,
};
constexpr uint64_t ImageLocationChange(int slot) {
    return slot == 0 ? kImage0Location : kImage1Location;
}
constexpr uint64_t ImagePlacementChange(int slot) {
    return slot == 0 ? kImage0Placement : kImage1Placement;
}

// An image file that could not be shown, and why.
struct ImageFailure {
    std::string location;
    std::string reason;
};

// Makes the calls for the changed groups on `control` (every layer's setters, then its render);
// the frame size must be known, since images are fitted to it. Returns the image files newly
// named that could not be loaded.
std::vector<ImageFailure> ApplySettings(const ElementSettings& settings, uint64_t changes,
                                        IOverlayControl* control);

// Why the bitmap file at `path` cannot be loaded, as the loader sees it; "" when it loads.
std::string DescribeImageFailure(const std::string& path);
