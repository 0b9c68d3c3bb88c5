// PNG snapshots: written at the right frames, readable, with the picture's colours.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/png_snapshots.h"

namespace qxrun {
namespace {

// Signed ints, so the channel differences in near() can go below zero.
struct Rgb {
    int r, g, b;
};

// Reads a PNG as 8-bit RGB; empty on failure.
std::vector<uint8_t> ReadPngRgb(const std::string& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format is set after the header is read and before PNG_IMAGE_SIZE, so the buffer is sized
    // for 8-bit RGB whatever the file holds.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Stride 0 means tightly packed rows, which the (y * w + x) * 3 indexing in the test relies
    // on.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = int(image.width);
    *height = int(image.height);
    return pixels;
}

// A frame whose left half is white, right half 75 % red, last row black (studio-range YUY2).
Frame ThreeColourFrame(int w, int h) {
    // YUY2 takes two bytes a pixel, so a 6x3 frame is 36 bytes.
    Frame f(size_t(w) * h * 2);
    for (int y = 0; y < h; ++y) {
        // Each 4-byte group Y0 U Y1 V covers two pixels, so x steps by 2 and both lumas share one
        // chroma pair.
        for (int x = 0; x < w; x += 2) {
            uint8_t* p = f.data() + (size_t(y) * w + x) * 2;
            const bool black = y == h - 1, white = x < w / 2;
            // 16 and 235 are the studio-range luma ends; 128 in both chroma bytes is neutral grey.
            p[0] = p[2] = black ? 16 : white ? 235 : 65;
            p[1] = black || white ? 128 : 100;
            p[3] = black || white ? 128 : 212;
        }
    }
    return f;
}

TEST(PngSnapshots, EveryNthFrameIsWrittenAndReadsBackWithItsColours) {
    testing::TempDir dir;
    const std::string folder = dir.File("shots/nested");
    // 6 and 10 are not multiples of the kernel's 4-pixel rows; 2 is narrower than its minimum.
    for (int width : {2, 6, 10, 32}) {
        SCOPED_TRACE(width);
        VideoFormat format;
        format.width = width;
        format.height = 3;
        // With an interval of 3, offering frames 0 to 6 writes frames 0, 3 and 6, so Written() is
        // 3.
        PngSnapshots shots(folder + std::to_string(width), 3);
        const Frame frame = ThreeColourFrame(width, 3);
        for (int64_t i = 0; i < 7; ++i) ASSERT_TRUE(shots.Offer(i, frame, format)) << shots.Error();
        EXPECT_EQ(shots.Written(), 3);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder + std::to_string(width))) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"frame-000000.png", "frame-000003.png",
                                                   "frame-000006.png"}));

        int w = 0, h = 0;
        // Frame 3 is checked because it is one that was written.
        const auto rgb = ReadPngRgb(folder + std::to_string(width) + "/frame-000003.png", &w, &h);
        ASSERT_FALSE(rgb.empty());
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, 3);
        auto at = [&](int x, int y) {
            const uint8_t* p = rgb.data() + (size_t(y) * w + x) * 3;
            return Rgb{p[0], p[1], p[2]};
        };
        auto near = [](Rgb a, Rgb b) {
            return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
        };
        // Tolerance: studio-range rounding of the BT.601 conversion.
        EXPECT_TRUE(near(at(0, 0), {255, 255, 255}));
        // At width 2, w / 2 is 1, so the only pair (x = 0) is white and there is no red pixel to
        // check.
        if (width >= 4) {
            const Rgb red = at(w - 1, 1);  // the last pixel: row-end chroma, padding not seen
            EXPECT_TRUE(near(red, {191, 0, 0})) << red.r << " " << red.g << " " << red.b;
        }
        EXPECT_TRUE(near(at(w - 1, 2), {0, 0, 0}));
    }
}

TEST(PngSnapshots, ReportsAFolderThatCannotBeMade) {
    testing::TempDir dir;
    const std::string file = dir.File("plain-file");
    // A plain file stands where a directory is needed, so the folder under it cannot be created.
    std::fclose(std::fopen(file.c_str(), "w"));
    VideoFormat format;
    format.width = 8;
    format.height = 2;
    PngSnapshots shots(file + "/sub", 1);
    // The failure shows at the first Offer, which reports false and leaves its reason in Error().
    EXPECT_FALSE(shots.Offer(0, Frame(32, 128), format));
    EXPECT_NE(shots.Error().find("cannot create the snapshot folder"), std::string::npos)
        << shots.Error();
}

}  // namespace
}  // namespace qxrun
