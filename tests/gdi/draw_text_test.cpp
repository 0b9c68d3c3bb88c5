// DrawTextA and GetTextExtentPointA: measuring, formats, colours, modes, clipping, scripts.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/gdi/combining_limit.h"
#include "platform/gdi/font_instance.h"
#include "platform/gdi/gdi_object.h"
#include "tests/gdi/text_fixture.h"

namespace {

class DrawText : public TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        LOGFONTA font = MakeFont("DejaVu Sans", 20);
        SelectFont(&font);
        SetBkMode(m_dc, TRANSPARENT);
    }
};

TEST_F(DrawText, MeasuresShapedTextOnOneLine) {
    UseBitmap(4, 4);
    EXPECT_EQ(Measure("").cx, 0);
    EXPECT_EQ(Measure("").cy, 20);
    EXPECT_LT(Measure("AV").cx, Measure("A").cx + Measure("V").cx) << "kerning applies";
    EXPECT_EQ(Measure("ab\ncd").cx, Measure("abcd").cx) << "a line break is not a glyph";
    EXPECT_EQ(Measure("ab\x01\x7F").cx, Measure("ab").cx) << "controls draw nothing";
    SIZE size;
    EXPECT_FALSE(GetTextExtentPointA(m_dc, "a", -1, &size));
    EXPECT_FALSE(GetTextExtentPointA(m_dc, nullptr, 3, &size));
    EXPECT_FALSE(GetTextExtentPointA(m_dc, "a", 1, nullptr));
    EXPECT_TRUE(GetTextExtentPointA(m_dc, nullptr, 0, &size));
}

TEST_F(DrawText, AlignsEachLineInTheRectangle) {
    UseBitmap(200, 30);
    const LONG width = Measure("Wx").cx;
    struct Case {
        UINT format;
        LONG expectedLeft;  // where the text box starts
    } cases[] = {{DT_LEFT, 10}, {DT_CENTER, 10 + (180 - width) / 2}, {DT_RIGHT, 190 - width}};
    for (const Case& c : cases) {
        UseBitmap(200, 30);
        Draw("Wx", {10, 0, 190, 30}, c.format | DT_NOPREFIX);
        const Ink ink = InkBox();
        ASSERT_FALSE(ink.Empty());
        // Glyph ink sits inside the advance box, give or take a side bearing.
        EXPECT_NEAR(ink.left, c.expectedLeft, 2) << c.format;
        EXPECT_NEAR(ink.right, c.expectedLeft + width - 1, 3) << c.format;
    }
}

TEST_F(DrawText, LineBreaksVerticalCentringAndWordBreaks) {
    struct Case {
        const char* text;
        UINT format;
        RECT rect;
        LONG inkTopMin, inkTopMax, inkBottomMin, inkBottomMax;
        int result;
    } cases[] = {
        // Two lines of 20 pixels; the second line's ink is in 20..39.
        {"Hi\nHi", DT_LEFT, {0, 0, 100, 100}, 0, 6, 20, 39, 40},
        {"Hi\r\nHi", DT_LEFT, {0, 0, 100, 100}, 0, 6, 20, 39, 40},
        // Single line: the break does not break.
        {"Hi\nHi", DT_SINGLELINE, {0, 0, 100, 100}, 0, 6, 0, 19, 20},
        // Vertical centring acts with single-line only: (100 - 20) / 2 = 40.
        {"Hi", DT_SINGLELINE | DT_VCENTER, {0, 0, 100, 100}, 40, 46, 40, 59, 60},
        {"Hi", DT_VCENTER, {0, 0, 100, 100}, 0, 6, 0, 19, 20},
        // Word break at the rectangle's width: three words, one a line.
        {"Hi Hi Hi", DT_WORDBREAK, {0, 0, 30, 100}, 0, 6, 40, 59, 60},
        // A word longer than the rectangle is not split.
        {"HiHiHiHiHi", DT_WORDBREAK | DT_NOCLIP, {0, 0, 10, 100}, 0, 6, 0, 19, 20},
        // Empty text: one empty line.
        {"", DT_LEFT, {0, 0, 100, 100}, 100, 100, -1, -1, 20},
    };
    for (const Case& c : cases) {
        UseBitmap(100, 100);
        EXPECT_EQ(Draw(c.text, c.rect, c.format), c.result) << c.text << " " << c.format;
        const Ink ink = InkBox();
        EXPECT_GE(ink.top, c.inkTopMin) << c.text << " " << c.format;
        EXPECT_LE(ink.top, c.inkTopMax) << c.text << " " << c.format;
        EXPECT_GE(ink.bottom, c.inkBottomMin) << c.text << " " << c.format;
        EXPECT_LE(ink.bottom, c.inkBottomMax) << c.text << " " << c.format;
    }
    UseBitmap(100, 100);
    Draw("HiHiHiHiHi", {0, 0, 10, 100}, DT_WORDBREAK | DT_NOCLIP);
    EXPECT_GT(InkBox().right, 10) << "the unsplit word runs past the rectangle";
}

TEST_F(DrawText, PrefixCharactersUnlessNoPrefix) {
    UseBitmap(120, 24);
    Draw("a&&b", {0, 0, 120, 24}, DT_LEFT);
    const std::vector<uint32_t> ampersand = Pixels();
    UseBitmap(120, 24);
    Draw("a&b", {0, 0, 120, 24}, DT_NOPREFIX);
    EXPECT_EQ(Pixels(), ampersand) << "&& draws one &";
    UseBitmap(120, 24);
    Draw("&File&", {0, 0, 120, 24}, DT_LEFT);
    const std::vector<uint32_t> file = Pixels();
    UseBitmap(120, 24);
    Draw("File", {0, 0, 120, 24}, DT_LEFT);
    EXPECT_EQ(Pixels(), file) << "the marks themselves draw nothing";
}

TEST_F(DrawText, ColoursModesAndQuality) {
    UseBitmap(60, 24);
    SetTextColor(m_dc, 0x000000FF);  // red
    Draw("Hx", {0, 0, 60, 24}, DT_LEFT);
    const std::vector<uint32_t> greyPixels = Pixels();
    std::set<uint32_t> colours(greyPixels.begin(), greyPixels.end());
    EXPECT_TRUE(colours.count(0x00FF0000)) << "full coverage is the text colour";
    EXPECT_GT(colours.size(), 2u) << "antialiased edges mix";

    LOGFONTA mono = MakeFont("DejaVu Sans", 20, ANSI_CHARSET, FW_NORMAL, NONANTIALIASED_QUALITY);
    SelectFont(&mono);
    UseBitmap(60, 24);
    Draw("Hx", {0, 0, 60, 24}, DT_LEFT);
    const std::vector<uint32_t> monoPixels = Pixels();
    colours = std::set<uint32_t>(monoPixels.begin(), monoPixels.end());
    EXPECT_EQ(colours, (std::set<uint32_t>{0x00FF0000, 0x00EFEFEF}));

    // Opaque mode paints the text's box in the background colour.
    UseBitmap(60, 24);
    SetBkMode(m_dc, OPAQUE);
    SetBkColor(m_dc, 0x00FF0000);  // blue
    Draw("Hx", {0, 0, 60, 24}, DT_LEFT);
    const std::vector<uint32_t> opaque = Pixels();
    EXPECT_EQ(opaque[0], 0x000000FFu) << "top-left of the text box";
    EXPECT_EQ(opaque[59], 0x00EFEFEFu) << "beyond the text box";
}

TEST_F(DrawText, WritesNothingOutsideTheBitmapOrTheRectangle) {
    // ASan sees a write outside the bitmap; the rectangle's clip is checked by the pixels.
    const RECT rects[] = {{-30, -30, 10, 10},
                          {25, 15, 400, 400},
                          {-1000, 5, 1000, 6},
                          {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    for (const RECT& rect : rects) {
        UseBitmap(30, 20);
        Draw("WWW\nWWW\nWWW", rect, DT_NOCLIP | DT_CENTER);
        Draw("WWW WWW", rect, DT_WORDBREAK | DT_RIGHT);
        Draw("WWW", rect, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    }
    UseBitmap(40, 40);
    Draw("WWWWWW\nWWWWWW\nWWWWWW", {10, 10, 20, 30}, DT_LEFT);  // clipped to the rectangle
    const Ink ink = InkBox();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 19);
    EXPECT_LE(ink.bottom, 29);
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(DrawTextA(m_dc, nullptr, 3, &rect, 0), 0);
    EXPECT_EQ(DrawTextA(m_dc, "a", -2, &rect, 0), 0);
    EXPECT_EQ(DrawTextA(m_dc, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextA(m_dc, "ab", -1, &rect, 0), 20) << "-1: up to the terminating zero";
}

TEST_F(DrawText, MissingCharactersComeFromAFaceThatHasThem) {
    UseBitmap(80, 24);
    // DejaVu Sans has no Hangul; NanumGothic does.
    const std::string hangul = "\xED\x95\x9C\xEA\xB8\x80";  // 한글
    EXPECT_GT(Measure(hangul).cx, 25);
    Draw(hangul, {0, 0, 80, 24}, DT_LEFT);
    EXPECT_GT(InkBox().right, 20);
    // The same text through CP949 draws the same pixels.
    const std::vector<uint32_t> utf8 = Pixels();
    setenv("QX_ACP", "CP949", 1);
    UseBitmap(80, 24);
    Draw("\xC7\xD1\xB1\xDB", {0, 0, 80, 24}, DT_LEFT);
    unsetenv("QX_ACP");
    EXPECT_EQ(Pixels(), utf8);
    // An invalid byte shows as U+FFFD.
    EXPECT_EQ(Measure("\xFF").cx, Measure("\xEF\xBF\xBD").cx);
}

TEST_F(DrawText, ArabicIsJoinedAndRunsRightToLeft) {
    UseBitmap(200, 24);
    const std::string beh = "\xD8\xA8";          // ب
    const std::string joined = beh + beh + beh;  // three joined forms
    EXPECT_LT(Measure(joined).cx, 3 * Measure(beh).cx) << "joined forms are narrower";
    // Right to left: the line's first character is drawn at its right end. "ب1" vs "1ب".
    const std::string mixedFirst = beh + " 1";
    UseBitmap(200, 24);
    Draw(beh, {0, 0, 200, 24}, DT_LEFT);
    const Ink alone = InkBox();
    UseBitmap(200, 24);
    Draw(mixedFirst, {0, 0, 200, 24}, DT_LEFT);
    const Ink mixed = InkBox();
    EXPECT_GT(mixed.right, alone.right) << "the Arabic letter moved right of the digit";
}

TEST_F(DrawText, NumbersInRightToLeftTextReadLeftToRight) {
    // Glyphs of "123" alone, then within an Arabic line: the same order, left of the letter.
    std::lock_guard<std::recursive_mutex> guard(qxgdi::GdiLock());  // as the GDI calls hold it
    LOGFONTA logfont = MakeFont("DejaVu Sans", 20);
    std::shared_ptr<qxgdi::FontInstance> font = qxgdi::FontSystem::Get().Instance(logfont);
    ASSERT_TRUE(font);
    const qxgdi::LineLayout digits = font->Layout(U"123");
    ASSERT_EQ(digits.glyphs.size(), 3u);
    const qxgdi::LineLayout mixed = font->Layout(U"\u0628 12:30 \u0628 123");
    std::vector<uint32_t> order;
    for (const qxgdi::PlacedGlyph& g : mixed.glyphs) order.push_back(g.glyph);
    const std::vector<uint32_t> want = {digits.glyphs[0].glyph, digits.glyphs[1].glyph,
                                        digits.glyphs[2].glyph};
    // Visual order, left to right: "123", space, beh, space, "12:30", space, beh.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 3), want);
    const qxgdi::LineLayout clock = font->Layout(U"12:30");
    ASSERT_EQ(clock.glyphs.size(), 5u);
    auto at = std::search(order.begin(), order.end(), clock.glyphs.begin(), clock.glyphs.end(),
                          [](uint32_t a, const qxgdi::PlacedGlyph& b) { return a == b.glyph; });
    EXPECT_NE(at, order.end()) << "the time reads 12:30 from the left";
}

}  // namespace

namespace {

// Underline and strike-out lines, and a slant or weight the face lacks made by FreeType.
TEST_F(DrawText, DecorationsAndSyntheticStyles) {
    auto inkOf = [&](LOGFONTA font, const char* text) {
        SelectFont(&font);
        UseBitmap(80, 30);
        Draw(text, {0, 0, 80, 30}, DT_LEFT);
        return InkBox();
    };
    LOGFONTA plain = MakeFont("DejaVu Sans", 20);
    EXPECT_TRUE(inkOf(plain, "   ").Empty()) << "spaces draw nothing";

    LOGFONTA underline = plain;
    underline.lfUnderline = 1;
    const Ink under = inkOf(underline, "   ");
    ASSERT_FALSE(under.Empty());
    const int ascent = 15;  // DejaVu Sans at a 20-pixel cell: about 3/4 of it above the baseline
    EXPECT_GE(under.top, ascent) << "below the baseline";
    EXPECT_LT(under.bottom, 20) << "inside the cell";
    EXPECT_EQ(under.left, 0);
    EXPECT_EQ(under.right, Measure("   ").cx - 1) << "across the text";

    LOGFONTA strike = plain;
    strike.lfStrikeOut = 1;
    const Ink struck = inkOf(strike, "   ");
    ASSERT_FALSE(struck.Empty());
    EXPECT_LT(struck.bottom, ascent) << "above the baseline";
    EXPECT_GT(struck.top, 3);

    LOGFONTA italic = plain;
    italic.lfItalic = 1;  // the test fonts have no oblique DejaVu Sans
    const Ink upright = inkOf(plain, "l");
    const Ink slanted = inkOf(italic, "l");
    EXPECT_GT(slanted.right - slanted.left, upright.right - upright.left) << "slanted";

    LOGFONTA heavy = MakeFont("NanumGothic", 20, ANSI_CHARSET, 900);
    LOGFONTA regular = MakeFont("NanumGothic", 20);
    SelectFont(&regular);
    UseBitmap(80, 30);
    Draw("l", {0, 0, 80, 30}, DT_LEFT);
    const std::vector<uint32_t> thin = Pixels();
    SelectFont(&heavy);
    UseBitmap(80, 30);
    Draw("l", {0, 0, 80, 30}, DT_LEFT);
    const std::vector<uint32_t> thick = Pixels();
    auto inked = [](const std::vector<uint32_t>& p) {
        return std::count_if(p.begin(), p.end(), [](uint32_t v) { return v != 0x00EFEFEF; });
    };
    EXPECT_GT(inked(thick), inked(thin)) << "bold from the bold face or emboldened";
}

}  // namespace

namespace {

std::string WithMarks(const std::string& base, int marks, const char* mark = "\xCC\x81") {
    std::string text = base;
    for (int i = 0; i < marks; ++i) text += mark;
    return text;
}

// A letter carries at most 30 combining marks: the rest are dropped before shaping, and a
// character of class 0 starts a new run.
TEST_F(DrawText, CombiningMarksPastThirtyOnOneLetterAreDropped) {
    // Runs of `count` copies of `cp` after each other.
    auto runs = [](std::initializer_list<std::pair<char32_t, size_t>> parts) {
        std::u32string text;
        for (const auto& [cp, count] : parts) text.append(count, cp);
        return text;
    };
    std::u32string text = runs({{U'a', 1}, {U'\u0301', 40}, {U'b', 1}, {U'\u0323', 5}});
    qxgdi::LimitCombiningRuns(text);
    EXPECT_EQ(text, runs({{U'a', 1}, {U'\u0301', 30}, {U'b', 1}, {U'\u0323', 5}}));
    std::u32string mixed = runs({{U'e', 1}, {U'\u0301', 20}, {U'\u0323', 20}});
    qxgdi::LimitCombiningRuns(mixed);
    EXPECT_EQ(mixed.size(), 31u) << "marks of any class count towards one run";

    UseBitmap(64, 400);
    const RECT rect{0, 300, 64, 400};
    Draw(WithMarks("a", 30), rect, DT_NOCLIP);
    const std::vector<uint32_t> thirty = Pixels();
    UseBitmap(64, 400);
    Draw(WithMarks("a", 4000), rect, DT_NOCLIP);
    EXPECT_EQ(Pixels(), thirty);
    EXPECT_EQ(Measure(WithMarks("a", 4000)).cx, Measure(WithMarks("a", 30)).cx);
}

}  // namespace
