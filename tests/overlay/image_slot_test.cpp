// An image slot from bitmap file to prepared image: loading, fitting, the key colour, the row
// spans, and the results and shown flags of LoadImageFile and RenderImage on the filter.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/image_slot.h"
#include "platform/gdi/gdi_diagnostics.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/overlay/compositor_test_support.h"
#include "tests/overlay/overlay_probe.h"

namespace {

constexpr FrameSize kPal{720, 576};

class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/qx-image-slot-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string operator/(const char* name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

// A colour from the position; never magenta.
uint32_t Pattern(int32_t x, int32_t y) {
    return uint32_t(x * 7 + y * 3) & 0x00FF7FFF;
}

uint32_t PixelAt(const LayerImage& image, int32_t x, int32_t y) {
    uint32_t pixel;
    std::memcpy(&pixel, image.pixels.Data() + size_t(y) * image.Stride() + 4 * size_t(x), 4);
    return pixel;
}

class ImageSlotTest : public ::testing::Test {
  protected:
    void SetUp() override { m_gdiObjects = GdiLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(GdiLiveObjectCount(), m_gdiObjects) << "GDI leak"; }

    // A slot holding a width x height file drawn by `colour`.
    void Load(CImageSlot& slot, int32_t width, int32_t height,
              const std::function<uint32_t(int32_t, int32_t)>& colour = Pattern) {
        const std::string path = m_dir / "image.bmp";
        ASSERT_TRUE(bmpwriter::Write24(path, width, height, colour));
        LoadedBitmap bitmap = LoadedBitmap::FromFile(path.c_str());
        ASSERT_FALSE(bitmap.Empty());
        slot.Install(std::move(bitmap), path.c_str());
    }

    TempDir m_dir;
    size_t m_gdiObjects = 0;
};

// The prepared image of the documented examples: its size, the bitmap's pixels where it is
// unscaled, magenta in the columns that round the width up, fourth byte 0, and row spans.
TEST_F(ImageSlotTest, PreparedImagesOfTheExamples) {
    struct Case {
        const char* what;
        int32_t bw, bh, scale;
        FrameSize frame;
        int32_t w4, h;
        bool unscaled;
    };
    const Case cases[] = {
        {"100 x 50 as it is", 100, 50, 100, kPal, 100, 50, true},
        {"101 x 50: three magenta columns", 101, 50, 100, kPal, 104, 50, true},
        {"100 x 100 at 99: top 99 rows, unscaled", 100, 100, 99, kPal, 100, 99, true},
        {"1000 x 1000 at 50: scaled", 1000, 1000, 50, kPal, 500, 500, false},
        {"2000 x 500: fitted to the width", 2000, 500, 100, kPal, 720, 180, false},
        {"frame 718 wide: W4 720 beyond it", 1436, 200, 100, {718, 576}, 720, 100, false},
        // Bitmaps larger than one band of rows copied through GDI at a time.
        {"1200 x 1000 unscaled, in two bands", 1200, 1000, 100, {1200, 1000}, 1200, 1000, true},
        {"301 x 3000 shrunk to the frame's height", 301, 3000, 100, kPal, 60, 576, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageSlot slot;
        slot.SetScale(c.scale);
        Load(slot, c.bw, c.bh);
        ASSERT_EQ(slot.Render(true, c.frame), S_OK);
        ASSERT_TRUE(slot.IsShown());
        const LayerImage& image = slot.Image();
        ASSERT_EQ(image.width, c.w4);
        ASSERT_EQ(image.height, c.h);
        ASSERT_EQ(image.format, LayerPixelFormat::kBgraKeyed);
        ASSERT_EQ(image.rowSpans.size(), size_t(c.h));
        for (int32_t y = 0; y < image.height; ++y) {
            int32_t first = -1, last = -1;
            for (int32_t x = 0; x < image.width; ++x) {
                const uint32_t pixel = PixelAt(image, x, y);
                ASSERT_EQ(pixel >> 24, 0u) << x << "," << y;
                if (c.unscaled) {
                    ASSERT_EQ(pixel, x < c.bw ? Pattern(x, y) : kImageKeyColor) << x << "," << y;
                }
                if (pixel != kImageKeyColor) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            ASSERT_EQ(image.rowSpans[y].first, first < 0 ? 0 : first) << y;
            ASSERT_EQ(image.rowSpans[y].last, last) << y;
        }
        if (!c.unscaled) {
            // The whole bitmap, magenta past its width, scaled in one piece.
            const int32_t sw4 = (c.bw + 3) / 4 * 4;
            std::vector<uint32_t> source(size_t(sw4) * size_t(c.bh), kImageKeyColor);
            for (int32_t y = 0; y < c.bh; ++y) {
                for (int32_t x = 0; x < c.bw; ++x) source[size_t(y) * sw4 + x] = Pattern(x, y);
            }
            std::vector<uint32_t> expected(size_t(c.w4) * size_t(c.h));
            FitImageNearest(source.data(), sw4, c.bh, expected.data(), c.w4, c.h);
            ASSERT_EQ(std::memcmp(image.pixels.Data(), expected.data(), expected.size() * 4), 0);
        }
    }
}

// Magenta pixels of the bitmap key out like the padding: exactly 0x00FF00FF after rendering
// (the loaded bitmap carries 0xFF in its fourth byte), and outside the row spans.
TEST_F(ImageSlotTest, MagentaPixelsStayTransparent) {
    CImageSlot slot;
    Load(slot, 16, 8, [](int32_t x, int32_t y) {
        return (x < 3 || x > 12 || y == 4) ? 0x00FF00FFu : Pattern(x, y);
    });
    ASSERT_EQ(slot.Render(true, kPal), S_OK);
    const LayerImage& image = slot.Image();
    EXPECT_EQ(PixelAt(image, 0, 0), kImageKeyColor);
    EXPECT_EQ(PixelAt(image, 15, 7), kImageKeyColor);
    EXPECT_EQ(PixelAt(image, 3, 0), Pattern(3, 0));
    EXPECT_EQ(image.rowSpans[0].first, 3);
    EXPECT_EQ(image.rowSpans[0].last, 12);
    EXPECT_TRUE(image.rowSpans[4].Empty());
}

TEST_F(ImageSlotTest, RenderResultsAndWhatTheyKeep) {
    CImageSlot slot;
    // No bitmap: nothing to show, not an error.
    EXPECT_EQ(slot.Render(true, kPal), S_OK);
    EXPECT_FALSE(slot.IsShown());

    Load(slot, 100, 60);
    ASSERT_EQ(slot.Render(true, kPal), S_OK);
    const BYTE* prepared = slot.Image().pixels.Data();

    // Too small at 5 %: 1, hidden, the old prepared image kept.
    slot.SetScale(5);
    EXPECT_EQ(slot.Render(true, kPal), S_FALSE);
    EXPECT_FALSE(slot.IsShown());
    EXPECT_EQ(slot.Image().pixels.Data(), prepared);

    // show = false: 0, hidden, image kept.
    slot.SetScale(100);
    ASSERT_EQ(slot.Render(true, kPal), S_OK);
    prepared = slot.Image().pixels.Data();
    EXPECT_EQ(slot.Render(false, kPal), S_OK);
    EXPECT_FALSE(slot.IsShown());
    EXPECT_EQ(slot.Image().pixels.Data(), prepared);

    // A file that fails to load: no bitmap, the description kept, the prepared image untouched,
    // and rendering shows nothing.
    ASSERT_EQ(slot.Render(true, kPal), S_OK);
    prepared = slot.Image().pixels.Data();
    auto old = slot.Install(LoadedBitmap::FromFile((m_dir / "missing.bmp").c_str()),
                            (m_dir / "missing.bmp").c_str());
    EXPECT_FALSE(old->bitmap.Empty());
    EXPECT_FALSE(slot.IsShown());
    EXPECT_TRUE(slot.Bitmap().Empty());
    EXPECT_EQ(slot.Bitmap().Info().bmWidth, 100);
    EXPECT_EQ(slot.Image().pixels.Data(), prepared);
    EXPECT_EQ(slot.Render(true, kPal), S_OK);
    EXPECT_FALSE(slot.IsShown());
}

// Frames draw a slot blended at an opacity of 1..255 from the weighted rows its render prepared,
// in the tiers where they pay, with the reference path's bytes; a new opacity, a new image, a new
// position and a new frame size each come with a render that prepares them again, and rows
// prepared for an opacity the slot no longer has are never drawn.
TEST_F(ImageSlotTest, WeightedRowsFollowTheImageAndItsOpacity) {
    compositor_test::ForEachCpuTier([&](const KernelTier& tier) {
        const bool pays = (tier.features & kCpuAvx2) != 0;
        CImageSlot slot;
        std::mt19937 rng(5);
        FrameSize frame{200, 100};
        const auto check = [&](const char* step) {
            ASSERT_TRUE(slot.IsShown()) << step;
            const int32_t opacity = slot.Placement().opacity;
            EXPECT_EQ(slot.DrawsWeighted(), pays && opacity >= 1 && opacity <= 255)
                << tier.name << ' ' << step;
            const unsigned seed = unsigned(rng());
            std::mt19937 drawnRng(seed), referenceRng(seed);
            compositor_test::TestFrame drawn(frame.width, frame.height, drawnRng),
                reference(frame.width, frame.height, referenceRng);
            WorkFrameView view{nullptr, frame.width, frame.height, 2 * frame.width};
            view.pixels = drawn.Target().pixels;
            slot.Composite(view);
            const LayerImage& image = slot.Image();
            CompositeImage(reference.Target(), PixelsOf(image), image.placedWidth,
                           image.placedHeight, slot.Placement().posX, slot.Placement().posY,
                           opacity, CompositePath::kReference);
            EXPECT_EQ(drawn.Picture(), reference.Picture()) << tier.name << ' ' << step;
            std::mt19937 untouchedRng(seed);
            const compositor_test::TestFrame untouched(frame.width, frame.height, untouchedRng);
            EXPECT_NE(drawn.Picture(), untouched.Picture()) << tier.name << ' ' << step;
        };
        Load(slot, 90, 40);
        slot.SetOpacity(128);
        ASSERT_EQ(slot.Render(true, frame), S_OK);
        check("opacity 128");
        for (const int32_t opacity : {255, 1, 0, 179}) {
            slot.SetOpacity(opacity);
            EXPECT_FALSE(slot.DrawsWeighted()) << "rows of the old opacity";
            ASSERT_EQ(slot.Render(true, frame), S_OK);
            check(("opacity " + std::to_string(opacity)).c_str());
        }
        slot.SetPosition(100, 37);
        ASSERT_EQ(slot.Render(true, frame), S_OK);
        check("moved to the bottom right");
        Load(slot, 250, 30, [](int32_t x, int32_t y) {
            return (x / 5 + y) % 3 == 0 ? 0x00FF00FFu : Pattern(y, x);
        });
        ASSERT_EQ(slot.Render(true, frame), S_OK);
        check("another image, wider than the frame");
        frame = {120, 64};
        ASSERT_EQ(slot.Render(true, frame), S_OK);
        check("another frame size");
    });
}

class ImageControl : public ImageSlotTest {
  protected:
    void SetUp() override {
        ImageSlotTest::SetUp();
        m_filter = OverlayFilterProbe::Create();
        ASSERT_NE(m_filter, nullptr);
        c = m_filter->Control();
    }
    void TearDown() override {
        EXPECT_EQ(m_filter->Release(), 0u);  // the filter deletes the slots' bitmaps
        ImageSlotTest::TearDown();
    }
    OverlayFilterProbe* m_filter = nullptr;
    IOverlayControl* c = nullptr;
};

TEST_F(ImageControl, MissingFileThenRenderImage) {
    for (int slot : {0, 1}) {
        EXPECT_EQ(c->LoadImageFile(slot, (m_dir / "missing.bmp").c_str()), S_OK);
        EXPECT_EQ(c->RenderImage(slot, true), S_OK);
        bool shown = true;
        EXPECT_EQ(c->IsImageShown(slot, &shown), S_OK);
        EXPECT_FALSE(shown);
    }
    EXPECT_EQ(c->LoadImageFile(0, nullptr), S_OK);
    EXPECT_EQ(c->LoadImageFile(2, (m_dir / "missing.bmp").c_str()), S_FALSE);
    EXPECT_EQ(c->RenderImage(-1, true), S_FALSE);
}

TEST_F(ImageControl, LoadImageFileHidesTheSlotAndReplacesItsBitmap) {
    const std::string first = m_dir / "first.bmp", second = m_dir / "second.bmp";
    ASSERT_TRUE(bmpwriter::Write24(first, 40, 20, Pattern));
    ASSERT_TRUE(bmpwriter::Write24(second, 30, 10, Pattern));
    ASSERT_EQ(c->LoadImageFile(1, first.c_str()), S_OK);
    EXPECT_EQ(m_filter->ImageSlot(1).Bitmap().Info().bmWidth, 40);
    // Unconnected, the frame is 0 x 0: nothing fits.
    EXPECT_EQ(c->RenderImage(1, true), S_FALSE);
    m_filter->ImageSlot(1).Present(LayerImage{});  // as a render in a connected graph leaves it
    ASSERT_EQ(c->LoadImageFile(1, second.c_str()), S_OK);
    bool shown = true;
    EXPECT_EQ(c->IsImageShown(1, &shown), S_OK);
    EXPECT_FALSE(shown);
    EXPECT_EQ(m_filter->ImageSlot(1).Bitmap().Info().bmWidth, 30);
    EXPECT_EQ(m_filter->ImageSlot(1).Bitmap().Info().bmHeight, 10);
    EXPECT_TRUE(m_filter->ImageSlot(0).Bitmap().Empty());
}

// While the test holds the settings lock, LoadImageFile on another thread still reads the whole
// file (inotify reports it closed); only the swap waits for the lock. A frame therefore never
// waits for a disk.
TEST_F(ImageControl, FileIsReadBeforeTheSettingsLockIsTaken) {
    const std::string path = m_dir / "logo.bmp";
    ASSERT_TRUE(bmpwriter::Write24(path, 64, 32, Pattern));
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_CLOSE_NOWRITE), 0);

    HRESULT result = E_FAIL;
    std::thread loader;
    {
        CAutoLock lock(&m_filter->SettingsLock());
        loader = std::thread([&] { result = c->LoadImageFile(0, path.c_str()); });
        pollfd event{watch, POLLIN, 0};
        EXPECT_EQ(poll(&event, 1, 10000), 1) << "the file was not read while the lock was held";
        EXPECT_TRUE(m_filter->ImageSlot(0).Bitmap().Empty()) << "swapped in without the lock";
    }
    loader.join();
    close(watch);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(m_filter->ImageSlot(0).Bitmap().Info().bmWidth, 64);
}

}  // namespace
