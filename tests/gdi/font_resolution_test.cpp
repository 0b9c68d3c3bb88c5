// From LOGFONTA to a face and a size: names, weights, character sets, heights, broken fonts.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/gdi/text_fixture.h"

namespace {

// FontResolution adds nothing to TextTest; it only groups these tests so they can call its font
// and measuring helpers and keep its leak check.
class FontResolution : public TextTest {};

// Tests compare only the last path component, so they hold wherever the test fonts are installed.
std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Each case's face name, charset and weight must resolve to the listed file. Name matching ignores
// case, weights above 1000 still pick the bold file and a negative weight picks the regular one. A
// face that isn't installed falls back by charset: HANGUL_CHARSET goes to NanumGothic, any other
// charset to DejaVu Sans.
TEST_F(FontResolution, FaceFollowsNameWeightAndCharacterSet) {
    struct Case {
        const char* face;
        BYTE charset;
        LONG weight;
        const char* file;
    } cases[] = {
        {"DejaVu Sans", ANSI_CHARSET, FW_NORMAL, "DejaVuSans.ttf"},
        {"dejavu sans", ANSI_CHARSET, FW_BOLD, "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", ANSI_CHARSET, 5000, "DejaVuSans-Bold.ttf"},  // beyond 1000: heaviest
        {"DejaVu Sans", ANSI_CHARSET, -7, "DejaVuSans.ttf"},         // nonsense: regular
        {"NanumGothic", ANSI_CHARSET, FW_NORMAL, "NanumGothic.ttf"},
        {"Gulim", HANGUL_CHARSET, FW_NORMAL, "NanumGothic.ttf"},  // missing: Korean fallback
        {"Gulim", HANGUL_CHARSET, FW_BOLD, "NanumGothicBold.ttf"},
        {"Gulim", ANSI_CHARSET, FW_NORMAL, "DejaVuSans.ttf"},        // missing: DejaVu Sans
        {"", 222, FW_NORMAL, "DejaVuSans.ttf"},                      // unknown charset
        {"\xFF\xFE", DEFAULT_CHARSET, FW_NORMAL, "DejaVuSans.ttf"},  // not a name fontconfig reads
    };
    for (const Case& c : cases) {
        LOGFONTA logfont = MakeFont(c.face, -20, c.charset, c.weight);
        HFONT font = CreateFontIndirectA(&logfont);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(FileName(GdiFontFacePath(font)), c.file) << c.face << " " << int(c.charset);
        LOGFONTA back{};
        EXPECT_EQ(GetObjectA(font, sizeof back, &back), int(sizeof back));
        // GetObjectA must hand back the LOGFONTA byte for byte as it was passed in, not the face,
        // weight or height it resolved to.
        EXPECT_EQ(std::memcmp(&back, &logfont, sizeof back), 0) << "kept as given";
        DeleteObject(font);
    }
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

// All LF_FACESIZE bytes are 'Q' with no zero, so resolution may read at most those 32 bytes. No
// face has that name, so the font falls back to DejaVu Sans.
TEST_F(FontResolution, FaceNameWithoutTerminatingZeroIsReadToItsThirtyTwoBytes) {
    LOGFONTA logfont = MakeFont("", -12);
    std::memset(logfont.lfFaceName, 'Q', LF_FACESIZE);  // no zero anywhere
    HFONT font = CreateFontIndirectA(&logfont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FileName(GdiFontFacePath(font)), "DejaVuSans.ttf");
    DeleteObject(font);
}

// A positive height is the whole cell, so Measure("Hg").cy equals it exactly. A negative height is
// the em, so the cell is taller: -20 gives 21 to 25. Zero gives a 16-pixel cell, and 2048 is the
// largest height accepted.
TEST_F(FontResolution, HeightIsTheCellWhenPositiveAndTheEmWhenNegative) {
    UseBitmap(4, 4);
    struct Case {
        LONG height;
        LONG cellMin, cellMax;
    } cases[] = {
        {20, 20, 20},  {48, 48, 48}, {1, 1, 1},
        {-20, 21, 25},  // DejaVu Sans: a cell of about 1.16 em
        {-1, 1, 2},    {0, 16, 16},  {2048, 2048, 2048},
    };
    for (const Case& c : cases) {
        LOGFONTA logfont = MakeFont("DejaVu Sans", c.height);
        SelectFont(&logfont);
        const SIZE size = Measure("Hg");
        EXPECT_GE(size.cy, c.cellMin) << c.height;
        EXPECT_LE(size.cy, c.cellMax) << c.height;
        EXPECT_GE(size.cx, 0);
    }
    SelectFont(nullptr);
    // Heights no picture could hold are refused, whatever their sign.
    for (LONG height : {2049, -2049, INT32_MAX, -INT32_MAX, INT32_MIN}) {
        // Any magnitude above 2048, including INT32_MIN, must give no font, so there is nothing to
        // delete here.
        LOGFONTA logfont = MakeFont("DejaVu Sans", height);
        EXPECT_EQ(CreateFontIndirectA(&logfont), nullptr) << height;
    }
}

// lfWidth stretches the glyphs sideways only. At height 20 a width of 20 must widen "abcdefgh" by
// more than half. -20 must give the same result as 20. Extreme widths must still measure to a
// non-negative extent.
TEST_F(FontResolution, WidthScalesTheGlyphsAcross) {
    UseBitmap(4, 4);
    LOGFONTA natural = MakeFont("DejaVu Sans", 20);
    SelectFont(&natural);
    const SIZE plain = Measure("abcdefgh");
    LOGFONTA wide = natural;
    wide.lfWidth = 20;  // about twice DejaVu Sans's own average at this height
    SelectFont(&wide);
    const SIZE stretched = Measure("abcdefgh");
    EXPECT_GT(stretched.cx, plain.cx * 3 / 2);
    EXPECT_EQ(stretched.cy, plain.cy) << "the height stays";
    wide.lfWidth = -20;
    SelectFont(&wide);
    EXPECT_EQ(Measure("abcdefgh").cx, stretched.cx) << "a negative width counts as its size";
    for (LONG width : {1, INT32_MAX, INT32_MIN}) {
        wide.lfWidth = width;
        SelectFont(&wide);
        EXPECT_GE(Measure("abcdefgh").cx, 0) << width;
    }
}

// A face file that fontconfig lists but FreeType cannot read, then no font at all.
TEST_F(FontResolution, UnreadableFaceFallsBackAndNoFontFailsCleanly) {
    // mkdtemp rewrites the XXXXXX in place, so dirTemplate then holds the path of the directory it
    // created.
    char dirTemplate[] = "/tmp/qx-broken-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    // Broken.ttf starts as a real DejaVu Sans file so that loading the configuration lists it
    // under that family.
    std::filesystem::copy_file(QX_TEST_FONT_DIR "/DejaVuSans.ttf", dir / "Broken.ttf");
    std::filesystem::create_symlink(QX_TEST_FONT_DIR "/NanumGothic.ttf", dir / "NanumGothic.ttf");
    std::ofstream(dir / "fonts.conf")
        << "<?xml version=\"1.0\"?><fontconfig><dir>" << dir.string() << "</dir><cachedir>"
        << (dir / "cache").string() << "</cachedir></fontconfig>";
    ASSERT_TRUE(GdiUseFontConfiguration((dir / "fonts.conf").c_str()));
    // It is overwritten only after the configuration is loaded, so it stays listed but can no
    // longer be opened.
    std::ofstream(dir / "Broken.ttf", std::ios::trunc) << "not a font";  // listed, unreadable

    // "DejaVu Sans" matches the unreadable file, so resolution has to move on to the only readable
    // face, the NanumGothic symlink.
    LOGFONTA logfont = MakeFont("DejaVu Sans", -16);
    HFONT font = CreateFontIndirectA(&logfont);
    ASSERT_NE(font, nullptr) << "falls back to a face that opens";
    EXPECT_EQ(FileName(GdiFontFacePath(font)), "NanumGothic.ttf");
    DeleteObject(font);

    // With the symlink gone and the configuration pointing at an empty directory, no face exists
    // at all.
    std::filesystem::remove(dir / "NanumGothic.ttf");
    std::filesystem::create_directory(dir / "empty");
    std::ofstream(dir / "empty.conf")
        << "<?xml version=\"1.0\"?><fontconfig><dir>" << (dir / "empty").string()
        << "</dir><cachedir>" << (dir / "cache2").string() << "</cachedir></fontconfig>";
    ASSERT_TRUE(GdiUseFontConfiguration((dir / "empty.conf").c_str()));
    EXPECT_EQ(CreateFontIndirectA(&logfont), nullptr) << "no usable font: no font";

    // The test font configuration is restored before the temporary directory it replaced is
    // removed.
    UseTestFonts();
    std::filesystem::remove_all(dir);
}

}  // namespace
