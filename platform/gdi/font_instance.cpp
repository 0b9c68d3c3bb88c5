/*
 * Builds a sized font from a LOGFONTA and turns text into placed glyphs and coverage bitmaps.
 * Create opens the first readable candidate face, derives pixel metrics from its OS/2 or FreeType
 * metrics and sizes it. FaceFor picks a face per character, opening fontconfig fallbacks on
 * demand, and Layout splits a line into face, script and number runs, shapes each with HarfBuzz
 * and orders them visually. Glyph rasterises through FreeType into bounded caches, and Reach gives
 * per-face ink bounds for skipping glyphs outside a clip; all of them take the face indices
 * FaceFor returns.
 */
#include "platform/gdi/font_instance.h"

#include <hb-ft.h>

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qxgdi {

namespace {

// Bounds on what one instance keeps: glyph images, remembered faces of characters, faces opened
// for characters the chosen face lacks, and laid-out lines.
constexpr size_t kGlyphCacheBytes = size_t{16} << 20;
// Glyph images above this size bypass the main cache and go to LargeGlyphs or the scratch slot.
constexpr size_t kLargestCachedGlyph = size_t{256} << 10;
// At this many entries m_faceOfChar is emptied and refilled on demand.
constexpr size_t kRememberedChars = 65536;
// Fallback opening stops once this many faces are open, the chosen one included.
constexpr size_t kMaxFaces = 32;
constexpr size_t kCachedLines = 64;

// C0 controls and DEL get no face, so Layout gives them no glyphs and no advance.
bool IsInvisibleControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F;
}

// Rounds 26.6 fixed point to the nearest pixel, halves up: 96 (1.5 px) gives 2, 95 gives 1.
int Pixels(hb_position_t value26_6) {
    return int((int64_t(value26_6) + 32) >> 6);
}

}  // namespace

std::unique_ptr<FontInstance> FontInstance::Create(const LOGFONTA& logfont) {
    const int64_t requested = logfont.lfHeight == 0 ? kDefaultCellHeight : logfont.lfHeight;
    // Checked before any font work: cell heights and em heights alike are limited to kMaxPixels.
    if (requested > kMaxPixels || requested < -int64_t(kMaxPixels)) return nullptr;

    std::unique_ptr<FontInstance> font(new FontInstance(logfont));
    font->m_library = FontSystem::Get().Library();
    if (!font->m_library) return nullptr;
    font->m_mono = logfont.lfQuality == NONANTIALIASED_QUALITY;
    // The usual candidates first; the list of every font only when none of them opens.
    for (bool everyFont : {false, true}) {
        for (const FaceFile& file : FontSystem::Get().Candidates(logfont, everyFont)) {
            if (font->OpenFace(file)) break;
        }
        if (!font->m_faces.empty()) break;
    }
    if (font->m_faces.empty()) return nullptr;

    // GDI's cell height is the face's Windows ascent plus descent; a positive height asks for
    // that cell, a negative one for the em.
    FT_Face face = font->m_faces[0].ft;
    // FreeType's descender is negative, so it is negated into a depth; the OS/2 Windows metrics
    // replace both when their sum is positive.
    int64_t ascent = face->ascender, descent = -int64_t(face->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
    }
    // Degenerate metrics fall back to the em as the whole cell.
    if (ascent + descent <= 0) ascent = face->units_per_EM, descent = 0;
    const int64_t upem = face->units_per_EM;
    if (requested > 0) {
        font->m_height = int(requested);
        // Rounded proportions of the cell: height 16 with ascent 1900, descent 500 and an em of
        // 2048 units gives ascent (60800 + 2400) / 4800 = 13 and an em of 874/64, about 13.7
        // pixels.
        font->m_ascent =
            int((requested * ascent * 2 + (ascent + descent)) / (2 * (ascent + descent)));
        font->m_em =
            FT_F26Dot6((requested * 64 * upem + (ascent + descent) / 2) / (ascent + descent));
    } else {
        const int64_t em = -requested;
        // For height -12 with the same face: ascent (45600 + 2048) / 4096 = 11, descent 3, so the
        // cell is 14 pixels high.
        font->m_ascent = int((ascent * em * 2 + upem) / (2 * upem));
        const int descentPixels = int((descent * em * 2 + upem) / (2 * upem));
        font->m_height = std::max(1, font->m_ascent + descentPixels);
        font->m_em = FT_F26Dot6(em * 64);
    }
    // At least one pixel of em; this also keeps m_em above 0, so OpenFace sizes each later
    // fallback itself.
    font->m_em = std::max<FT_F26Dot6>(font->m_em, 64);

    // Decoration lines in pixels: the face's underline (below the baseline) and strike-out
    // (above it), at least one pixel thick.
    auto toPixels = [&](int64_t units) { return int((units * font->m_em / upem + 32) >> 6); };
    // FreeType's underline position is negative below the baseline, so it is negated into a
    // downward offset.
    font->m_underline = {std::max(1, -toPixels(face->underline_position)),
                         std::max(1, toPixels(face->underline_thickness))};
    // Default strike-out: a third of the ascent above the baseline, as thick as the underline; the
    // OS/2 table overrides it when it gives a size.
    font->m_strikeOut = {-std::max(1, font->m_ascent / 3), font->m_underline.thickness};
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->yStrikeoutSize > 0) {
            font->m_strikeOut = {-toPixels(os2->yStrikeoutPosition),
                                 std::max(1, toPixels(os2->yStrikeoutSize))};
        }
    }

    // A non-zero width asks for that average character width: the glyphs are scaled across.
    font->m_emX = font->m_em;
    if (logfont.lfWidth != 0) {
        const int64_t width = std::min<int64_t>(std::abs(int64_t(logfont.lfWidth)), kMaxPixels);
        int64_t average = upem / 2;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            if (os2->xAvgCharWidth > 0) average = os2->xAvgCharWidth;
        }
        // Scales the em across so the average width reaches lfWidth: width 8, an em of 2048 units
        // and an average of 1000 give 1048/64, about 16.4 pixels.
        font->m_emX = FT_F26Dot6(std::max<int64_t>(width * 64 * upem / average, 64));
    }

    // The chosen face was opened before its size was known.
    Face& primary = font->m_faces[0];
    // m_em was 0 while the candidates were opened, so the primary face got no size or HarfBuzz
    // font in OpenFace.
    if (FT_Set_Char_Size(primary.ft, font->m_emX, font->m_em, 72, 72) != 0) return nullptr;
    primary.hb = hb_ft_font_create_referenced(primary.ft);
    hb_ft_font_set_load_flags(primary.hb, font->LoadFlags());
    return font;
}

FontInstance::~FontInstance() {
    for (Face& face : m_faces) {
        if (face.hb != nullptr) hb_font_destroy(face.hb);
        FT_Done_Face(face.ft);  // the hb font held its own reference
    }
}

// Embedded bitmaps are skipped, so glyphs come from outlines; hinting targets monochrome output
// for NONANTIALIASED_QUALITY.
int FontInstance::LoadFlags() const {
    return FT_LOAD_NO_BITMAP | (m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
}

bool FontInstance::OpenFace(const FaceFile& file) {
    FT_Face ft = nullptr;
    if (FT_New_Face(m_library.get(), file.path.c_str(), file.index, &ft) != 0) {
        return false;
    }
    // Bitmap-only faces and faces with a zero em are closed and rejected; the size computations
    // divide by units_per_EM.
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        return false;
    }
    Face face{ft, nullptr};
    // Weights of 600 and above count as bold.
    const bool bold = m_logfont.lfWeight >= 600;
    face.synthItalic = m_logfont.lfItalic != 0 && !(ft->style_flags & FT_STYLE_FLAG_ITALIC);
    face.synthBold = bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
    // Only faces opened after Create has sized the font are sized here; Create sizes the first one
    // itself.
    if (m_em > 0) {
        if (FT_Set_Char_Size(ft, m_emX, m_em, 72, 72) != 0) {
            FT_Done_Face(ft);
            return false;
        }
        face.hb = hb_ft_font_create_referenced(ft);
        hb_ft_font_set_load_flags(face.hb, LoadFlags());
    }
    m_faces.push_back(face);
    // The path#index string lets FaceFor tell whether a fallback is already open.
    m_facePaths.push_back(file.path + "#" + std::to_string(file.index));
    m_files.push_back(file.path);
    return true;
}

int FontInstance::FaceFor(char32_t cp) {
    if (IsInvisibleControl(cp)) return -1;
    auto known = m_faceOfChar.find(cp);
    // Each answer, the fall back to face 0 included, is remembered, so a character is searched for
    // once until the map is emptied.
    if (known != m_faceOfChar.end()) return known->second;

    int chosen = -1;
    // Open faces are tried in order, so the chosen face wins over any fallback that also has the
    // character.
    for (size_t i = 0; i < m_faces.size() && chosen < 0; ++i) {
        if (FT_Get_Char_Index(m_faces[i].ft, cp) != 0) chosen = int(i);
    }
    if (chosen < 0) {
        // Like font linking: the first font fontconfig ranks for this LOGFONTA that has it.
        if (!m_fallbacksFetched) {
            // The fallback list is fetched at most once per instance, on the first character no
            // open face has.
            m_fallbacks = FontSystem::Get().Fallbacks(m_logfont);
            m_fallbacksFetched = true;
        }
        for (const FallbackFace& candidate : m_fallbacks->faces) {
            if (!FcCharSetHasChar(candidate.charset, cp)) continue;
            const std::string id = candidate.file.path + "#" + std::to_string(candidate.file.index);
            if (std::find(m_facePaths.begin(), m_facePaths.end(), id) != m_facePaths.end()) {
                continue;  // opened already and it lacks the glyph after all
            }
            // Reaching kMaxFaces or a file that fails to open ends the search for this character.
            if (m_faces.size() >= kMaxFaces || !OpenFace(candidate.file)) break;
            if (FT_Get_Char_Index(m_faces.back().ft, cp) != 0) {
                chosen = int(m_faces.size() - 1);
                break;
            }
        }
    }
    if (chosen < 0) chosen = 0;  // nobody has it: the chosen face's missing-glyph box
    if (m_faceOfChar.size() >= kRememberedChars) m_faceOfChar.clear();
    m_faceOfChar.emplace(cp, chosen);
    return chosen;
}

LineLayout FontInstance::Layout(const std::u32string& line, std::vector<int>* advances) {
    // Longer lines are laid out on every call and never stored.
    const bool cacheable = line.size() <= kLongestCachedLine;
    if (cacheable) {
        auto cached = m_lines.find(line);
        if (cached != m_lines.end()) {
            if (advances != nullptr) *advances = cached->second.advances;
            return cached->second.layout;
        }
    }

    const size_t n = line.size();
    std::vector<int> charAdvance(n, 0);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();

    // Each character's face and script; neutral characters take the script of the strong one
    // before them (or after them, at the start of the line).
    std::vector<int> faceOf(n);
    std::vector<hb_script_t> scriptOf(n);
    hb_script_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < n; ++i) {
        faceOf[i] = FaceFor(line[i]);
        const hb_script_t script = hb_unicode_script(unicode, line[i]);
        const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
                             script == HB_SCRIPT_UNKNOWN;
        // A leading neutral has no strong script yet and stays INVALID until the backward pass
        // below.
        scriptOf[i] = neutral ? last : script;
        if (!neutral) last = script;
    }
    hb_script_t next = HB_SCRIPT_INVALID;
    // Gives leading neutrals the first strong script after them; a line with no strong script
    // stays INVALID throughout and leaves the script to HarfBuzz's guess.
    for (size_t i = n; i-- > 0;) {
        if (scriptOf[i] == HB_SCRIPT_INVALID) {
            scriptOf[i] = next;
        } else {
            next = scriptOf[i];
        }
    }
    // Numbers read left to right in any script: digits, with one separator (. , : /) between
    // two digits, form runs of their own.
    auto isDigit = [&](size_t i) {
        return hb_unicode_general_category(unicode, line[i]) ==
               HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER;
    };
    std::vector<bool> number(n, false);
    for (size_t i = 0; i < n; ++i) {
        const bool separator =
            line[i] == U'.' || line[i] == U',' || line[i] == U':' || line[i] == U'/';
        // In "3.5" all three characters are number; in "3." or ".5" the separator is not, as it
        // needs a digit on each side.
        number[i] =
            isDigit(i) || (separator && i > 0 && i + 1 < n && isDigit(i - 1) && isDigit(i + 1));
    }
    auto isRtl = [](hb_script_t script) {
        return script != HB_SCRIPT_INVALID &&
               hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
    };

    // Runs of one face and one script, shaped one by one. A line whose first strong script
    // runs right to left shows its runs from right to left.
    struct Run {
        std::vector<PlacedGlyph> glyphs;
        int width = 0;
    };
    std::vector<Run> runs;
    hb_buffer_t* buffer = hb_buffer_create();
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        // A run ends where the face, the script or the number flag changes.
        while (end < n && faceOf[end] == faceOf[start] && scriptOf[end] == scriptOf[start] &&
               number[end] == number[start])
            ++end;
        const int face = faceOf[start];
        // Characters with face -1 are skipped: no glyphs, and their advance stays 0.
        if (face >= 0) {
            hb_buffer_clear_contents(buffer);
            // The whole line is passed with only [start, end) as the item, so shaping sees the
            // neighbouring text and clusters are indices into the line.
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(line.data()), int(n),
                                unsigned(start), int(end - start));
            if (number[start]) {
                hb_buffer_set_script(buffer, HB_SCRIPT_COMMON);
                hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
            } else if (scriptOf[start] != HB_SCRIPT_INVALID) {
                hb_buffer_set_script(buffer, scriptOf[start]);
                hb_buffer_set_direction(
                    buffer, isRtl(scriptOf[start]) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            }
            // Fills in only what was not set, such as the language, and the script and direction
            // of a run whose script is INVALID.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(m_faces[size_t(face)].hb, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            Run run;
            run.glyphs.reserve(count);
            for (unsigned g = 0; g < count; ++g) {
                const int advance = Pixels(pos[g].x_advance);
                // Positions are relative to the run until runs are ordered; HarfBuzz's y offset
                // grows upwards, hence the negation.
                run.glyphs.push_back({face, info[g].codepoint, run.width + Pixels(pos[g].x_offset),
                                      -Pixels(pos[g].y_offset)});
                run.width += advance;
                // A cluster's whole advance goes to the character its cluster value names; the
                // other characters of that cluster keep 0.
                if (info[g].cluster < n) charAdvance[info[g].cluster] += advance;
            }
            runs.push_back(std::move(run));
        }
        start = end;
    }
    hb_buffer_destroy(buffer);

    // After the two script passes either every script is INVALID or none is, so the first
    // character decides the line's direction.
    bool rtlLine = false;
    for (size_t i = 0; i < n; ++i) {
        if (scriptOf[i] != HB_SCRIPT_INVALID) {
            rtlLine = isRtl(scriptOf[i]);
            break;
        }
    }
    // Only the order of runs is reversed; HarfBuzz returns the glyphs of a right-to-left run
    // already in visual order, and number runs stay left to right.
    if (rtlLine) std::reverse(runs.begin(), runs.end());
    LineLayout layout;
    for (const Run& run : runs) {
        for (PlacedGlyph glyph : run.glyphs) {
            glyph.x += layout.width;
            layout.glyphs.push_back(glyph);
        }
        layout.width += run.width;
    }
    // Negative advances could sum below zero, so the width is clamped at 0.
    layout.width = std::max(layout.width, 0);

    if (cacheable) {
        // The line cache is emptied when full rather than trimmed.
        if (m_lines.size() >= kCachedLines) m_lines.clear();
        m_lines.emplace(line, CachedLine{layout, charAdvance});
    }
    if (advances != nullptr) *advances = std::move(charAdvance);
    return layout;
}

InkReach FontInstance::Reach(int face) {
    // Fills reaches for every face up to the one asked for, so m_reach stays indexed like m_faces.
    while (m_reach.size() <= size_t(face)) {
        const Face& source = m_faces[m_reach.size()];
        const FT_BBox& box = source.ft->bbox;
        // A face without a usable box gives no bound.
        constexpr int64_t kFar = int64_t{1} << 40;
        InkReach reach{-kFar, -kFar, kFar, kFar};
        if (box.xMin < box.xMax && box.yMin < box.yMax) {
            const double upem = source.ft->units_per_EM;
            // Scales font units to pixels with the horizontal and vertical ems; the slant
            // allowance is a quarter of the box's greater vertical extent.
            const double sx = double(m_emX) / 64.0 / upem, sy = double(m_em) / 64.0 / upem;
            const double slant =
                source.synthItalic
                    ? 0.25 * std::max(std::abs(double(box.yMin)), std::abs(double(box.yMax))) * sy
                    : 0.0;
            // A whole em plus 2 pixels of slack on every side, for hinting and emboldening.
            const int64_t margin = int64_t(std::max(m_em, m_emX) / 64) + 2;
            reach.left = int64_t(std::floor(double(box.xMin) * sx - slant)) - margin;
            reach.right = int64_t(std::ceil(double(box.xMax) * sx + slant)) + margin;
            reach.top = -int64_t(std::ceil(double(box.yMax) * sy)) - margin;
            reach.bottom = -int64_t(std::floor(double(box.yMin) * sy)) + margin;
        }
        m_reach.push_back(reach);
    }
    return m_reach[size_t(face)];
}

const GlyphImage& FontInstance::Glyph(int face, uint32_t glyph, LargeGlyphs* large) {
    // The face index in the high 32 bits and the glyph id in the low ones.
    const uint64_t key = (uint64_t(uint32_t(face)) << 32) | glyph;
    auto cached = m_glyphs.find(key);
    if (cached != m_glyphs.end()) return cached->second;
    if (large != nullptr) {
        auto kept = large->glyphs.find(key);
        if (kept != large->glyphs.end()) return kept->second;
    }
    // The scratch image answers only for the key last stored in it.
    if (key == m_scratchKey) return m_scratch;

    // A glyph that fails to load or render, or renders in another pixel mode, stays an empty image
    // and is cached as such.
    GlyphImage image;
    const Face& source = m_faces[size_t(face)];
    FT_Face ft = source.ft;
    const bool loaded = FT_Load_Glyph(ft, glyph, LoadFlags()) == 0;
    if (loaded && source.synthItalic) FT_GlyphSlot_Oblique(ft->glyph);
    if (loaded && source.synthBold) FT_GlyphSlot_Embolden(ft->glyph);
    if (loaded &&
        FT_Render_Glyph(ft->glyph, m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = ft->glyph->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            image.left = ft->glyph->bitmap_left;
            image.top = ft->glyph->bitmap_top;
            image.width = int(bitmap.width);
            image.height = int(bitmap.rows);
            image.coverage.resize(size_t(image.width) * size_t(image.height));
            for (int y = 0; y < image.height; ++y) {
                const unsigned char* row = bitmap.buffer + int64_t(y) * bitmap.pitch;
                uint8_t* out = image.coverage.data() + size_t(y) * size_t(image.width);
                for (int x = 0; x < image.width; ++x) {
                    // Mono rows pack 8 pixels per byte, most significant bit first: pixel 10 is
                    // bit 5 of byte 1, widened to 0 or 255.
                    out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                 : row[x];
                }
            }
        }
    }
    // Counts the coverage plus the struct itself; e.g. a 600 x 600 glyph (360000 bytes) exceeds
    // the 262144-byte limit.
    const size_t bytes = image.coverage.size() + sizeof(GlyphImage);
    if (bytes > kLargestCachedGlyph) {
        if (large != nullptr && large->bytes + bytes <= LargeGlyphs::kMaxBytes) {
            large->bytes += bytes;
            return large->glyphs.emplace(key, std::move(image)).first->second;
        }
        // With no room in large, the image lives in the scratch slot until the next oversized
        // glyph replaces it.
        m_scratch = std::move(image);
        m_scratchKey = key;
        return m_scratch;
    }
    // A full cache is emptied at once; a reference returned earlier lasts only until such a clear
    // or a scratch replacement.
    if (m_glyphBytes + bytes > kGlyphCacheBytes) {
        m_glyphs.clear();
        m_glyphBytes = 0;
    }
    m_glyphBytes += bytes;
    return m_glyphs.emplace(key, std::move(image)).first->second;
}

}  // namespace qxgdi
