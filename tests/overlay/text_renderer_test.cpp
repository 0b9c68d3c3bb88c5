// The text renderer: sizes, formats, layouts, the ticker's bookkeeping and the failure path.
#include <set>

#include "kernels/convert.h"
#include "overlay/dib_image_size.h"
#include "overlay/text_lines.h"
#include "overlay/text_renderer.h"
#include "tests/overlay/text_render_fixture.h"

namespace {

// White with a zero top byte; it restores the outline colour after the no-outline half of the test
// below.
constexpr COLORREF kWhite = 0x00FFFFFF;

TEST(TextImageSizes, FollowTheMeasurement) {
    const TextStyle style;
    const std::string text;
    // cx, cy and lines stand in for the measured text, so the empty text and default style only
    // fill the input. A caption adds 6 to cx and rounds up to a multiple of 4, and its height is
    // cy * lines + 6: 18 + 6 = 24 and 16 * 3 + 6 = 54.
    struct Case {
        bool caption;
        int32_t direction, margin;
        LONG frameWidth;
        int64_t cx, cy, lines;
        int64_t width, height;
    } cases[] = {
        {true, 0, 10, 720, 17, 16, 1, 24, 22},   // 17 + 6 = 23 rounds up to 24; text at y = 3
        {true, 0, 10, 720, 18, 16, 3, 24, 54},   // 24 is a multiple of 4 already
        {true, 0, 10, 720, 0, 16, 1, 8, 22},     // empty caption
        {false, 0, 10, 720, 50, 20, 1, 60, 30},  // horizontal ticker: one line, cy + margin
        {false, 0, 10, 720, 51, 20, 1, 64, 30},
        {false, 0, 0, 720, 0, 20, 1, 0, 20},  // empty ticker without margin: zero width
        {false, 0, 3, 720, 0, 20, 1, 4, 23},
        {false, 1, 10, 720, 40, 20, 3, 52, 70},    // vertical: cy * lines + margin
        {false, 5, 10, 720, 800, 20, 3, 720, 70},  // wider than the frame: exactly W
        {false, -1, 0, 0, 40, 20, 1, 0, 20},       // no frame yet: zero width
        {true, 0, 0, 720, INT32_MAX, INT32_MAX, INT32_MAX, 2147483656,
         int64_t(INT32_MAX) * INT32_MAX + 6},  // 64 bits: no overflow
    };
    for (const Case& c : cases) {
        const TextRenderInput input{text, style, c.caption, c.direction, c.margin, c.frameWidth};
        // A ticker adds the margin instead of 6. Horizontal keeps one line, so 51 + 10 = 61 rounds
        // to 64 and 20 + 10 = 30. Vertical takes cy * lines + margin, so 40 + 10 = 50 becomes 52
        // and 20 * 3 + 10 = 70. A width past frameWidth becomes frameWidth, and a frame width of 0
        // gives 0. The last case needs 64 bits: INT32_MAX + 6 rounds up to 2147483656.
        const TextImageSize size = ComputeTextImageSize(input, c.cx, c.cy, c.lines);
        EXPECT_EQ(size.width, c.width) << c.caption << " " << c.direction << " cx " << c.cx;
        EXPECT_EQ(size.height, c.height) << c.caption << " " << c.direction << " cy " << c.cy;
    }
}

// The expected formats depend on caption, direction and align together, and out-of-range direction
// and align values (7, 9, -4, -3) still map to a format.
TEST(TextImageSizes, FormatsAndRectangles) {
    const std::string text;
    struct Case {
        bool caption;
        int32_t direction, align;
        UINT format;
        LONG top;
    } cases[] = {
        {true, 0, 0, 0x914, 3},  {true, 0, 1, 0x915, 3},    {true, 7, 9, 0x916, 3},
        {false, 0, 0, 0x924, 0}, {false, 0, 2, 0x924, 0},   {false, 1, 0, 0x904, 0},
        {false, 1, 1, 0x905, 0}, {false, -4, -3, 0x906, 0},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.align = c.align;
        // The margin 10 and frame width 720 are fixed, so only caption, direction and align vary
        // between cases.
        const TextRenderInput input{text, style, c.caption, c.direction, 10, 720};
        EXPECT_EQ(TextDrawFormat(input), c.format) << c.caption << c.direction << c.align;
        // A caption's rectangle starts 3 pixels down, the top half of its 6 pixels of padding, and
        // a ticker's starts at the top. Left, right and bottom are always 0, the given width and
        // the given height.
        const RECT rect = TextDrawRect(input, 40, 30);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.right, 40);
        EXPECT_EQ(rect.bottom, 30);
    }
}

// The expected bytes are one row of width * bitCount bits, rounded up to 4 bytes, times the row
// count taken as positive. For example, 24 bits * 5 = 15 bytes gives 16 * 3 = 48, and 1 bit * 9 =
// 2 bytes gives 4 * 2 = 8. Zero or negative width, a null header and a total past 32 bits all give
// 0.
TEST(TextImageSizes, DibImageSize) {
    struct Case {
        WORD bitCount;
        LONG width, height;
        DWORD bytes;
    } cases[] = {
        {32, 24, -22, 2112},   {32, 24, 22, 2112}, {24, 5, 3, 48}, {1, 9, 2, 8},
        {8, 0, 5, 0},          {32, -4, 4, 0},     {16, 3, 1, 8},  {32, INT32_MAX, INT32_MAX, 0},
        {32, 1, INT32_MIN, 0},  // 2^31 rows of 4 bytes: beyond 32 bits
    };
    for (const Case& c : cases) {
        // biSizeImage is 0, so the size has to be worked out from width, height and bitCount.
        BITMAPINFOHEADER header{40, c.width, c.height, 1, c.bitCount, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(DibImageSize(&header), c.bytes)
            << c.bitCount << " " << c.width << " " << c.height;
    }
    EXPECT_EQ(DibImageSize(nullptr), 0u);
}

// Gives the rendering tests below the TextRenderTest fixture under their own suite name.
class TextRenderer : public TextRenderTest {};

// The width is expected from the extent of "iiiiiii", the line with the most characters, measured
// in the same font, and not from whichever line draws widest.
TEST_F(TextRenderer, SizeIsTheMeasuredLongestLine) {
    CCaptionLayer caption;
    caption.SetFont(TestFont("DejaVu Sans", 20));
    caption.SetText("iiiiiii\nWW\nabc");  // the widest line in pixels is not the longest
    ASSERT_EQ(caption.Render(2, true, kFrame), S_OK);
    // Measure the same way the renderer does.
    HDC dc = CreateCompatibleDC(nullptr);
    const LOGFONTA logfont = TestFont("DejaVu Sans", 20);
    HFONT font = CreateFontIndirectA(&logfont);
    // The old object is put back before the font is deleted, so the font is no longer selected
    // into the DC when it goes.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPointA(dc, "iiiiiii", 7, &size));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    const LayerImage& image = caption.Image();
    // (cx + 6 + 3) / 4 * 4 rounds cx plus the caption padding up to a multiple of 4. The height is
    // 3 lines of 20 plus 6.
    EXPECT_EQ(image.width, (size.cx + 6 + 3) / 4 * 4);
    EXPECT_EQ(image.height, 3 * 20 + 6);
    EXPECT_EQ(image.width % 4, 0);
    // A caption's buffer has no spare row, unlike the ticker's below.
    EXPECT_EQ(image.pixels.Size(), size_t(image.width) * image.height * 4) << "exactly height rows";
    EXPECT_EQ(caption.RenderedSize().width, image.width);
}

// Black glyphs in a one-pixel white ring, the key everywhere else.
TEST_F(TextRenderer, DefaultStyleIsBlackTextInAWhiteRingOnTheKey) {
    CCaptionLayer caption;
    caption.SetText("Hi\xED\x95\x9C");  // the default font: "Gulim", Korean character set
    ASSERT_EQ(caption.Render(2, true, kFrame), S_OK);
    ASSERT_TRUE(caption.IsShown());
    const LayerImage& image = caption.Image();
    ASSERT_EQ(image.format, LayerPixelFormat::kBgraKeyed);
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            // Every pixel is 32 bits with a zero top byte, and is either glyph ink, outline or
            // kTextKeyColor.
            const uint32_t pixel = PixelAt(image, x, y);
            colours.insert(pixel);
            EXPECT_EQ(pixel >> 24, 0u) << "the fourth byte is 0";
            if (pixel != 0) continue;
            // A fully black glyph pixel: its four neighbours carry ink or ring, never the key.
            const int dx[] = {0, -1, 1, 0}, dy[] = {-1, 0, 0, 1};
            for (int k = 0; k < 4; ++k) {
                EXPECT_NE(PixelAt(image, x + dx[k], y + dy[k]), kTextKeyColor) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(colours.count(0x00000000)) << "black glyph pixels";
    EXPECT_TRUE(colours.count(0x00FFFFFF)) << "white ring pixels";
    EXPECT_TRUE(colours.count(kTextKeyColor));
    // The borders of the image hold only the key (3 rows above the text, the padding).
    for (int32_t x = 0; x < image.width; ++x) EXPECT_EQ(PixelAt(image, x, 0), kTextKeyColor);
    // Each row has one span from its first to its last non-key column. Outside the span only the
    // key may appear, and both ends must be non-key, so the span is tight. Row 0 lies in the top
    // padding and so is empty.
    ASSERT_EQ(image.rowSpans.size(), size_t(image.height));
    EXPECT_TRUE(image.rowSpans[0].Empty());
    for (int32_t y = 0; y < image.height; ++y) {
        const RowSpan span = image.rowSpans[size_t(y)];
        for (int32_t x = 0; x < image.width; ++x) {
            const bool inside = x >= span.first && x <= span.last;
            if (!inside) {
                EXPECT_EQ(PixelAt(image, x, y), kTextKeyColor) << x << "," << y;
            }
        }
        if (!span.Empty()) {
            EXPECT_NE(PixelAt(image, span.first, y), kTextKeyColor);
            EXPECT_NE(PixelAt(image, span.last, y), kTextKeyColor);
        }
    }
}

TEST_F(TextRenderer, NoOutlineAndKeyColouredTextLeaveOnlyTheKeyAndTheEdges) {
    CCaptionLayer caption;
    caption.SetFont(TestFont("DejaVu Sans", 20));
    caption.SetText("Hx");
    // An outline colour with 0xFF in its top byte turns the ring off.
    caption.SetOutlineColor(0xFF00FF00);  // no outline
    caption.SetTextColor(0xAB0000FF);     // the top byte is ignored: red
    ASSERT_EQ(caption.Render(2, true, kFrame), S_OK);
    std::set<uint32_t> colours;
    const LayerImage& image = caption.Image();
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) colours.insert(PixelAt(image, x, y));
    // COLORREF 0x000000FF keeps red in its low byte, yet it reads back from the image as
    // 0x00FF0000.
    EXPECT_TRUE(colours.count(0x00FF0000));
    EXPECT_FALSE(colours.count(0x00FFFFFF)) << "no white ring";

    // Text in the key colour vanishes where fully covered; its edges mixed with the white
    // outline stay.
    caption.SetOutlineColor(kWhite);
    // Key-coloured text over a white outline: fully covered pixels become the key, so they drop
    // out.
    caption.SetTextColor(kTextKeyColor);
    ASSERT_EQ(caption.Render(2, true, kFrame), S_OK);
    const LayerImage& keyed = caption.Image();
    bool edges = false;
    bool fullKey = false;
    for (int32_t y = 0; y < keyed.height; ++y) {
        for (int32_t x = 0; x < keyed.width; ++x) {
            const uint32_t pixel = PixelAt(keyed, x, y);
            edges |= pixel != kTextKeyColor && pixel != 0x00FFFFFF;
            // Only pixels past x = 3 and y = 3 count, so the key in the padding border cannot
            // satisfy the check alone.
            fullKey |= pixel == kTextKeyColor && x > 3 && y > 3;
        }
    }
    EXPECT_TRUE(edges) << "edges mixing white and the key colour remain";
    EXPECT_TRUE(fullKey);
}

// A back colour with a zero top byte switches the image to YUY2 at 2 bytes per pixel. The first
// macropixel must equal ColorToYuy2 of that colour, and every row span covers the full width
// because the box hides nothing.
TEST_F(TextRenderer, OpaqueBackgroundIsAYuy2Box) {
    CCaptionLayer caption;
    caption.SetFont(TestFont("DejaVu Sans", 20));
    caption.SetText("Box");
    caption.SetBackColor(0x000000FF);  // red
    ASSERT_EQ(caption.Render(2, true, kFrame), S_OK);
    const LayerImage& image = caption.Image();
    ASSERT_EQ(image.format, LayerPixelFormat::kYuy2);
    EXPECT_EQ(image.pixels.Size(), size_t(image.width) * image.height * 2);
    uint32_t corner;
    std::memcpy(&corner, image.pixels.Data(), 4);
    EXPECT_EQ(corner, ColorToYuy2(0x000000FF)) << "the box is red";
    for (const RowSpan& span : image.rowSpans) {
        EXPECT_EQ(span.first, 0);
        EXPECT_EQ(span.last, image.width - 1);
    }
}

TEST_F(TextRenderer, TickerBufferHasASpareRowAndAVerticalTickerFitsTheFrame) {
    CTickerLayer ticker;
    ticker.SetFont(TestFont("DejaVu Sans", 20));
    ticker.SetText("two\nlines");
    ASSERT_EQ(ticker.Render(0, true, kFrame), S_OK);
    const LayerImage& horizontal = ticker.Image();
    // A horizontal ticker draws one line whatever the line breaks, so the height is cy + margin =
    // 20 + 10.
    EXPECT_EQ(horizontal.height, 20 + 10) << "one line however many breaks";
    // The ticker buffer holds height + 1 rows, one more than the image.
    EXPECT_EQ(horizontal.pixels.Size(), size_t(horizontal.width) * (horizontal.height + 1) * 4);

    ticker.SetText(std::string(200, 'W').c_str());
    // For a vertical ticker, 200 'W' characters measure wider than the 322-pixel frame, so the
    // width is capped at exactly 322.
    ASSERT_EQ(ticker.Render(1, true, FrameSize{322, 200}), S_OK);
    EXPECT_EQ(ticker.Image().width, 322) << "narrowed to the frame, even";
    EXPECT_EQ(ticker.Image().height, 30);
    ticker.SetText("1\n1234\n12");
    ASSERT_EQ(ticker.Render(1, true, kFrame), S_OK);
    // A vertical ticker stacks its lines: 3 * 20 + 10.
    EXPECT_EQ(ticker.Image().height, 3 * 20 + 10);
}

TEST_F(TextRenderer, TickerDirectionResetsTheScrollOnlyWhenItChanges) {
    CTickerLayer ticker;
    ticker.SetText("news");
    ASSERT_EQ(ticker.Render(0, true, kFrame), S_OK);
    // Motion state is set by hand so the test can see whether the next Render keeps it or resets
    // it.
    ticker.Motion().pos = 123;
    ticker.Motion().pauseFrames = 4.0;
    ticker.Motion().fraction = 0.5;
    ASSERT_EQ(ticker.Render(0, true, kFrame), S_OK);
    EXPECT_EQ(ticker.Motion().pos, 123) << "same direction: goes on where it was";
    EXPECT_EQ(ticker.Motion().pauseFrames, 4.0);

    ASSERT_EQ(ticker.Render(1, true, kFrame), S_OK);
    EXPECT_EQ(ticker.Direction(), TickerDirection::kVertical);
    // Switching to vertical restarts at the frame's height, 576, and clears the pause and the
    // carried fraction.
    EXPECT_EQ(ticker.Motion().pos, 576) << "vertical enters at the bottom";
    EXPECT_EQ(ticker.Motion().pauseFrames, 0.0);
    EXPECT_EQ(ticker.Motion().fraction, 0.0);
    ticker.Motion().pos = 77;
    ASSERT_EQ(ticker.Render(1, true, kFrame), S_OK);
    EXPECT_EQ(ticker.Motion().pos, 77);

    // Hiding in another direction still switches it.
    EXPECT_EQ(ticker.Render(0, false, kFrame), S_OK);
    EXPECT_EQ(ticker.Direction(), TickerDirection::kHorizontal);
    // The switch back to horizontal restarts at the frame's width, 720, even though the call hides
    // the ticker and empties its image.
    EXPECT_EQ(ticker.Motion().pos, 720);
    EXPECT_FALSE(ticker.IsShown());
    EXPECT_TRUE(ticker.Image().Empty());
}

// Every failure: result 1, not shown, no image, no GDI object left (the fixture checks).
TEST_F(TextRenderer, FailuresLeaveNoImageAndNoGdiObject) {
    // index goes both to layers.For and to Render as its first argument: 0 and 1 for the ticker
    // and 2 for the caption. The margin is always set on layers.ticker.
    struct Case {
        const char* what;
        int index;
        std::string text;
        LONG fontHeight;
        int32_t margin;
        FrameSize frame;
    } cases[] = {
        {"empty ticker without margin", 0, "", 20, 0, kFrame},
        {"font taller than any picture", 2, "a", INT32_MAX, 10, kFrame},
        {"most negative height", 0, "a", INT32_MIN, 10, kFrame},
        {"vertical ticker before a frame", 1, "a", 20, 10, FrameSize{}},
        {"wider than the limit", 0, std::string(2000, 'W'), 48, 10, kFrame},
        {"taller than the limit", 2, std::string(1 << 20, '\n') + "x", 20, 10, kFrame},
    };
    for (const Case& c : cases) {
        TextLayers layers;
        CTextLayer& layer = layers.For(c.index);
        layer.SetText("shown before");
        layer.SetFont(TestFont("DejaVu Sans", 20));
        // Each case first shows an image, so the failing Render has to clear a layer that was
        // visible.
        ASSERT_EQ(layer.Render(c.index, true, kFrame), S_OK) << c.what;
        layer.SetText(c.text.c_str());
        layers.ticker.SetMargin(c.margin);
        layer.SetFont(TestFont("DejaVu Sans", c.fontHeight));
        EXPECT_EQ(layer.Render(c.index, true, c.frame), S_FALSE) << c.what;
        EXPECT_FALSE(layer.IsShown()) << c.what;
        EXPECT_TRUE(layer.Image().Empty()) << c.what;
        // Hiding returns S_OK even right after the failed render.
        EXPECT_EQ(layer.Render(c.index, false, c.frame), S_OK) << "hiding always succeeds";
    }
}

TEST_F(TextRenderer, AnyTextRenders) {
    // The nine-byte string is built with an explicit length.
    const std::string texts[] = {
        "",
        "\n\n\n",
        std::string("\x01\x02\t\x1B[31m\x7F", 9),
        "\xFF\xFE\xC3(\xED\xA0\x80",  // invalid UTF-8
        std::string(1 << 20, 'a'),    // 1 MiB on one line: wider than the limit
        std::string(300, ' ') + "x",
    };
    for (const std::string& text : texts) {
        CCaptionLayer caption;
        caption.SetFont(TestFont("DejaVu Sans", 12));
        caption.SetText(text.c_str());
        const HRESULT result = caption.Render(2, true, kFrame);
        // Whatever the bytes, rendering returns S_OK or S_FALSE, and the layer is shown exactly
        // when it returned S_OK.
        EXPECT_TRUE(result == S_OK || result == S_FALSE);
        EXPECT_EQ(caption.IsShown(), result == S_OK);
    }
}

}  // namespace
