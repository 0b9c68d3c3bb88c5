#include "tests/windows/graph_cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/windows/grabber_graph.h"
#include "tests/windows/wine_check.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

namespace {

constexpr LONG kWidth = 320;
constexpr LONG kHeight = 240;
constexpr int kFrames = 12;

// Frames of pseudo-random bytes, a different pattern each.
std::vector<std::vector<BYTE>> MakeFrames() {
    std::vector<std::vector<BYTE>> frames(kFrames, std::vector<BYTE>(kWidth * kHeight * 2));
    unsigned state = 12345;
    for (auto& frame : frames) {
        for (BYTE& b : frame) {
            state = state * 1103515245u + 12345u;
            b = BYTE(state >> 16);
        }
    }
    return frames;
}

// Runs the frames from our push source through the graph; `prepare` sets the filter up once it is
// connected.
template <class Prepare>
bool RunFrames(const std::vector<std::vector<BYTE>>& input, std::vector<std::vector<BYTE>>* output,
               Prepare prepare) {
    GrabberGraph graph;
    if (!graph.Create()) return false;

    ComPtr<CTestSource> source;
    source.Attach(CTestSource::Create(MakeYuy2Type(kWidth, kHeight)));
    WINE_CHECK(source);
    std::vector<SourceFrame> frames(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        frames[i].data = input[i];
        frames[i].times =
            std::make_pair(REFERENCE_TIME(i) * 400000, REFERENCE_TIME(i + 1) * 400000);
    }
    source->SetFrames(std::move(frames));
    WINE_CHECK_HR(graph.Graph()->AddFilter(source.Get(), L"Source"));
    WINE_CHECK(graph.ConnectFrom(source->OutputPin()));
    // Layers are prepared for the connected frame size.
    if (!prepare(graph.Control())) return false;
    if (!graph.RunToEnd(20000)) return false;
    *output = graph.Frames();
    return true;
}

}  // namespace

bool CheckFramesPassUnchanged() {
    const auto input = MakeFrames();
    std::vector<std::vector<BYTE>> output;
    WINE_CHECK(RunFrames(input, &output, [](IOverlayControl*) { return true; }));
    WINE_CHECK(output.size() == input.size());
    for (size_t i = 0; i < input.size(); ++i) WINE_CHECK(output[i] == input[i]);
    return true;
}

namespace {

// Every frame differs from its input, and only inside the box of `right` x `bottom` pixels at the
// top left; at least `atLeast` bytes of each frame changed.
bool ChangedOnlyInBox(const std::vector<std::vector<BYTE>>& input,
                      const std::vector<std::vector<BYTE>>& output, LONG right, LONG bottom,
                      long atLeast) {
    WINE_CHECK(output.size() == input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        long changed = 0;
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth * 2; ++x) {
                const size_t at = size_t(y) * kWidth * 2 + size_t(x);
                if (output[i][at] == input[i][at]) continue;
                // Two pixels share their chroma bytes in YUY2: columns go in pairs.
                WINE_CHECK(y < bottom && x / 4 * 2 < right);
                ++changed;
            }
        }
        WINE_CHECK(changed >= atLeast);
    }
    return true;
}

// A 24-bit bottom-up BMP file of one colour.
bool WriteSolidBmp(const char* path, int width, int height, BYTE r, BYTE g, BYTE b) {
    const int stride = (width * 3 + 3) / 4 * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(stride * height);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<BYTE> row(size_t(stride), 0);
    for (int x = 0; x < width; ++x) {
        row[size_t(x) * 3] = b;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = r;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
              std::fwrite(&info, sizeof info, 1, out) == 1;
    for (int y = 0; ok && y < height; ++y) ok = std::fwrite(row.data(), row.size(), 1, out) == 1;
    return std::fclose(out) == 0 && ok;
}

}  // namespace

bool CheckImageSlotFromBmp() {
    char dir[MAX_PATH];
    char path[MAX_PATH];
    WINE_CHECK(GetTempPathA(MAX_PATH, dir) != 0);
    WINE_CHECK(GetTempFileNameA(dir, "qxi", 0, path) != 0);
    WINE_CHECK(WriteSolidBmp(path, 32, 24, 255, 0, 0));
    const auto input = MakeFrames();
    std::vector<std::vector<BYTE>> output;
    const bool ran = RunFrames(input, &output, [&](IOverlayControl* control) {
        WINE_CHECK(control->LoadImageFile(0, path) == S_OK);
        WINE_CHECK(control->SetImagePosition(0, 0, 0) == S_OK);
        WINE_CHECK(control->RenderImage(0, true) == S_OK);
        bool shown = false;
        WINE_CHECK(control->IsImageShown(0, &shown) == S_OK && shown);
        return true;
    });
    DeleteFileA(path);
    WINE_CHECK(ran);
    // The red block replaces most bytes of its 32 x 24 pixels (some random ones match already).
    return ChangedOnlyInBox(input, output, 32, 24, 32 * 24 * 2 * 3 / 4);
}

bool CheckCaptionChangesOnlyItsBox() {
    const auto input = MakeFrames();
    LOGFONTA font{};
    font.lfHeight = -24;
    font.lfWeight = FW_BOLD;
    font.lfQuality = ANTIALIASED_QUALITY;
    static const char kFace[] = "Tahoma";
    std::memcpy(font.lfFaceName, kFace, sizeof kFace);
    const char* const text = "QX";

    // The box the text needs, measured with the system's GDI and the same font.
    SIZE extent{};
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HFONT handle = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, handle);
        GetTextExtentPoint32A(dc, text, 2, &extent);
        SelectObject(dc, old);
        DeleteObject(handle);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    WINE_CHECK(extent.cx > 0 && extent.cy > 0);

    std::vector<std::vector<BYTE>> output;
    WINE_CHECK(RunFrames(input, &output, [&](IOverlayControl* control) {
        WINE_CHECK(control->SetText(2, text) == S_OK);
        WINE_CHECK(control->SetTextFont(2, &font) == S_OK);
        WINE_CHECK(control->SetTextForeColor(2, RGB(255, 255, 255)) == S_OK);
        WINE_CHECK(control->SetCaptionPosition(0, 0) == S_OK);
        WINE_CHECK(control->RenderText(2, true) == S_OK);
        bool shown = false;
        WINE_CHECK(control->IsTextShown(2, &shown) == S_OK && shown);
        return true;
    }));
    // Room for an outline around the glyphs; the glyphs are there, not a stray pixel.
    return ChangedOnlyInBox(input, output, extent.cx + 8, extent.cy + 8, extent.cx);
}
