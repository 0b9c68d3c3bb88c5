// The layers on frames going through the filter: their order, and the frames on which a vertical
// opaque ticker paints the whole picture (and those on which, waiting in its pause, it does not).
// Layers are prepared here, as a renderer would hand them over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compositor_test_support.h"
#include "kernels/c/kernels_c.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/allocator.h"
#include "qxfilter/ticker_passes.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

using compositor_test::ExpectKeyedRegion;
using compositor_test::PixelAt;

constexpr LONG kW = 64, kH = 32;

LayerImage MakeImage(LONG width, LONG height, LayerPixelFormat format,
                     const std::vector<BYTE>& pixels, DWORD key) {
    LayerImage image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.pixels.Allocate(pixels.size());
    std::memcpy(image.pixels.Data(), pixels.data(), pixels.size());
    image.key = key;
    image.placedWidth = width;
    image.placedHeight = height;
    FindRowSpans(image);
    return image;
}

std::vector<BYTE> Solid(LONG pixels, DWORD value) {
    std::vector<BYTE> bytes(size_t(4) * pixels);
    for (LONG i = 0; i < pixels; ++i) compositor_test::SetPixel(bytes.data(), size_t(i), value);
    return bytes;
}

// Samples handed straight to the running filter's input pin, so no stream start re-renders the
// layers this test prepared.
class LayerFrames : public OverlayGraph {
  protected:
    void SetUp() override {
        OverlayGraph::SetUp();
        m_source->SetFrames({});
        m_source->SetEndOfStream(false);
        ConnectAll(MakeYuy2Type(kW, kH));
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(NAME("layer frames"), nullptr, &hr);
        m_allocator->AddRef();
        ALLOCATOR_PROPERTIES want{1, kW * kH * 2, 1, 0}, got{};
        ASSERT_EQ(m_allocator->SetProperties(&want, &got), S_OK);
        ASSERT_EQ(m_allocator->Commit(), S_OK);
        ASSERT_EQ(m_graph->Run(), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(m_graph->Stop(), S_OK);
        m_allocator->Decommit();
        m_allocator->Release();
        OverlayGraph::TearDown();
    }

    // One frame through the filter; the picture that came out.
    std::vector<BYTE> Send(const std::vector<BYTE>& picture) {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::memcpy(data, picture.data(), picture.size());
        sample->SetActualDataLength(LONG(picture.size()));
        m_sink->ClearRecord();
        EXPECT_EQ(static_cast<CTransformInputPin*>(m_filter->GetPin(0))->Receive(sample), S_OK);
        sample->Release();
        const auto samples = m_sink->Samples();
        return samples.size() == 1 ? samples[0].data : std::vector<BYTE>{};
    }

    CMemAllocator* m_allocator = nullptr;
};

// A 24-bit BMP file of top-down BGRA pixels (the fourth byte is dropped).
std::string WriteBmp(const std::string& name, const std::vector<BYTE>& bgra, LONG width,
                     LONG height) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(bmpwriter::Write24(path, width, height, [&](int32_t x, int32_t y) {
        const BYTE* p = &bgra[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }));
    return path;
}

// Image slot 0 under the caption, the caption under image slot 1, each where it is placed.
TEST_F(LayerFrames, LayersLandInTheirOrder) {
    std::mt19937 rng(1);
    // Slot 0: the whole frame in red, keyed copy; slot 1: 16 x 8 of green at the top left with
    // half opacity, one magenta pixel showing what lies beneath; the caption: an opaque 32 x 16
    // box at the top left.
    const std::vector<BYTE> red = Solid(kW * kH, 0x000000FF);
    std::vector<BYTE> green = Solid(16 * 8, 0x0000FF00);
    compositor_test::SetPixel(green.data(), 3, kImageKeyColor);
    IOverlayControl* control = m_filter->Control();
    ASSERT_EQ(control->LoadImageFile(0, WriteBmp("slot0.bmp", red, kW, kH).c_str()), S_OK);
    ASSERT_EQ(control->LoadImageFile(1, WriteBmp("slot1.bmp", green, 16, 8).c_str()), S_OK);
    ASSERT_EQ(control->SetImageOpacity(0, 0), S_OK);
    ASSERT_EQ(control->SetImageOpacity(1, 128), S_OK);
    ASSERT_EQ(control->RenderImage(0, true), S_OK);
    ASSERT_EQ(control->RenderImage(1, true), S_OK);
    std::vector<BYTE> box(size_t(2) * 32 * 16);
    for (size_t i = 0; i < box.size(); ++i) box[i] = BYTE(i * 5);
    m_filter->Caption().SetBackColor(0x00000000);
    m_filter->Caption().Present(MakeImage(32, 16, LayerPixelFormat::kYuy2, box, 0));
    m_filter->Caption().SetPosition(0, 0);

    std::vector<BYTE> input(size_t(2) * kW * kH);
    for (BYTE& b : input) b = BYTE(rng());
    std::vector<BYTE> expected = input;
    ExpectKeyedRegion(expected, kW, red, kW, 0, 0, 0, 0, kW, kH, kImageKeyColor, 0);
    for (LONG y = 0; y < 16; ++y) {
        std::memcpy(&expected[size_t(y) * kW * 2], &box[size_t(y) * 64], 64);
    }
    ExpectKeyedRegion(expected, kW, green, 16, 0, 0, 0, 0, 16, 8, kImageKeyColor, 128);
    EXPECT_EQ(Send(input), expected);
}

// A vertical ticker on an opaque box waiting in its pause paints nothing, so those frames show
// their input; the frame that ends the pause is painted whole; the end of the pass hides the
// ticker from the next frame on.
TEST_F(LayerFrames, VerticalOpaqueTickerPaintsOnlyOutsideItsPause) {
    std::mt19937 rng(2);
    std::vector<BYTE> box(size_t(2) * 16 * 8);
    for (size_t i = 0; i < box.size(); ++i) box[i] = BYTE(i * 3 + 1);
    CTickerLayer& ticker = m_filter->Ticker();
    ticker.SetBackColor(0x00800000);
    ticker.SetSpeedTenths(400);
    ticker.Present(MakeImage(16, 8, LayerPixelFormat::kYuy2, box, 0));
    ticker.TurnTo(1, FrameSize{kW, kH});
    ticker.Motion() = TickerMotion{10, 0.0, 3.0};

    const BYTE navy[8] = {0x80, 0, 0, 0, 0x80, 0, 0, 0};
    BYTE back[4];
    Rgb32ToYuy2Row_C(navy, back, 1);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<BYTE> input(size_t(2) * kW * kH);
        for (BYTE& b : input) b = BYTE(rng());
        const std::vector<BYTE> output = Send(input);
        ASSERT_EQ(output.size(), input.size());
        if (frame != 2) {
            // Waiting: the input picture, untouched; after the pass: hidden.
            EXPECT_EQ(output, input);
            continue;
        }
        constexpr LONG top = 10;
        for (LONG y = 0; y < kH; ++y) {
            for (LONG x = 0; x < kW; x += 2) {
                const size_t at = (size_t(y) * kW + x) * 2;
                const bool inTicker = x >= 24 && x < 40 && y >= top && y < top + 8;
                const BYTE* want = inTicker ? &box[(size_t(y - top) * 16 + (x - 24)) * 2] : back;
                ASSERT_EQ(std::memcmp(&output[at], want, 4), 0) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(ticker.IsShown());  // vertical: one pass, which 40 pixels a frame ended at once
    EXPECT_EQ(ticker.Motion().pos, kH);
}

// The host-private ITickerPasses counts a pass on the frame that moves the ticker out of the
// picture: a horizontal ticker passes after pass (no pause) and a one-pass ticker that ends.
TEST_F(LayerFrames, TickerPassesEndedCountsEachPassOnItsLastFrame) {
    ComPtr<ITickerPasses> passes;
    ASSERT_EQ(m_filter->NonDelegatingQueryInterface(
                  IID_ITickerPasses, reinterpret_cast<void**>(passes.ReleaseAndGetAddressOf())),
              S_OK);
    ULONG count = 99;
    ASSERT_EQ(passes->GetTickerPassesEnded(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(passes->GetTickerPassesEnded(nullptr), E_POINTER);

    CTickerLayer& ticker = m_filter->Ticker();
    ticker.SetRepeatSeconds(0);
    ticker.SetSpeedTenths(400);  // 40 pixels a frame
    ticker.Present(
        MakeImage(16, 8, LayerPixelFormat::kYuy2, std::vector<BYTE>(2 * 16 * 8, 0x30), 0));
    ticker.Motion() = TickerMotion{10, 0.0, 0.0};
    // 10 -> -30 (out: pass 1, back to 64), 24, -16 (its last column still in), -56 (pass 2).
    const ULONG expected[] = {1, 1, 1, 2};
    for (ULONG want : expected) {
        Send(std::vector<BYTE>(size_t(2) * kW * kH, 0x40));
        ASSERT_EQ(passes->GetTickerPassesEnded(&count), S_OK);
        EXPECT_EQ(count, want);
    }
    EXPECT_TRUE(ticker.IsShown());

    ticker.SetRepeatSeconds(-1);  // one pass, then hidden
    ticker.Present(
        MakeImage(16, 8, LayerPixelFormat::kYuy2, std::vector<BYTE>(2 * 16 * 8, 0x30), 0));
    ticker.Motion() = TickerMotion{-10, 0.0, 0.0};
    Send(std::vector<BYTE>(size_t(2) * kW * kH, 0x40));
    ASSERT_EQ(passes->GetTickerPassesEnded(&count), S_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(ticker.IsShown());
}

// The drawing layer through the control interface: shown with an empty canvas it leaves the
// picture as it was; with the drawing pen's kind 4 the eraser cursor shows as a white square of
// the eraser's size at the cursor point, on the output only.
TEST_F(LayerFrames, EmptyDrawingAndTheEraserCursor) {
    std::mt19937 rng(3);
    IOverlayControl* control = m_filter->Control();
    ASSERT_EQ(control->ShowDrawing(true), S_OK);
    std::vector<BYTE> input(size_t(2) * kW * kH);
    for (BYTE& b : input) b = BYTE(rng());
    EXPECT_EQ(Send(input), input);

    ASSERT_EQ(control->SetPen(0x000000FF, 4), S_OK);
    ASSERT_EQ(control->SetPenSize(4), S_OK);
    ASSERT_EQ(control->SetEraserCursor(50.0f, 50.0f), S_OK);  // pixel (32, 16)
    const std::vector<BYTE> output = Send(input);
    ASSERT_EQ(output.size(), input.size());
    for (LONG y = 0; y < kH; ++y) {
        for (LONG x = 0; x < kW; ++x) {
            const size_t at = (size_t(y) * kW + x) * 2;
            const bool square = x >= 28 && x < 36 && y >= 12 && y < 20;
            if (square) {
                EXPECT_EQ(output[at], 235) << x << "," << y;  // white luma
            } else {
                EXPECT_EQ(output[at], input[at]) << x << "," << y;
            }
        }
    }
    // Not burned in: the canvas has no coverage, and a frame without the cursor is the input.
    const BYTE* canvas = m_filter->Drawing().Pixels();
    ASSERT_NE(canvas, nullptr);
    for (size_t i = 3; i < size_t(4) * kW * kH; i += 4) ASSERT_EQ(canvas[i], 0) << i / 4;
    ASSERT_EQ(control->SetPen(0x000000FF, 1), S_OK);
    EXPECT_EQ(Send(input), input);
}

}  // namespace
