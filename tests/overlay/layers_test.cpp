// The layer classes on their own: the one rule that a change of look hides a prepared layer, the
// values each setter stores, the ticker's motion bookkeeping, the canvas's resizing and the row
// spans of a prepared image.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "overlay/caption_layer.h"
#include "overlay/drawing_canvas.h"
#include "overlay/image_slot.h"
#include "overlay/layer_image.h"
#include "overlay/ticker_layer.h"

namespace {

// Builds a keyed BGRA image from one DWORD per pixel, 4 bytes each, in row order; the caller keeps
// width times height equal to the count, as in 2 x 1 with {1, 2}, which gives 8 bytes. EXPECT is
// used instead of ASSERT because gtest's ASSERT macros only work in functions that return void.
LayerImage KeyedImage(int32_t width, int32_t height, const std::vector<DWORD>& pixels) {
    LayerImage image;
    image.width = width;
    image.height = height;
    image.format = LayerPixelFormat::kBgraKeyed;
    EXPECT_TRUE(image.pixels.Allocate(pixels.size() * 4));
    std::memcpy(image.pixels.Data(), pixels.data(), pixels.size() * 4);
    return image;
}

// Each case starts from a fresh caption and a fresh ticker, both presented a 2 x 1 image so both
// begin shown. The changed layer must be hidden exactly when the case says so, must still hold its
// image of width 2, and the layer the case did not touch must stay shown.
TEST(TextLayer, EverySetterOfItsLookHidesItAndThePositionDoesNot) {
    LOGFONTA font{};
    font.lfHeight = -20;
    // Each case changes one layer of a caption and a ticker and names the one it changed.
    using Set = std::function<CTextLayer&(CCaptionLayer&, CTickerLayer&)>;
    struct Case {
        const char* name;
        Set set;
        bool hides;
    };
    // onBoth runs a setter that every CTextLayer has, but only on the ticker, and ignores the
    // caption argument. The caption is then the "other" layer checked. onTicker does the same for
    // setters that only the ticker has.
    const auto onBoth = [](std::function<void(CTextLayer&)> change) -> Set {
        return [change](CCaptionLayer&, CTickerLayer& t) -> CTextLayer& {
            change(t);
            return t;
        };
    };
    const auto onTicker = [](std::function<void(CTickerLayer&)> change) -> Set {
        return [change](CCaptionLayer&, CTickerLayer& t) -> CTextLayer& {
            change(t);
            return t;
        };
    };
    // Only two cases keep the layer shown. RestartPass with a 16 x 8 frame only moves the ticker's
    // motion. The position case returns the caption, so for it the ticker is the untouched layer.
    const Case cases[] = {
        {"text", onBoth([](CTextLayer& l) { l.SetText("x"); }), true},
        {"null text", onBoth([](CTextLayer& l) { l.SetText(nullptr); }), true},
        {"font", onBoth([&](CTextLayer& l) { l.SetFont(font); }), true},
        {"text colour", onBoth([](CTextLayer& l) { l.SetTextColor(7); }), true},
        {"back colour", onBoth([](CTextLayer& l) { l.SetBackColor(7); }), true},
        {"outline colour", onBoth([](CTextLayer& l) { l.SetOutlineColor(7); }), true},
        {"align", onBoth([](CTextLayer& l) { l.SetAlign(0); }), true},
        {"repeat", onTicker([](CTickerLayer& l) { l.SetRepeatSeconds(3); }), true},
        {"speed", onTicker([](CTickerLayer& l) { l.SetSpeedTenths(7); }), true},
        {"margin", onTicker([](CTickerLayer& l) { l.SetMargin(2); }), true},
        {"restart pass", onTicker([](CTickerLayer& l) {
             l.RestartPass({16, 8});
         }),
         false},
        {"position",
         [](CCaptionLayer& c, CTickerLayer&) -> CTextLayer& {
             c.SetPosition(5, 5);
             return c;
         },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CCaptionLayer caption;
        CTickerLayer ticker;
        caption.Present(KeyedImage(2, 1, {1, 2}));
        ticker.Present(KeyedImage(2, 1, {1, 2}));
        CTextLayer& layer = k.set(caption, ticker);
        EXPECT_EQ(layer.IsShown(), !k.hides);
        EXPECT_EQ(layer.Image().width, 2) << "hiding keeps the image until the next render";
        // The untouched layer is found by comparing addresses. The static_cast gives both branches
        // of the conditional the same type, CTextLayer&.
        CTextLayer& other = &layer == &caption ? static_cast<CTextLayer&>(ticker) : caption;
        EXPECT_TRUE(other.IsShown());
    }
}

TEST(TextLayer, StoresWhatItsSettersAreGiven) {
    CTickerLayer ticker;
    // The literal holds a NUL after "ab", and the stored text ends there.
    ticker.SetText("ab\0cd");
    EXPECT_EQ(ticker.Text(), "ab");
    ticker.SetText(nullptr);
    EXPECT_EQ(ticker.Text(), "");
    // The double speed is the tenths divided by ten: 25 gives 2.5, -7 gives -0.7 and 333 gives
    // 33.3. Negative values are kept, not clamped. Settings holds both the integer and the derived
    // value.
    for (const auto& [tenths, speed] : {std::pair{25, 2.5}, {-7, -0.7}, {333, 33.3}, {0, 0.0}}) {
        ticker.SetSpeedTenths(tenths);
        EXPECT_EQ(ticker.Settings().speedTenths, tenths);
        EXPECT_DOUBLE_EQ(ticker.Settings().speed, speed);
    }
    // A negative margin becomes 0, INT_MIN included, while 9 is kept as given.
    for (const auto& [given, kept] : {std::pair{-4, 0}, {INT_MIN, 0}, {0, 0}, {9, 9}}) {
        ticker.SetMargin(given);
        EXPECT_EQ(ticker.Settings().margin, kept);
    }
    CCaptionLayer caption;
    // Each axis is clamped to 0..100, so 150 becomes 100 and -3 becomes 0.
    caption.SetPosition(150, -3);
    EXPECT_EQ(caption.Position().x, 100);
    EXPECT_EQ(caption.Position().y, 0);
}

TEST(TextLayer, TickerRestartsAtTheFarEdgeOfItsAxis) {
    CTickerLayer ticker;
    // Setting pos to 3 first shows that RestartPass overwrites it. Horizontally the new pos is the
    // frame width, 720. After TurnTo(1) the ticker is vertical and the new pos is the height, 576.
    ticker.Motion().pos = 3;
    ticker.RestartPass({720, 576});
    EXPECT_EQ(ticker.Motion().pos, 720);
    ticker.TurnTo(1, {720, 576});
    EXPECT_EQ(ticker.Direction(), TickerDirection::kVertical);
    ticker.Motion().pos = 3;
    ticker.RestartPass({720, 576});
    EXPECT_EQ(ticker.Motion().pos, 576);
}

TEST(TextLayer, OnlyAShownVerticalOpaqueTickerCoversTheFrame) {
    struct Case {
        bool shown;
        int direction;
        COLORREF back;
        bool covers;
    };
    // A ticker covers the frame only when it is shown and has a nonzero direction, since both 1
    // and -5 count as vertical. The back colours with top byte 0x00 or 0x01 cover; the one with
    // top byte 0xFF does not.
    const Case cases[] = {
        {true, 1, 0x00102030, true},  {true, -5, 0x01000000, true},  {true, 0, 0x00102030, false},
        {true, 1, 0xFF102030, false}, {false, 1, 0x00102030, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.shown << "/" << k.direction << "/" << k.back);
        CTickerLayer layer;
        layer.SetBackColor(k.back);
        layer.TurnTo(k.direction, {720, 576});
        // Presenting an empty image is enough to make the layer shown.
        if (k.shown) layer.Present(LayerImage{});
        EXPECT_EQ(layer.CoversFrame(), k.covers);
    }
}

TEST(ImageSlot, PlacementSettersClampAndHide) {
    CImageSlot slot;
    const auto show = [&] { slot.Present(LayerImage{}); };
    // show() presents again before each setter, so each setter's hiding is seen on its own. The
    // clamps are 150 to 100, -3 to 0, scale -1 to 0 and opacity 300 to 255.
    show();
    slot.SetPosition(150, -3);
    EXPECT_FALSE(slot.IsShown());
    EXPECT_EQ(slot.Placement().posX, 100);
    EXPECT_EQ(slot.Placement().posY, 0);
    show();
    slot.SetScale(-1);
    EXPECT_FALSE(slot.IsShown());
    EXPECT_EQ(slot.Placement().scale, 0);
    show();
    slot.SetOpacity(300);
    EXPECT_FALSE(slot.IsShown());
    EXPECT_EQ(slot.Placement().opacity, 255);
    show();
    // Unlike the setters, Discard also empties the image.
    slot.Discard();
    EXPECT_FALSE(slot.IsShown());
    EXPECT_TRUE(slot.Image().Empty());
}

TEST(DrawingCanvas, ResizeKeepsTheCommonBytesAndZeroesTheRest) {
    CDrawingCanvas canvas;
    // Pixels are allocated lazily. Allocate fails before any size is known, and after Resize the
    // pens still see width 0 until Allocate runs.
    EXPECT_FALSE(canvas.Allocate()) << "no size yet";
    canvas.Resize({8, 4});
    EXPECT_EQ(canvas.Pixels(), nullptr) << "allocated when first drawn on";
    EXPECT_EQ(canvas.DrawPen().brush.canvasWidth, 0) << "nothing to draw on yet";
    ASSERT_TRUE(canvas.Allocate());
    ASSERT_NE(canvas.Pixels(), nullptr);
    EXPECT_EQ(canvas.DrawPen().brush.canvasWidth, 8);
    // A fresh 8 x 4 canvas is 8 * 4 * 4 = 128 zero bytes. Filling it with 1..128 stays below 256,
    // so no value wraps.
    for (int i = 0; i < 8 * 4 * 4; ++i) ASSERT_EQ(canvas.Pixels()[i], 0) << i;
    for (int i = 0; i < 8 * 4 * 4; ++i) canvas.Pixels()[i] = static_cast<BYTE>(i + 1);

    BYTE* const pixels = canvas.Pixels();
    // A resize to the same size keeps the buffer pointer, and Allocate on an existing buffer
    // returns true without replacing it.
    canvas.Resize({8, 4});
    EXPECT_EQ(canvas.Pixels(), pixels) << "same size: same canvas";
    EXPECT_TRUE(canvas.Allocate());
    EXPECT_EQ(canvas.Pixels(), pixels);
    // Growing to 16 x 4 gives 256 bytes. The first 128 keep their values byte for byte rather than
    // row for row, so the old 8-wide rows end up packed into the first two new rows. The rest are
    // zero, and both pens take the new size.
    canvas.Resize({16, 4});
    EXPECT_EQ(canvas.Width(), 16);
    EXPECT_EQ(canvas.DrawPen().brush.canvasWidth, 16);
    EXPECT_EQ(canvas.ErasePen().brush.canvasHeight, 4);
    for (int i = 0; i < 16 * 4 * 4; ++i) {
        ASSERT_EQ(canvas.Pixels()[i], i < 8 * 4 * 4 ? static_cast<BYTE>(i + 1) : 0) << i;
    }
    // A 0 x 0 size frees the pixels and resets the pens' width to 0.
    canvas.Resize({0, 0});
    EXPECT_EQ(canvas.Pixels(), nullptr);
    EXPECT_EQ(canvas.Width(), 0);
    EXPECT_EQ(canvas.DrawPen().brush.canvasWidth, 0);

    // A canvas without pixels only records a new size.
    CDrawingCanvas unused;
    // Only the last recorded size counts, so the first Allocate gives zeroed 16 x 2 pixels.
    unused.Resize({8, 4});
    unused.Resize({16, 2});
    EXPECT_EQ(unused.Pixels(), nullptr);
    ASSERT_TRUE(unused.Allocate());
    for (int i = 0; i < 16 * 2 * 4; ++i) ASSERT_EQ(unused.Pixels()[i], 0) << i;
}

TEST(LayerImage, RowSpansMarkTheColumnsThatAreNotKey) {
    // The key is compared against the whole DWORD. A pixel of 0 therefore differs from it, and row
    // 3's span reaches column 4.
    constexpr DWORD K = 0x00FF00FF;
    LayerImage image = KeyedImage(5, 4,
                                  {
                                      K, 1, K, 2, K,  // 1..3
                                      K, K, K, K, K,  // empty
                                      3, K, K, K, K,  // 0..0
                                      4, 5, 6, 7, 0,  // 0..4 (0 is a colour, not the key)
                                  });
    image.key = K;
    // Each row's span runs from the first to the last column that is not the key. A row made only
    // of key pixels is empty.
    FindRowSpans(image);
    ASSERT_EQ(image.rowSpans.size(), 4u);
    EXPECT_EQ(image.rowSpans[0].first, 1);
    EXPECT_EQ(image.rowSpans[0].last, 3);
    EXPECT_TRUE(image.rowSpans[1].Empty());
    EXPECT_EQ(image.rowSpans[2].first, 0);
    EXPECT_EQ(image.rowSpans[2].last, 0);
    EXPECT_EQ(image.rowSpans[3].first, 0);
    EXPECT_EQ(image.rowSpans[3].last, 4);

    // For YUY2 the pixel values are not looked at: each of the 4 rows spans columns 0..4.
    image.format = LayerPixelFormat::kYuy2;  // every pixel is drawn
    FindRowSpans(image);
    for (const RowSpan& span : image.rowSpans) {
        EXPECT_EQ(span.first, 0);
        EXPECT_EQ(span.last, 4);
    }
    // The assignment empties the image before the call, so a default image yields no spans at all.
    FindRowSpans(image = LayerImage{});
    EXPECT_TRUE(image.rowSpans.empty());
}

}  // namespace
