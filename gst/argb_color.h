// Colours as GStreamer elements give them (0xAARRGGBB) against the filter's COLORREF (0x00BBGGRR,
// top byte 0xFF: no colour). The filter draws colours opaque or not at all, so only an alpha of
// 0xFF (opaque) is taken, and 0x00 (none) where the filter has a "none": a text's background
// box and outline.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/types.h"

enum class NoneColor { kRefused, kAllowed };

// The COLORREF for `argb`; nullopt for an alpha the filter cannot draw.
std::optional<COLORREF> ColorRefFromArgb(uint32_t argb, NoneColor none);
// The 0xAARRGGBB form of `color` (a "none" colour gives 0).
uint32_t ArgbFromColorRef(COLORREF color);
