// Logical fonts: the LOGFONTA a font was created from, and the face it resolved to.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/font_instance.h"
#include "platform/gdi/gdi_object.h"

namespace qxgdi {

class Font : public GdiObject {
  public:
    static constexpr ObjectKind kKind = ObjectKind::Font;
    Font(const LOGFONTA& logfont, std::shared_ptr<FontInstance> instance)
        : GdiObject(kKind), logfont(logfont), instance(std::move(instance)) {}
    const LOGFONTA logfont;
    // Resolved when the font is first used for text (the stock font) or at creation.
    std::shared_ptr<FontInstance> instance;
    // The glyphs too large for the instance's cache, drawn with this font.
    LargeGlyphs largeGlyphs;
    // The last line too long for the instance's cache and its layout: a render measures a line
    // and draws it up to five times (the outline), and shapes it once.
    std::u32string longLine;
    LineLayout longLayout;
};

// The font a new memory context holds: the default face at the default size.
HFONT StockFont();

}  // namespace qxgdi
