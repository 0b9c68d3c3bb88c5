// What tests need to see of, and do to, the GDI implementation.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/gdi_types.h"

// Device contexts, bitmaps, brushes and fonts alive now, stock objects not counted.
size_t GdiLiveObjectCount();

// The file of the face a font resolved to ("" for a handle that is not a font).
std::string GdiFontFacePath(HFONT font);

// Uses the fontconfig configuration in `file` from now on (null: the default search, which
// honours FONTCONFIG_FILE); fonts created before keep their faces. False when it does not load.
bool GdiUseFontConfiguration(const char* file);
