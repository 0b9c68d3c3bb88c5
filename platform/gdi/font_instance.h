// One font at one size and quality: its faces (the chosen one and fallbacks opened on demand),
// line metrics, shaping and a cache of rasterised glyphs.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/font_system.h"

namespace qxgdi {

// A rasterised glyph: coverage 0..255 per pixel, `left`/`top` from the pen position on the
// baseline to the bitmap's top-left corner (top grows upwards).
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

// A glyph placed on a line: which face, which glyph, where its origin is (pixels from the line's
// left edge, on the baseline; y grows downwards).
struct PlacedGlyph {
    int face;
    uint32_t glyph;
    int x;
    int y;
};

// Glyphs too large for a font instance's cache, kept by one font object while it lives (a render
// creates its font, draws the same text several times for the outline, and deletes it): each is
// rasterised once per render rather than once per occurrence, and the memory goes with the font.
struct LargeGlyphs {
    static constexpr size_t kMaxBytes = size_t{64} << 20;
    std::unordered_map<uint64_t, GlyphImage> glyphs;
    size_t bytes = 0;
};

// Where a face's glyphs may put ink, in pixels from a glyph's origin on the baseline (y grows
// downwards): the face's bounding box widened by an em for hinting, emboldening and slant. A
// glyph whose reach misses the clip is never rasterised.
struct InkReach {
    int64_t left, top, right, bottom;
};

struct LineLayout {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
};

class FontInstance {
  public:
    // The cell height a LOGFONTA of height 0 gets, and the largest cell or em height accepted.
    static constexpr int kDefaultCellHeight = 16;
    static constexpr int kMaxPixels = 2048;

    // Opens the first candidate face that FreeType reads and sizes it after logfont; null when
    // none opens or the height is beyond kMaxPixels.
    static std::unique_ptr<FontInstance> Create(const LOGFONTA& logfont);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    int Ascent() const { return m_ascent; }
    int Height() const { return m_height; }
    bool Monochrome() const { return m_mono; }
    // Underline and strike-out lines, when the LOGFONTA asks for them: rows from the baseline
    // (positive downwards) and thickness in pixels.
    struct Decoration {
        int offset;
        int thickness;
    };
    bool Underline() const { return m_logfont.lfUnderline != 0; }
    bool StrikeOut() const { return m_logfont.lfStrikeOut != 0; }
    Decoration UnderlineLine() const { return m_underline; }
    Decoration StrikeOutLine() const { return m_strikeOut; }
    // The file of the chosen face.
    std::string FacePath() const { return m_files.front(); }

    // Lines up to this many characters are remembered by the instance.
    static constexpr size_t kLongestCachedLine = 512;

    // Shapes one line (no line breaks inside) into glyphs in visual order. `advances`, when
    // given, receives each character's share of the width (for word wrapping).
    LineLayout Layout(const std::u32string& line, std::vector<int>* advances = nullptr);
    // The rasterised glyph, from the cache when it was drawn before. A glyph too large for the
    // cache is kept in `large` when given and there is room, else in a scratch image that the
    // next large glyph replaces.
    const GlyphImage& Glyph(int face, uint32_t glyph, LargeGlyphs* large = nullptr);
    InkReach Reach(int face);

  private:
    struct Face {
        FT_Face ft = nullptr;
        hb_font_t* hb = nullptr;
        // The face lacks the slant or weight asked for: FreeType slants or emboldens its glyphs.
        bool synthItalic = false;
        bool synthBold = false;
    };
    struct CachedLine {
        LineLayout layout;
        std::vector<int> advances;
    };
    explicit FontInstance(const LOGFONTA& logfont) : m_logfont(logfont) {}
    int LoadFlags() const;
    bool OpenFace(const FaceFile& file);
    // The face that draws cp: the chosen one, an open fallback, a newly opened fallback, or the
    // chosen one's missing-glyph box; -1 for an invisible control character.
    int FaceFor(char32_t cp);

    std::shared_ptr<FT_LibraryRec_> m_library;  // first: released after the faces
    LOGFONTA m_logfont;
    std::vector<Face> m_faces;             // [0]: the chosen face
    std::vector<std::string> m_facePaths;  // path#index of each face
    std::vector<std::string> m_files;
    FT_F26Dot6 m_em = 0;   // em size in 1/64 pixels
    FT_F26Dot6 m_emX = 0;  // its horizontal size: m_em unless lfWidth asks otherwise
    int m_ascent = 0;
    int m_height = 0;
    bool m_mono = false;
    Decoration m_underline{1, 1};
    Decoration m_strikeOut{-1, 1};
    std::shared_ptr<FallbackList> m_fallbacks;  // fetched on the first missing character
    bool m_fallbacksFetched = false;
    std::unordered_map<char32_t, int> m_faceOfChar;
    std::unordered_map<std::u32string, CachedLine> m_lines;
    std::unordered_map<uint64_t, GlyphImage> m_glyphs;
    size_t m_glyphBytes = 0;
    GlyphImage m_scratch;  // a glyph too large to keep
    uint64_t m_scratchKey = ~uint64_t{0};
    std::vector<InkReach> m_reach;  // per face, filled on first use
};

}  // namespace qxgdi
