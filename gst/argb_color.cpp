/*
 * Converts colours both ways by swapping the red and blue bytes; alpha 0 maps to the COLORREF
 * "none" (top byte 0xFF) only where allowed, and comes back as 0.
 */
#include "gst/argb_color.h"

namespace {
constexpr COLORREF kNoColor = 0xFF000000;
}

std::optional<COLORREF> ColorRefFromArgb(uint32_t argb, NoneColor none) {
    const uint32_t alpha = argb >> 24;
    if (alpha == 0 && none == NoneColor::kAllowed) return kNoColor;
    if (alpha != 0xFF) return std::nullopt;
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // E.g. 0xFF336699 gives r=0x33, g=0x66, b=0x99 and so COLORREF 0x00996633.
    return COLORREF{r | (g << 8) | (b << 16)};
}

uint32_t ArgbFromColorRef(COLORREF color) {
    if ((color >> 24) == 0xFF) return 0;
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
