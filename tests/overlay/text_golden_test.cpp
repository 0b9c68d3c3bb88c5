// Golden images of rendered text layers. A keyed image is kept as a PPM (its B, G, R bytes), a
// YUY2 image as a PGM of its bytes (2 x width columns). QX_UPDATE_GOLDENS=1 rewrites them; a
// mismatch writes the image it got beside the test binary as actual-NAME.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/overlay/text_render_fixture.h"

namespace {

// Renders one layer per parameter into a 720x576 frame, encodes it as PPM or PGM, and compares it
// byte for byte with the file stored under QX_GOLDEN_DIR. For a keyed image, each row starts at y
// times Stride, and the bytes of each 4-byte pixel are written in the order 2, 1, 0, so a 3x2
// image gives the header "P6\n3 2\n255\n" followed by 18 bytes. For YUY2, the header gives 2 x
// width columns, and width*2*height bytes are written straight from the start of the buffer with
// no per-row stride. Update mode writes the file and skips the test; a mismatch writes actual-NAME
// and fails.
std::string Encode(const LayerImage& image) {
    std::ostringstream out;
    if (image.format == LayerPixelFormat::kBgraKeyed) {
        out << "P6\n" << image.width << " " << image.height << "\n255\n";
        for (int32_t y = 0; y < image.height; ++y) {
            const BYTE* row = image.pixels.Data() + size_t(y) * image.Stride();
            for (int32_t x = 0; x < image.width; ++x) {
                out.put(char(row[4 * x + 2])).put(char(row[4 * x + 1])).put(char(row[4 * x]));
            }
        }
    } else {
        out << "P5\n" << image.width * 2 << " " << image.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(image.pixels.Data()),
                  std::streamsize(image.width) * 2 * image.height);
    }
    return out.str();
}

// name is both the gtest name of the case and the stem of its file. index goes to TextLayers::For
// to pick the caption or the ticker, and it is also passed to Render.
struct Golden {
    const char* name;
    int index;
    const char* text;
    LOGFONTA font;
    COLORREF textColor, backColor, outlineColor;
    int32_t align;
};

class TextGolden : public TextRenderTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(TextGolden, MatchesTheStoredImage) {
    const Golden& g = GetParam();
    TextLayers layers;
    CTextLayer& layer = layers.For(g.index);
    layer.SetText(g.text);
    layer.SetFont(g.font);
    layer.SetTextColor(g.textColor);
    layer.SetBackColor(g.backColor);
    layer.SetOutlineColor(g.outlineColor);
    layer.SetAlign(g.align);
    ASSERT_EQ(layer.Render(g.index, true, kFrame), S_OK);
    const std::string got = Encode(layer.Image());
    // The extension follows the format that Encode chose, so a layer that renders YUY2 is stored
    // as .pgm and a keyed one as .ppm.
    const std::string extension = layer.Image().format == LayerPixelFormat::kYuy2 ? ".pgm" : ".ppm";
    const std::string path = std::string(QX_GOLDEN_DIR) + "/" + g.name + extension;
    const char* update = std::getenv("QX_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites the file. Any other value, or none, compares as usual.
    if (update != nullptr && std::string(update) == "1") {
        // The test is skipped after writing, so an update run never counts as a pass that checked
        // nothing.
        std::ofstream(path, std::ios::binary) << got;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path << " is missing: run with QX_UPDATE_GOLDENS=1";
    const std::string want((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (got != want) {
        // The name is relative, so it is resolved against the working directory.
        std::ofstream(std::string("actual-") + g.name + extension, std::ios::binary) << got;
        FAIL() << g.name << " differs from " << path << "; wrote actual-" << g.name << extension;
    }
}

// Its top byte is set, which no RGB value in the 0x00BBGGRR layout has. The cases give it as the
// back or outline colour in place of a real colour.
constexpr COLORREF kNone = 0xFF000000;
constexpr COLORREF kWhite = 0x00FFFFFF;

// The name generator uses param.name, so every name must be unique and may hold only letters,
// digits and underscores. The same name also picks the golden file.
INSTANTIATE_TEST_SUITE_P(
    Text, TextGolden,
    ::testing::Values(
        // The default style: 14-pixel "Gulim" with the Korean character set.
        Golden{"default_caption", 2, "Caption 1", TestFont("Gulim", 14, 129), 0, kNone, kWhite, 1},
        Golden{"opaque_box", 2, "Box", TestFont("DejaVu Sans", 20), kWhite, 0x00FF0000, kNone, 1},
        Golden{"align_left", 2, "Left\nmiddle line\nx", TestFont("DejaVu Sans", -14), 0, kNone,
               kWhite, 0},
        Golden{"align_center", 2, "Left\nmiddle line\nx", TestFont("DejaVu Sans", -14), 0, kNone,
               kWhite, 1},
        Golden{"align_right", 2, "Left\nmiddle line\nx", TestFont("DejaVu Sans", -14), 0, kNone,
               kWhite, 2},
        Golden{"ticker_horizontal", 0, "Ticker: news at 10\nand more", TestFont("DejaVu Sans", 18),
               0x0000FFFF, kNone, 0, 1},
        Golden{"ticker_vertical", 1, "one\ntwo lines\nthree", TestFont("DejaVu Sans", 18), 0, kNone,
               kWhite, 1},
        Golden{"korean_caption", 2,
               "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 "
               "\xEC\x84\xB8\xEA\xB3\x84",  // 안녕하세요 세계
               TestFont("Gulim", 20, 129), 0, kNone, kWhite, 1},
        Golden{"arabic_line", 2,
               "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
               "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",  // مرحبا بالعالم
               TestFont("DejaVu Sans", 24), 0, kNone, kWhite, 1},
        // Scripts DejaVu Sans lacks, from the fallback faces: reordered and stacked marks.
        Golden{"devanagari_line", 2,
               "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
               "\xE0\xA4\x95\xE0\xA4\xBF",  // नमस्ते कि
               TestFont("DejaVu Sans", 24), 0, kNone, kWhite, 1},
        Golden{"thai_line", 2,
               "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",  // สวัสดี
               TestFont("DejaVu Sans", 24), 0, kNone, kWhite, 1}),
    [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

}  // namespace
