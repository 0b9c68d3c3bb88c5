// LoadImageA over the BMP decoder: the bitmaps of the suite as DIB sections, GetObjectA and BitBlt
// on them, and the files and arguments that give a null handle without blocking or reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/gdi/bmp_decoder.h"
#include "platform/gdi/bmp_file.h"
#include "tests/bmp/bmp_suite.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

constexpr UINT kLoadFlags = LR_CREATEDIBSECTION | LR_LOADFROMFILE;

HBITMAP Load(const std::string& path) {
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, kLoadFlags));
}

class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/qx-load-image-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string operator/(const char* name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

using LoadImageTest = GdiTest;

// Each good file loads as a top-down 32-bit DIB section whose pixels, copied with BitBlt into a
// bitmap compatible with the screen, are the decoder's.
TEST_F(LoadImageTest, GoodFilesBecomeDibSectionsThatBitBltCopies) {
    HDC screen = GetDC(nullptr);
    for (const std::string& name : bmpsuite::Files("g")) {
        SCOPED_TRACE(name);
        const std::string path = (bmpsuite::Dir() / "g" / name).string();
        HBITMAP loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        // The filter asks for 24 bytes (the 32-bit layout): everything but bmBits.
        BITMAP first24{};
        ASSERT_EQ(GetObjectA(loaded, 24, &first24), 24);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(loaded, sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(std::memcmp(&first24, &bm, 24), 0);
        BmpImage decoded;
        ASSERT_EQ(DecodeBmp(bmpsuite::ReadFile(path), &decoded), BmpStatus::kOk);
        EXPECT_EQ(bm.bmWidth, decoded.width);
        EXPECT_EQ(bm.bmHeight, decoded.height);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmWidthBytes, decoded.width * 4);
        ASSERT_NE(bm.bmBits, nullptr);

        HDC target = CreateCompatibleDC(screen);
        HDC source = CreateCompatibleDC(screen);
        HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
        HGDIOBJ oldTarget = SelectObject(target, copy);
        HGDIOBJ oldSource = SelectObject(source, loaded);
        EXPECT_TRUE(BitBlt(target, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY));
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        const auto pixels = ReadPixels(target, copy, bm.bmWidth, bm.bmHeight);
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t expected;
            std::memcpy(&expected, &decoded.pixels[4 * i], 4);
            ASSERT_EQ(pixels[i] & 0xFFFFFF, expected & 0xFFFFFF) << "pixel " << i;
        }
        DeleteObject(copy);
        DeleteDC(source);
        DeleteDC(target);
        DeleteObject(loaded);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(LoadImageTest, RefusesWhatItCannotLoadWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking open would hang
    const std::string good = (bmpsuite::Dir() / "g" / "pal8.bmp").string();
    struct Case {
        const char* what;
        std::string path;
    };
    const Case files[] = {
        {"missing file", dir / "missing.bmp"},
        {"empty path", ""},
        {"directory", dir / "."},
        {"FIFO", dir / "fifo"},
        {"character device", "/dev/zero"},
        {"not a BMP", "/etc/hostname"},
        {"invalid header", (bmpsuite::Dir() / "b" / "badheadersize.bmp").string()},
        {"JPEG inside", (bmpsuite::Dir() / "q" / "rgb24jpeg.bmp").string()},
        {"declares 3000000 x 2000000", (bmpsuite::Dir() / "b" / "reallybig.bmp").string()},
    };
    for (const Case& c : files) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.path), nullptr);
    }
    EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, kLoadFlags), nullptr);
    // Only bitmap files at their own size, without a module, are provided.
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), 1, 0, 0, kLoadFlags), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 64, 0, kLoadFlags), nullptr);
    EXPECT_EQ(
        LoadImageA(reinterpret_cast<HINSTANCE>(1), good.c_str(), IMAGE_BITMAP, 0, 0, kLoadFlags),
        nullptr);
    // Without LR_CREATEDIBSECTION the bitmap loads the same.
    HBITMAP plain = static_cast<HBITMAP>(
        LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(plain, nullptr);
    DeleteObject(plain);
}

TEST(ReadRegularFile, SizeIsCheckedBeforeReading) {
    TempDir dir;
    const std::string path = dir / "ten";
    {
        std::ofstream out(path, std::ios::binary);
        out << "0123456789";
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadRegularFile(path.c_str(), 10, &bytes), FileReadStatus::kOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    EXPECT_EQ(ReadRegularFile(path.c_str(), 9, &bytes), FileReadStatus::kTooLarge);
    EXPECT_TRUE(bytes.empty());

    // A sparse file one byte over the cap costs nothing to refuse: nothing is allocated or read.
    const std::string huge = dir / "huge.bmp";
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(kMaxBmpFileBytes + 1)), 0);
    close(fd);
    EXPECT_EQ(ReadRegularFile(huge.c_str(), kMaxBmpFileBytes, &bytes), FileReadStatus::kTooLarge);

    EXPECT_EQ(ReadRegularFile((dir / ".").c_str(), 10, &bytes), FileReadStatus::kNotRegularFile);
    EXPECT_EQ(ReadRegularFile("/dev/null", 10, &bytes), FileReadStatus::kNotRegularFile);
    EXPECT_EQ(ReadRegularFile((dir / "none").c_str(), 10, &bytes), FileReadStatus::kCannotOpen);
}

}  // namespace
