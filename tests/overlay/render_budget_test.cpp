// Hostile renders against a budget of time and peak memory: each is one render call that must not
// stall the video (a render holds the settings lock) nor take more memory than its result needs.
// The budgets hold on a loaded two-core machine with room to spare; they guard against a stall,
// they are not speed goals. Time is the process's processor time (user and system) spent in the
// call: the renders run on the calling thread alone, and processor time does not grow when other
// work on the machine keeps the thread waiting. Sanitizer builds skip them (their time and memory
// are not the product's).
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "overlay/image_renderer.h"
#include "overlay/loaded_bitmap.h"
#include "overlay/text_renderer.h"
#include "tests/overlay/text_render_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QX_UNDER_SANITIZER 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Kibibytes of one line of /proc/self/status ("VmHWM", "VmRSS").
int64_t StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return -1;
}

// The peak resident memory a call adds: freed memory is handed back first, then the kernel's
// high-water mark is reset to the present size ("5" to clear_refs) and read after the call.
struct Cost {
    double seconds = 0;      // processor time
    double wallSeconds = 0;  // for the record
    int64_t peakMib = 0;
};

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Cost Measure(const std::function<void()>& call) {
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const int64_t before = StatusKib("VmRSS");
    const Clock::time_point start = Clock::now();
    const double processorStart = ProcessorSeconds();
    call();
    Cost cost;
    cost.seconds = ProcessorSeconds() - processorStart;
    cost.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    cost.peakMib = (StatusKib("VmHWM") - before) / 1024;
    return cost;
}

LOGFONTA Font(LONG height, LONG weight) {
    LOGFONTA font = TestFont("DejaVu Sans", height);
    font.lfWeight = weight;
    return font;
}

std::string Repeat(const std::string& piece, size_t times, std::string out = {}) {
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// An 8-bit RLE file of width x height whose every line is empty: a few hundred bytes that
// decode to the whole declared size.
void WriteRle8(const std::string& path, int32_t width, int32_t height) {
    std::vector<uint8_t> b(54 + 1024, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(10, uint32_t(b.size()));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1, b[28] = 8;
    put32(30, 1);  // BI_RLE8
    put32(46, 256);
    for (int i = 0; i < 256; ++i) put32(54 + 4 * size_t(i), uint32_t(i * 0x010101));
    b.push_back(0), b.push_back(1);  // end of bitmap
    put32(2, uint32_t(b.size()));
    put32(34, 2);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A 24-bit file of width x height written row by row, so the test holds no picture of its own.
void WriteLarge24(const std::string& path, int32_t width, int32_t height) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> header(54, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    header[0] = 'B', header[1] = 'M';
    put32(2, uint32_t(54 + uint64_t(stride) * uint32_t(height)));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1, header[28] = 24;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 54);
    std::vector<uint8_t> row(stride);
    for (int32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < uint32_t(width) * 3; ++x) row[x] = uint8_t(x * 7 + uint32_t(y));
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(stride));
    }
}

struct TextCase {
    const char* name;
    std::string text;
    LOGFONTA font;
    bool caption;
    int32_t direction;
    COLORREF outline;
    bool renders;  // else refused for its size
    double budgetSeconds;
    int64_t budgetMib;
};

class RenderBudgetTest : public TextRenderTest {
  protected:
    void SetUp() override {
#ifdef QX_UNDER_SANITIZER
        GTEST_SKIP() << "time and memory under a sanitizer are not the product's";
#endif
        TextRenderTest::SetUp();
    }
};

TEST_F(RenderBudgetTest, HostileTextRendersStayWithinBudget) {
    const std::string acute = "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
    const TextCase cases[] = {
        {"vertical ticker, 4,000 'W' at 1000 px", std::string(4000, 'W'), Font(1000, 400), false, 1,
         0x00FFFFFF, true, 3.0, 64},
        {"caption, 'a' and 16,000 combining marks", Repeat(acute, 16000, "a"), Font(40, 400), true,
         0, 0x00FFFFFF, true, 2.0, 64},
        {"caption, two lines at 2000 px, bold, outlined", "Hello\r\nWorld", Font(2000, 700), true,
         0, 0x00000000, true, 3.0, 512},
        {"caption, 1 MiB on one line", std::string(1 << 20, 'W'), Font(40, 400), true, 0,
         0x00FFFFFF, false, 0.5, 64},
        {"horizontal ticker, 1 MiB", std::string(1 << 20, 'x'), Font(40, 400), false, 0, 0x00FFFFFF,
         false, 0.5, 64},
        {"vertical ticker, 1 MiB on one line", std::string(1 << 20, 'W'), Font(40, 400), false, 1,
         0x00FFFFFF, true, 3.0, 256},
        {"vertical ticker, 1 MiB of lines", Repeat("W\n", 1 << 19), Font(40, 400), false, 1,
         0x00FFFFFF, false, 0.5, 64},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.font = c.font;
        style.outlineColor = c.outline;
        const TextRenderInput input{c.text, style, c.caption, c.direction, 10, 720};
        LayerImage image;
        TextImageSize size;
        bool rendered = false;
        const Cost cost = Measure([&] { rendered = RenderTextImage(input, &image, &size); });
        std::printf("%-50s %6.2f s (%6.2f s wall) %5lld MiB\n", c.name, cost.seconds,
                    cost.wallSeconds, static_cast<long long>(cost.peakMib));
        EXPECT_EQ(rendered, c.renders);
        EXPECT_LT(cost.seconds, c.budgetSeconds);
        EXPECT_LE(cost.peakMib, c.budgetMib);
    }
}

TEST_F(RenderBudgetTest, LargeBitmapsCostAtMostTwiceTheirDecodedSize) {
    const std::string dir = ::testing::TempDir();
    struct ImageCase {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    const ImageCase cases[] = {
        {"RLE8 of 1 KB declaring 8192 x 8192",
         [](const std::string& path) { WriteRle8(path, 8192, 8192); }},
        {"24-bit 8192 x 8192", [](const std::string& path) { WriteLarge24(path, 8192, 8192); }},
    };
    constexpr int64_t kDecodedMib = int64_t{8192} * 8192 * 4 >> 20;
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/qx_budget_" + std::to_string(getpid()) + ".bmp";
        c.write(path);
        bool rendered = false;
        LayerImage image;
        const Cost cost = Measure([&] {
            LoadedBitmap bitmap = LoadedBitmap::FromFile(path.c_str());
            ASSERT_FALSE(bitmap.Empty());
            const ImageFit fit =
                FitImageSize(bitmap.Info().bmWidth, bitmap.Info().bmHeight, 100, {720, 576});
            rendered = RenderImageLayer(bitmap, fit, &image);
        });
        std::remove(path.c_str());
        std::printf("%-50s %6.2f s (%6.2f s wall) %5lld MiB\n", c.name, cost.seconds,
                    cost.wallSeconds, static_cast<long long>(cost.peakMib));
        EXPECT_TRUE(rendered);
        EXPECT_EQ(image.width, 576);
        EXPECT_LT(cost.seconds, 3.0);
        EXPECT_LE(cost.peakMib, 2 * kDecodedMib);
    }
}

}  // namespace
