// Logical fonts: the LOGFONTA a font was created from, and the face it resolved to.
#pragma once

#include <memory>

#include "platform/gdi/gdi_object.h"

namespace qxgdi {

class FontInstance;

class Font : public GdiObject {
  public:
    static constexpr ObjectKind kKind = ObjectKind::Font;
    Font(const LOGFONTA& logfont, std::shared_ptr<FontInstance> instance)
        : GdiObject(kKind), logfont(logfont), instance(std::move(instance)) {}
    const LOGFONTA logfont;
    // Resolved when the font is first used for text (the stock font) or at creation.
    std::shared_ptr<FontInstance> instance;
};

// The font a new memory context holds: the default face at the default size.
HFONT StockFont();

}  // namespace qxgdi
