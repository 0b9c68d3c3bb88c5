#include "tests/windows/graph_cases.h"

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

// Runs the frames from our push source through the graph; `prepare` sets the filter up first.
template <class Prepare>
bool RunFrames(const std::vector<std::vector<BYTE>>& input, std::vector<std::vector<BYTE>>* output,
               Prepare prepare) {
    GrabberGraph graph;
    if (!graph.Create()) return false;
    if (!prepare(graph.Control())) return false;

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
    WINE_CHECK(output.size() == input.size());
    // Room for an outline around the glyphs; pixels pair up in YUY2, so columns go in twos.
    const LONG boxRight = extent.cx + 8;
    const LONG boxBottom = extent.cy + 8;
    for (size_t i = 0; i < input.size(); ++i) {
        long changedInBox = 0;
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth * 2; ++x) {
                const size_t at = size_t(y) * kWidth * 2 + size_t(x);
                if (output[i][at] == input[i][at]) continue;
                WINE_CHECK(y < boxBottom && x / 2 < boxRight);
                ++changedInBox;
            }
        }
        WINE_CHECK(changedInBox > extent.cx);  // the glyphs are there, not a stray pixel
    }
    return true;
}
