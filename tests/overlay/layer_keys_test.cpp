// The key a renderer fills with is the key its compositor leaves out: each layer carries its key
// from the render to the frame, so a pixel pair of the key colour stays untouched on the frame
// while the drawn pixels change it. For rendered text (caption and ticker) and a prepared image.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "overlay/image_slot.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/overlay/text_render_fixture.h"

namespace {

constexpr LONG kW = 320, kH = 120;

// A random YUY2 WorkFrame.
struct Frame {
    std::vector<BYTE> pixels;
    explicit Frame(uint32_t seed) : pixels(size_t(2) * kW * kH) {
        std::mt19937 rng(seed);
        for (BYTE& b : pixels) b = BYTE(rng());
    }
    WorkFrameView View() { return WorkFrameView{pixels.data(), kW, kH, 2 * kW, 16}; }
};

uint32_t LayerPixel(const LayerImage& image, LONG x, LONG y) {
    uint32_t pixel;
    std::memcpy(&pixel, image.pixels.Data() + size_t(y) * image.Stride() + 4 * size_t(x), 4);
    return pixel;
}

// `composite` draws `image` with its top-left pixel at frame pixel (left, top). Every pair of
// which both layer pixels are the key keeps its bytes, and some other pair changes.
void ExpectKeyedPairsUntouched(const LayerImage& image, DWORD expectedKey, LONG left, LONG top,
                               const std::function<void(const WorkFrameView&)>& composite) {
    ASSERT_EQ(image.format, LayerPixelFormat::kBgraKeyed);
    ASSERT_EQ(image.key, expectedKey);
    Frame frame(7);
    const std::vector<BYTE> before = frame.pixels;
    composite(frame.View());
    size_t keyed = 0, drawn = 0;
    for (LONG y = 0; y < std::min<LONG>(image.height, kH - top); ++y) {
        for (LONG x = 0; x + 1 < std::min<LONG>(image.width, kW - left); x += 2) {
            const size_t at = (size_t(top + y) * kW + size_t(left + x)) * 2;
            const bool same = std::memcmp(&frame.pixels[at], &before[at], 4) == 0;
            if (LayerPixel(image, x, y) == image.key && LayerPixel(image, x + 1, y) == image.key) {
                ++keyed;
                ASSERT_TRUE(same) << "keyed pair at " << x << "," << y;
            } else if (!same) {
                ++drawn;
            }
        }
    }
    EXPECT_GT(keyed, 0u);
    EXPECT_GT(drawn, 0u);
}

class LayerKeys : public TextRenderTest {};

TEST_F(LayerKeys, RenderedTextKeepsTheFrameWhereItsKeyIs) {
    CCaptionLayer caption;
    caption.SetFont(TestFont("DejaVu Sans", 24));
    caption.SetText("Key\nspace");
    caption.SetPosition(0, 0);
    ASSERT_EQ(caption.Render(2, true, FrameSize{kW, kH}), S_OK);
    ExpectKeyedPairsUntouched(caption.Image(), kTextKeyColor, 0, 0,
                              [&](const WorkFrameView& work) { caption.Composite(work); });

    CTickerLayer ticker;
    ticker.SetFont(TestFont("DejaVu Sans", 24));
    ticker.SetText("Ticker key");
    ticker.SetAlign(0);  // along the top
    ASSERT_EQ(ticker.Render(0, true, FrameSize{kW, kH}), S_OK);
    ticker.Motion().pos = 0;
    ExpectKeyedPairsUntouched(ticker.Image(), kTextKeyColor, 0, 0,
                              [&](const WorkFrameView& work) { ticker.Composite(work, 25.0); });
}

TEST_F(LayerKeys, PreparedImageKeepsTheFrameWhereItsKeyIs) {
    char name[] = "/tmp/qx-layer-keys-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string path = std::string(name) + "/keyed.bmp";
    // Magenta stripes through a pattern; the width rounds up to 52, whose spare columns are key.
    ASSERT_TRUE(bmpwriter::Write24(path, 50, 40, [](int32_t x, int32_t y) {
        return (x / 4 + y / 4) % 3 == 0 ? 0x00FF00FFu : uint32_t(x * 5 + y * 3) & 0x007F7F7F;
    }));
    CImageSlot slot;
    slot.Install(LoadedBitmap::FromFile(path.c_str()), path.c_str());
    std::filesystem::remove_all(name);
    for (int32_t opacity : {0, 128}) {
        SCOPED_TRACE(opacity);
        slot.SetOpacity(opacity);
        ASSERT_EQ(slot.Render(true, FrameSize{kW, kH}), S_OK);
        ASSERT_TRUE(slot.IsShown());
        EXPECT_EQ(slot.Image().placedWidth, 50);
        EXPECT_EQ(slot.Image().placedHeight, 40);
        ExpectKeyedPairsUntouched(slot.Image(), kImageKeyColor, 0, 0,
                                  [&](const WorkFrameView& work) { slot.Composite(work); });
    }
}

}  // namespace
