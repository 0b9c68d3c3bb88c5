// IOverlayControl on a filter outside any graph: defaults, rejected arguments, clamping, the index
// rules, the shown flags and the text lengths.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/overlay/overlay_probe.h"

namespace {

// Each test gets a new filter and its IOverlayControl. TearDown checks that the filter is freed
// and that the count of live CBaseObject instances returns to where it started.
class Control : public ::testing::Test {
  protected:
    void SetUp() override {
        // The count is taken before the filter is created, so any object the test leaves alive
        // makes the two counts differ in TearDown.
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_filter = OverlayFilterProbe::Create();
        ASSERT_NE(m_filter, nullptr);
        // TearDown releases only m_filter and expects the count to reach 0, so the pointer from
        // Control() must not hold a reference of its own.
        c = m_filter->Control();
    }
    void TearDown() override {
        // A result above 0 means some other reference still keeps the filter alive.
        EXPECT_EQ(m_filter->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsBefore);
    }
    CCaptionLayer& Caption() { return m_filter->Caption(); }
    CTickerLayer& Ticker() { return m_filter->Ticker(); }
    // The slot is passed through unchecked; the tests use only 0 and 1.
    CImageSlot& Slot(int slot) { return m_filter->ImageSlot(slot); }
    // As a successful render leaves them (with an empty image: nothing is composited here).
    void ShowEverything() {
        // Presenting an empty LayerImage sets each layer's shown flag. Tests can then see which
        // calls clear a flag and which leave it set.
        for (CPreparedLayer* layer :
             {static_cast<CPreparedLayer*>(&Caption()), static_cast<CPreparedLayer*>(&Ticker()),
              static_cast<CPreparedLayer*>(&Slot(0)), static_cast<CPreparedLayer*>(&Slot(1))}) {
            layer->Present(LayerImage{});
        }
    }
    // Passing one less than the buffer size keeps the last byte zero, because GetText copies no
    // terminator. The result is always a C string, cut to 63 bytes at most.
    std::string Text(int index) {
        char buffer[64] = {};
        EXPECT_EQ(c->GetText(index, buffer, sizeof buffer - 1), S_OK);
        return buffer;
    }

    LONG m_objectsBefore = 0;
    OverlayFilterProbe* m_filter = nullptr;
    IOverlayControl* c = nullptr;
};

// Index 0 (the ticker) and index 2 (the caption) must report the same defaults.
TEST_F(Control, StartsWithTheDefaults) {
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        LOGFONTA font;
        // With every field filled with a non-default byte, each expectation proves that
        // GetTextFont wrote that field rather than finding it already zero.
        std::memset(&font, 0xCC, sizeof font);
        // The expectations read font itself, so the getter copies through the pointer it is handed
        // rather than swapping in another pointer.
        LOGFONTA* target = &font;
        ASSERT_EQ(c->GetTextFont(index, &target), S_OK);
        EXPECT_EQ(font.lfHeight, 14);
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfEscapement, 0);
        EXPECT_EQ(font.lfOrientation, 0);
        EXPECT_EQ(font.lfWeight, 400);
        EXPECT_EQ(font.lfItalic | font.lfUnderline | font.lfStrikeOut, 0);
        EXPECT_EQ(font.lfCharSet, 129);
        EXPECT_EQ(font.lfOutPrecision | font.lfClipPrecision | font.lfQuality, 0);
        EXPECT_EQ(font.lfPitchAndFamily, 0);
        // The literal zero-fills the rest of the array, so the memcmp over all LF_FACESIZE bytes
        // also checks the padding after the name.
        char face[LF_FACESIZE] = "Gulim";  // zero-padded
        EXPECT_EQ(std::memcmp(font.lfFaceName, face, LF_FACESIZE), 0);

        // Each output starts at a value other than its expected default, so a getter that writes
        // nothing fails.
        COLORREF fore = 1, back = 1, outline = 1;
        int align = 0;
        EXPECT_EQ(c->GetTextForeColor(index, &fore), S_OK);
        EXPECT_EQ(c->GetTextBackColor(index, &back), S_OK);
        EXPECT_EQ(c->GetTextOutlineColor(index, &outline), S_OK);
        EXPECT_EQ(c->GetTextAlign(index, &align), S_OK);
        EXPECT_EQ(fore, 0x00000000u);
        // Unlike the other two colours, the background default has its top byte set.
        EXPECT_EQ(back, 0xFF000000u);
        EXPECT_EQ(outline, 0x00FFFFFFu);
        EXPECT_EQ(align, 1);
        EXPECT_EQ(Text(index), "");
        // Starting from true means the false below must come from IsTextShown.
        bool shown = true;
        EXPECT_EQ(c->IsTextShown(index, &shown), S_OK);
        EXPECT_FALSE(shown);
    }
    // These are ticker-only values, read with index 0.
    int repeat = 0, speed = 0, x = 0, y = 0;
    EXPECT_EQ(c->GetTickerRepeat(0, &repeat), S_OK);
    EXPECT_EQ(c->GetTickerSpeed(0, &speed), S_OK);
    EXPECT_EQ(c->GetCaptionPosition(&x, &y), S_OK);
    EXPECT_EQ(repeat, -1);
    EXPECT_EQ(speed, 25);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    // Both image slots share the same defaults.
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        int ix = -1, iy = -1, scale = 0, opacity = 0;
        bool shown = true;
        EXPECT_EQ(c->GetImagePosition(slot, &ix, &iy), S_OK);
        EXPECT_EQ(c->GetImageScale(slot, &scale), S_OK);
        EXPECT_EQ(c->GetImageOpacity(slot, &opacity), S_OK);
        EXPECT_EQ(c->IsImageShown(slot, &shown), S_OK);
        EXPECT_EQ(ix, 0);
        EXPECT_EQ(iy, 0);
        EXPECT_EQ(scale, 100);
        EXPECT_EQ(opacity, 255);
        EXPECT_FALSE(shown);
    }
    // What the interface cannot show yet: run-time state and the pens.
    EXPECT_EQ(Ticker().RenderedIndex(), 0);
    // These values are reached only through the probe's layer accessors.
    EXPECT_EQ(Ticker().Direction(), TickerDirection::kHorizontal);
    EXPECT_EQ(Ticker().Motion().pos, -1);
    // The double speed is the tenths value divided by 10: the 25 read above gives 2.5.
    EXPECT_EQ(Ticker().Settings().speed, 2.5);
    EXPECT_EQ(Ticker().Settings().margin, 10);
    // This is the frame rate assumed before any media type is known.
    EXPECT_EQ(m_filter->FrameRate(), 25.0);
    // The two pens differ in every field checked here.
    const Brush& draw = m_filter->Drawing().DrawPen().brush;
    EXPECT_EQ(draw.kind, 1);
    EXPECT_EQ(draw.color, 0x00FF00FFu);
    EXPECT_EQ(draw.alpha, 255u);
    EXPECT_EQ(draw.radius, 1);
    const Brush& erase = m_filter->Drawing().ErasePen().brush;
    EXPECT_EQ(erase.kind, 4);
    EXPECT_EQ(erase.color, 0u);
    EXPECT_EQ(erase.alpha, 0u);
    EXPECT_EQ(erase.radius, 3);
    EXPECT_FALSE(m_filter->Drawing().IsShown());
    EXPECT_EQ(m_filter->Drawing().CursorX() | m_filter->Drawing().CursorY(), 0);
}

// Every rejected call returns 1, writes nothing and changes no setting or flag.
TEST_F(Control, RejectedArgumentsReturnOneAndChangeNothing) {
    // Texts are set first so the GetText rejections have something they could copy. The checks at
    // the end show the texts survived every call.
    ASSERT_EQ(c->SetText(2, "abc"), S_OK);
    ASSERT_EQ(c->SetText(0, "xyz"), S_OK);
    // With every flag set, a rejected call that cleared one fails the IsShown check in the loop.
    ShowEverything();
    const TextStyle tickerBefore = Ticker().Style();
    const TextStyle captionBefore = Caption().Style();
    // These snapshots are compared byte for byte after each call.
    const ImagePlacement placementBefore[] = {Slot(0).Placement(), Slot(1).Placement()};

    // The '#' bytes act as a canary: any write by a rejected call shows up in the loop's check.
    char buffer[4] = {'#', '#', '#', '#'};
    // This is a non-null pointer to a null pointer, a different case from passing null itself.
    LOGFONTA* nullFont = nullptr;
    int value = 1234, other = 5678;
    bool flag = true;
    // Each call captures the canaries by reference. The cases cover null outputs, sizes 0 and -1,
    // slots outside 0 and 1, and background colour 0 for both layers.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetText null buffer", [&] { return c->GetText(2, nullptr, 4); }},
        {"GetText size 0", [&] { return c->GetText(2, buffer, 0); }},
        {"GetText size -1", [&] { return c->GetText(0, buffer, -1); }},
        {"GetTextFont null", [&] { return c->GetTextFont(2, nullptr); }},
        {"GetTextFont null target", [&] { return c->GetTextFont(2, &nullFont); }},
        {"SetTextFont null", [&] { return c->SetTextFont(0, nullptr); }},
        {"GetTextForeColor null", [&] { return c->GetTextForeColor(0, nullptr); }},
        {"GetTextBackColor null", [&] { return c->GetTextBackColor(0, nullptr); }},
        {"SetTextBackColor 0 ticker", [&] { return c->SetTextBackColor(0, 0); }},
        {"SetTextBackColor 0 caption", [&] { return c->SetTextBackColor(2, 0); }},
        {"GetTextOutlineColor null", [&] { return c->GetTextOutlineColor(2, nullptr); }},
        {"GetTextAlign null", [&] { return c->GetTextAlign(2, nullptr); }},
        {"GetTickerRepeat null", [&] { return c->GetTickerRepeat(0, nullptr); }},
        {"GetTickerSpeed null", [&] { return c->GetTickerSpeed(0, nullptr); }},
        {"IsTextShown null", [&] { return c->IsTextShown(2, nullptr); }},
        {"GetCaptionPosition null x", [&] { return c->GetCaptionPosition(nullptr, &value); }},
        {"GetCaptionPosition null y", [&] { return c->GetCaptionPosition(&value, nullptr); }},
        {"GetImageFile slot 2", [&] { return c->GetImageFile(2, buffer, 4); }},
        {"GetImageFile null", [&] { return c->GetImageFile(0, nullptr, 4); }},
        {"GetImageFile size 0", [&] { return c->GetImageFile(1, buffer, 0); }},
        {"GetImagePosition slot -1", [&] { return c->GetImagePosition(-1, &value, &other); }},
        {"GetImagePosition null x", [&] { return c->GetImagePosition(0, nullptr, &other); }},
        {"GetImagePosition null y", [&] { return c->GetImagePosition(1, &value, nullptr); }},
        {"SetImagePosition slot 2", [&] { return c->SetImagePosition(2, 50, 50); }},
        {"GetImageScale slot 2", [&] { return c->GetImageScale(2, &value); }},
        {"GetImageScale null", [&] { return c->GetImageScale(0, nullptr); }},
        {"SetImageScale slot -1", [&] { return c->SetImageScale(-1, 50); }},
        {"GetImageOpacity slot 5", [&] { return c->GetImageOpacity(5, &value); }},
        {"GetImageOpacity null", [&] { return c->GetImageOpacity(1, nullptr); }},
        {"SetImageOpacity slot 2", [&] { return c->SetImageOpacity(2, 10); }},
        {"IsImageShown slot 2", [&] { return c->IsImageShown(2, &flag); }},
        {"IsImageShown null", [&] { return c->IsImageShown(0, nullptr); }},
        {"RenderImage slot 2", [&] { return c->RenderImage(2, true); }},
    };
    // All canaries and snapshots are checked after every call rather than once at the end, so
    // SCOPED_TRACE names the call that broke them.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // S_FALSE is a success code, so FAILED() would not catch these calls; only a comparison
        // with S_FALSE does.
        EXPECT_EQ(call(), S_FALSE);
        EXPECT_EQ(std::string(buffer, 4), "####");
        EXPECT_EQ(value, 1234);
        EXPECT_EQ(other, 5678);
        EXPECT_TRUE(flag);
        // The byte comparison catches a change in any field of the style.
        EXPECT_EQ(std::memcmp(&Ticker().Style(), &tickerBefore, sizeof(TextStyle)), 0);
        EXPECT_EQ(std::memcmp(&Caption().Style(), &captionBefore, sizeof(TextStyle)), 0);
        for (int slot : {0, 1}) {
            EXPECT_EQ(std::memcmp(&Slot(slot).Placement(), &placementBefore[slot],
                                  sizeof(ImagePlacement)),
                      0);
        }
        EXPECT_TRUE(Ticker().IsShown() && Caption().IsShown() && Slot(0).IsShown() &&
                    Slot(1).IsShown());
    }
    EXPECT_EQ(Text(2), "abc");
    EXPECT_EQ(Text(0), "xyz");
}

// Positions and scales clamp to 0..100 and opacity to 0..255. The margin is clamped only from
// below, at 0.
TEST_F(Control, ValuesAreClampedToTheirRanges) {
    struct Case {
        int given, percent, opacity, margin;
    };
    // For example, 300 gives 100, 255 and 300, and -3 gives 0 for all three.
    const Case cases[] = {
        {INT_MIN, 0, 0, 0},   {-3, 0, 0, 0},
        {0, 0, 0, 0},         {1, 1, 1, 1},
        {100, 100, 100, 100}, {101, 100, 101, 101},
        {150, 100, 150, 150}, {255, 100, 255, 255},
        {300, 100, 255, 300}, {INT_MAX, 100, 255, INT_MAX},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.given);
        int x = -1, y = -1, v = -1;
        ASSERT_EQ(c->SetCaptionPosition(k.given, k.given), S_OK);
        ASSERT_EQ(c->GetCaptionPosition(&x, &y), S_OK);
        EXPECT_EQ(x, k.percent);
        EXPECT_EQ(y, k.percent);
        for (int slot : {0, 1}) {
            // y is given 100 - percent, which is already in range. No case has percent 50, so
            // swapping x and y would always show.
            ASSERT_EQ(c->SetImagePosition(slot, k.given, 100 - k.percent), S_OK);
            ASSERT_EQ(c->GetImagePosition(slot, &x, &y), S_OK);
            EXPECT_EQ(x, k.percent);
            EXPECT_EQ(y, 100 - k.percent);
            ASSERT_EQ(c->SetImageScale(slot, k.given), S_OK);
            ASSERT_EQ(c->GetImageScale(slot, &v), S_OK);
            EXPECT_EQ(v, k.percent);
            ASSERT_EQ(c->SetImageOpacity(slot, k.given), S_OK);
            ASSERT_EQ(c->GetImageOpacity(slot, &v), S_OK);
            EXPECT_EQ(v, k.opacity);
        }
        // INT_MAX is kept, which shows the margin has no upper bound.
        ASSERT_EQ(c->SetTickerMargin(k.given), S_OK);
        EXPECT_EQ(Ticker().Settings().margin, k.margin);
    }
}

// Unchecked values are stored as given, and index 2 selects the caption, any other the ticker.
TEST_F(Control, IndexSelectsCaptionOrTicker) {
    // The list includes both int extremes; only 2 is the caption.
    for (int index : {INT_MIN, -5, -1, 0, 1, 2, 3, 5, INT_MAX}) {
        SCOPED_TRACE(index);
        const bool caption = index == 2;
        // The other layer's text is read before any setter runs, so it can be compared afterwards.
        const int reader = caption ? 0 : 2;  // the other layer must not change
        const std::string other = Text(reader);
        const std::string text = "text " + std::to_string(index);
        LOGFONTA font{};
        // A distinct height each iteration, possibly negative. For example, index -5 gives -5/2 -
        // 1 = -2 - 1 = -3, because the division truncates toward zero.
        font.lfHeight = index / 2 - 1;
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        // The top byte is set and the low 16 bits come from the index. For example, index -1 gives
        // 0x0100FFFF. The +1, +2 and +3 below keep the three colours distinct, and the background
        // is never 0.
        const COLORREF color = 0x01000000u | COLORREF(index & 0xFFFF);

        ASSERT_EQ(c->SetText(index, text.c_str()), S_OK);
        ASSERT_EQ(c->SetTextFont(index, &font), S_OK);
        ASSERT_EQ(c->SetTextForeColor(index, color + 1), S_OK);
        ASSERT_EQ(c->SetTextBackColor(index, color + 2), S_OK);
        ASSERT_EQ(c->SetTextOutlineColor(index, color + 3), S_OK);
        // Alignment is an unchecked value, so even INT_MIN must come back unchanged.
        ASSERT_EQ(c->SetTextAlign(index, index), S_OK);

        // Index 7 is never written in the loop, so reading through it shows the ticker is shared
        // by every non-2 index.
        const int selected = caption ? 2 : 7;  // any non-2 index reads the ticker
        LOGFONTA got{};
        LOGFONTA* target = &got;
        COLORREF fore = 0, back = 0, outline = 0;
        int align = 0;
        EXPECT_EQ(Text(selected), text);
        EXPECT_EQ(Text(reader), other);
        ASSERT_EQ(c->GetTextFont(selected, &target), S_OK);
        // The whole struct is compared, so the face name and the zeroed fields must round-trip
        // too.
        EXPECT_EQ(std::memcmp(&got, &font, sizeof font), 0);
        ASSERT_EQ(c->GetTextForeColor(selected, &fore), S_OK);
        ASSERT_EQ(c->GetTextBackColor(selected, &back), S_OK);
        ASSERT_EQ(c->GetTextOutlineColor(selected, &outline), S_OK);
        ASSERT_EQ(c->GetTextAlign(selected, &align), S_OK);
        EXPECT_EQ(fore, color + 1);
        EXPECT_EQ(back, color + 2);
        EXPECT_EQ(outline, color + 3);
        EXPECT_EQ(align, index);
    }
}

// With the caption index, the ticker-only getters write 0 and the setters store nothing.
TEST_F(Control, TickerOnlyValuesIgnoreTheCaptionIndex) {
    int value = 99;
    // The value starts at 99, so the 0 must have been written by the getter.
    EXPECT_EQ(c->GetTickerRepeat(2, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(c->GetTickerSpeed(2, &value), S_OK);
    EXPECT_EQ(value, 0);

    // Showing the ticker first lets the IsShown check prove the ignored setters left its flag
    // alone.
    Ticker().Present(LayerImage{});
    EXPECT_EQ(c->SetTickerRepeat(2, 30), S_OK);
    EXPECT_EQ(c->SetTickerSpeed(2, 50), S_OK);
    EXPECT_EQ(Ticker().Settings().repeatSeconds, -1);
    EXPECT_EQ(Ticker().Settings().speedTenths, 25);
    EXPECT_EQ(Ticker().Settings().speed, 2.5);
    EXPECT_TRUE(Ticker().IsShown());

    // Zero and negative speeds are stored unclamped. For example, -7 gives -0.7 and 333 gives
    // 33.3; EXPECT_DOUBLE_EQ absorbs the rounding of the division.
    for (int speed : {50, 1, 0, -7, 333}) {
        SCOPED_TRACE(speed);
        // Writing with -3 and reading with 1 shows both indices reach the same ticker.
        EXPECT_EQ(c->SetTickerSpeed(-3, speed), S_OK);
        EXPECT_EQ(c->GetTickerSpeed(1, &value), S_OK);
        EXPECT_EQ(value, speed);
        EXPECT_DOUBLE_EQ(Ticker().Settings().speed, speed / 10.0);
    }
    EXPECT_EQ(c->SetTickerRepeat(4, -9), S_OK);
    EXPECT_EQ(c->GetTickerRepeat(0, &value), S_OK);
    EXPECT_EQ(value, -9);
}

// Which flags each setter clears; every other flag stays.
TEST_F(Control, SettersClearTheShownFlagOfTheirLayerOnly) {
    // The flags are bits, so each case names the set of flags it expects cleared in a single int.
    enum Flag { kTicker = 1, kCaption = 2, kImage0 = 4, kImage1 = 8 };
    LOGFONTA font{};
    // A null text still clears the caption's flag. SetCaptionPosition clears none, nor does the
    // refused background colour 0.
    const std::vector<std::tuple<const char*, std::function<HRESULT()>, int>> cases = {
        {"SetText caption", [&] { return c->SetText(2, nullptr); }, kCaption},
        {"SetText ticker", [&] { return c->SetText(5, "t"); }, kTicker},
        {"SetTextFont caption", [&] { return c->SetTextFont(2, &font); }, kCaption},
        {"SetTextFont ticker", [&] { return c->SetTextFont(0, &font); }, kTicker},
        {"SetTextForeColor", [&] { return c->SetTextForeColor(2, 1); }, kCaption},
        {"SetTextBackColor", [&] { return c->SetTextBackColor(1, 1); }, kTicker},
        {"SetTextOutlineColor", [&] { return c->SetTextOutlineColor(2, 0xFF000000); }, kCaption},
        {"SetTextAlign", [&] { return c->SetTextAlign(-1, 0); }, kTicker},
        {"SetTickerRepeat", [&] { return c->SetTickerRepeat(0, 3); }, kTicker},
        {"SetTickerRepeat caption", [&] { return c->SetTickerRepeat(2, 3); }, 0},
        {"SetTickerSpeed", [&] { return c->SetTickerSpeed(1, 50); }, kTicker},
        {"SetTickerSpeed caption", [&] { return c->SetTickerSpeed(2, 50); }, 0},
        {"SetTickerMargin", [&] { return c->SetTickerMargin(-4); }, kTicker},
        {"SetCaptionPosition", [&] { return c->SetCaptionPosition(150, -3); }, 0},
        {"SetImagePosition 0", [&] { return c->SetImagePosition(0, 150, -3); }, kImage0},
        {"SetImageScale 1", [&] { return c->SetImageScale(1, -1); }, kImage1},
        {"SetImageOpacity 1", [&] { return c->SetImageOpacity(1, 300); }, kImage1},
        {"SetImageOpacity 0", [&] { return c->SetImageOpacity(0, 0); }, kImage0},
        {"SetTextBackColor refused", [&] { return c->SetTextBackColor(2, 0); }, 0},
    };
    for (const auto& [name, call, cleared] : cases) {
        SCOPED_TRACE(name);
        // All flags are shown again before each case, so no case depends on the one before it.
        ShowEverything();
        // The result is ignored because only the flags matter here.
        call();
        EXPECT_EQ(Ticker().IsShown(), !(cleared & kTicker));
        EXPECT_EQ(Caption().IsShown(), !(cleared & kCaption));
        EXPECT_EQ(Slot(0).IsShown(), !(cleared & kImage0));
        EXPECT_EQ(Slot(1).IsShown(), !(cleared & kImage1));
    }
}

// For a non-caption index, IsTextShown is true only when the ticker is shown and the index equals
// the direction given to TurnTo.
TEST_F(Control, TickerIsShownOnlyUnderTheIndexItWasRenderedWith) {
    struct Case {
        int direction, tickerShown, captionShown, index;
        bool expected;
    };
    // For example, in {0,1,0,1,false} the ticker was turned to 0 and is shown, but index 1 still
    // reads false. In {-5,...,true}, direction -5 is kept as given. With index 2, only the
    // caption's flag counts.
    const Case cases[] = {
        {0, 1, 0, 0, true},  {0, 1, 0, 1, false},  {1, 1, 0, 1, true},
        {1, 1, 0, 0, false}, {-5, 1, 0, -5, true}, {1, 0, 0, 1, false},
        {0, 1, 0, 2, false}, {0, 0, 1, 2, true},   {0, 0, 1, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.direction << "/" << k.index);
        // The frame size is empty; only the direction matters to these cases.
        Ticker().TurnTo(k.direction, FrameSize{});
        for (auto [layer, shown] : {std::pair<CTextLayer*, int>{&Ticker(), k.tickerShown},
                                    std::pair<CTextLayer*, int>{&Caption(), k.captionShown}}) {
            if (shown) {
                layer->Present(LayerImage{});
            } else {
                layer->Hide();
            }
        }
        // The output starts at the opposite of the expected value, so a getter that writes nothing
        // fails.
        bool shown = !k.expected;
        EXPECT_EQ(c->IsTextShown(k.index, &shown), S_OK);
        EXPECT_EQ(shown, k.expected);
    }
}

// GetText copies the smaller of size and the text length, and never adds a zero byte.
TEST_F(Control, GetTextCopiesAtMostSizeCharactersWithoutATerminator) {
    ASSERT_EQ(c->SetText(2, "Hello"), S_OK);
    struct Case {
        int size;
        const char* expected;  // the whole 10-byte buffer
    };
    // Size 10 leaves the bytes after "Hello" as '#', so no terminator is written even when there
    // is room for one.
    const Case cases[] = {
        {1, "H#########"},
        {4, "Hell######"},
        {5, "Hello#####"},
        {10, "Hello#####"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.size);
        char buffer[10];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c->GetText(2, buffer, k.size), S_OK);
        EXPECT_EQ(std::string(buffer, 10), k.expected);
    }
    // Up to the first zero byte; a null text empties the layer.
    ASSERT_EQ(c->SetText(0, "ab\0cd"), S_OK);
    // The literal holds a zero byte, and SetText stops there.
    EXPECT_EQ(Text(0), "ab");
    // After a null text, GetText copies zero bytes yet still succeeds.
    ASSERT_EQ(c->SetText(2, nullptr), S_OK);
    char buffer[3] = {'#', '#', '#'};
    EXPECT_EQ(c->GetText(2, buffer, 3), S_OK);
    EXPECT_EQ(std::string(buffer, 3), "###");
    // Eight-bit characters pass unchanged.
    ASSERT_EQ(c->SetText(1, "caf\xC3\xA9 \xB0\xA1"), S_OK);
    // Bytes above 0x7F are stored and returned byte for byte.
    EXPECT_EQ(Text(1), "caf\xC3\xA9 \xB0\xA1");
}

TEST_F(Control, GetImageFileWritesNothing) {
    // Both valid slots return S_OK with a full-size buffer, yet all 260 '#' bytes must stay.
    for (int slot : {0, 1}) {
        char buffer[260];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c->GetImageFile(slot, buffer, sizeof buffer), S_OK);
        EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, '#'), 260);
    }
}

// Background 0 is refused, but 1 is stored as given for the ticker. The caption keeps its default,
// so the setter touched only index 0's layer.
TEST_F(Control, BackgroundColourOneIsAcceptedAsAlmostBlack) {
    COLORREF back = 0;
    EXPECT_EQ(c->SetTextBackColor(0, 1), S_OK);
    EXPECT_EQ(c->GetTextBackColor(0, &back), S_OK);
    EXPECT_EQ(back, 1u);
    EXPECT_EQ(c->GetTextBackColor(2, &back), S_OK);
    EXPECT_EQ(back, 0xFF000000u);
}

}  // namespace
