// Eight host threads calling every method of IOverlayControl at random, rendering and showing
// every layer, while frames stream through the filter: every frame is delivered and nothing
// deadlocks. Run under ThreadSanitizer as well (label concurrency).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/bmp/bmp_writer.h"
#include "tests/common/test_fonts.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

// This must equal the number of cases in CallMethod, 0..44. rng() % kMethods only ever reaches
// cases below it.
constexpr int kMethods = 45;

// A 24-bit 20 x 10 BMP file of noise with a magenta corner.
std::string WriteSmallBmp() {
    // A fixed file in gtest's temporary directory, written once here before the host threads start
    // and then only read.
    const std::string path = ::testing::TempDir() + "load_test.bmp";
    bmpwriter::Write24(path, 20, 10, [](int32_t x, int32_t y) -> uint32_t {
        // The magenta pixel is column 0, row 9.
        if (x == 0 && y == 9) return 0x00FF00FF;
        // The noise is derived from the byte offset of the pixel in a bottom-up 24-bit BMP: a
        // 54-byte header, then 60-byte rows (20 * 3, already a multiple of 4), so row 9 is stored
        // first. Each channel is its offset times 13, truncated to a byte. For x 1, y 9 the offset
        // is 57, giving 229, 242 and 255.
        const uint32_t at = 54 + uint32_t(9 - y) * 60 + uint32_t(x) * 3;  // where the pixel sits
        return uint32_t(BYTE(at * 13)) | uint32_t(BYTE((at + 1) * 13)) << 8 |
               uint32_t(BYTE((at + 2) * 13)) << 16;
    });
    return path;
}

// One call of method m (in slot order, 0..44) with arguments drawn from rng.
void CallMethod(IOverlayControl* c, int m, std::mt19937& rng, const std::string& bmp) {
    // pick returns a value in lo..hi inclusive. For example pick(-1, 3) is -1 + rng() % 5.
    const auto pick = [&rng](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    // These are drawn for every call, whether or not the method uses them.
    const int index = pick(0, 3), slot = pick(0, 1);
    // Gives -19.5..120.5 in steps of 1, so points fall inside, on and beyond the 0..100 range.
    const auto percent = [&] { return float(pick(-20, 120)) + 0.5f; };
    char buffer[64];
    LOGFONTA font{};
    LOGFONTA* fontTarget = &font;
    COLORREF color = 0;
    int a = 0, b = 0;
    bool shown = false;
    switch (m) {
        case 0:
            c->GetText(index, buffer, sizeof buffer);
            break;
        case 1:
            // One text in four is empty. The temporary string lives until the end of the full
            // expression, so c_str() stays valid during SetText.
            c->SetText(index, pick(0, 3) == 0 ? ""
                                              : ("Line " + std::to_string(pick(0, 999)) +
                                                 (pick(0, 1) ? "\nsecond" : ""))
                                                    .c_str());
            break;
        case 2:
            c->GetTextFont(index, &fontTarget);
            break;
        case 3:
            font.lfHeight = pick(-20, 20);
            std::strcpy(font.lfFaceName, "DejaVu Sans");
            c->SetTextFont(index, &font);
            break;
        case 4:
            c->GetTextForeColor(index, &color);
            break;
        case 5:
            c->SetTextForeColor(index, COLORREF(rng()));
            break;
        case 6:
            c->GetTextBackColor(index, &color);
            break;
        case 7:
            // Half the back colours have top byte 0xFF and half are 24-bit colours with top byte
            // 0. That choice decides whether a vertical ticker covers the frame.
            c->SetTextBackColor(index, pick(0, 1) ? 0xFF000000 : COLORREF(rng() & 0xFFFFFF));
            break;
        case 8:
            c->GetTextOutlineColor(index, &color);
            break;
        case 9:
            c->SetTextOutlineColor(index, pick(0, 1) ? 0xFF000000 : COLORREF(rng() & 0xFFFFFF));
            break;
        case 10:
            c->GetTextAlign(index, &a);
            break;
        case 11:
            // This range, and those of the repeat, speed, margin, position, scale, opacity and pen
            // calls, reach past both ends of the values kept.
            c->SetTextAlign(index, pick(-1, 3));
            break;
        case 12:
            c->GetTickerRepeat(index, &a);
            break;
        case 13:
            c->SetTickerRepeat(index, pick(-1, 1));
            break;
        case 14:
            c->GetTickerSpeed(index, &a);
            break;
        case 15:
            c->SetTickerSpeed(index, pick(-10, 400));
            break;
        case 16:
            c->SetTickerMargin(pick(-2, 12));
            break;
        case 17:
            c->IsTextShown(index, &shown);
            break;
        case 18:
            c->RenderText(index, pick(0, 3) != 0);
            break;
        case 19:
            c->GetCaptionPosition(&a, &b);
            break;
        case 20:
            c->SetCaptionPosition(pick(-10, 110), pick(-10, 110));
            break;
        case 21:
            c->GetImageFile(slot, buffer, sizeof buffer);
            break;
        case 22:
            // One load in five names a missing file, so failed loads mix with successful ones.
            c->LoadImageFile(slot, pick(0, 4) ? bmp.c_str() : "/nonexistent.bmp");
            break;
        case 23:
            c->GetImagePosition(slot, &a, &b);
            break;
        case 24:
            c->SetImagePosition(slot, pick(-10, 110), pick(-10, 110));
            break;
        case 25:
            c->GetImageScale(slot, &a);
            break;
        case 26:
            c->SetImageScale(slot, pick(-10, 110));
            break;
        case 27:
            c->GetImageOpacity(slot, &a);
            break;
        case 28:
            c->SetImageOpacity(slot, pick(-10, 300));
            break;
        case 29:
            c->IsImageShown(slot, &shown);
            break;
        case 30:
            // Three calls in four show the layer, and one hides it.
            c->RenderImage(slot, pick(0, 3) != 0);
            break;
        case 31:
            c->GetPenColor(&color);
            break;
        case 32:
            c->GetPenOpacity(&a);
            break;
        case 33:
            c->SetPenOpacity(pick(-10, 300));
            break;
        case 34:
            c->GetPenMode(&a);
            break;
        case 35:
            c->SetPen(COLORREF(rng() & 0xFFFFFF), pick(-1, 5));
            break;
        case 36:
            c->SetPenSize(pick(0, 6));
            break;
        case 37:
            c->PenDown(percent(), percent());
            break;
        case 38:
            c->PenMove(percent(), percent());
            break;
        case 39:
            c->EraserDown(percent(), percent());
            break;
        case 40:
            c->EraserMove(percent(), percent());
            break;
        case 41:
            c->ClearDrawing();
            break;
        case 42:
            c->IsDrawingShown(&shown);
            break;
        case 43:
            c->ShowDrawing(pick(0, 3) != 0);
            break;
        case 44:
            c->SetEraserCursor(percent(), percent());
            break;
        default:
            break;
    }
}

TEST_F(OverlayGraph, EightHostThreadsCallEveryMethodWhileLayersComposite) {
    constexpr int kFrames = 20000;
    constexpr LONG kW = 96, kH = 64;
    UseTestFonts();  // the private font configuration: no font of the machine takes part
    // The host threads start before Run, so control calls land both before and during streaming.
    const auto frames = RandomFrames(kFrames, kW, kH);
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(kW, kH));
    const std::string bmp = WriteSmallBmp();

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 8; ++t) {
        hosts.emplace_back([&, t] {
            // Each thread has its own generator with a fixed seed, so its sequence of calls
            // repeats, though the interleaving of threads does not.
            std::mt19937 rng(unsigned(t + 1));
            IOverlayControl* control = m_filter->Control();
            // Relaxed order is enough: stop carries no data and only has to be seen eventually.
            while (!stop.load(std::memory_order_relaxed)) {
                CallMethod(control, int(rng() % kMethods), rng, bmp);
                calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ASSERT_EQ(m_graph->Run(), S_OK);
    const HRESULT ended = m_graph->WaitForEvent(EC_COMPLETE, nullptr, 120000);
    // The threads are stopped and joined before the ASSERT. An ASSERT failure returns from the
    // test, and destroying a joinable std::thread calls std::terminate.
    stop = true;
    for (auto& host : hosts) host.join();
    ASSERT_EQ(ended, S_OK) << "no end of stream";
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_sink->SampleCount(), size_t(kFrames));
    EXPECT_EQ(m_source->StreamResult(), S_OK);
    // Every thread must have managed calls: more than 8 * 45 = 360 in total.
    EXPECT_GT(calls.load(), 8 * kMethods);
    // The layers did reach the frames: some pictures came out changed.
    const auto samples = m_sink->Samples();
    size_t changed = 0;
    // Compares each delivered sample with its source frame, bounded by both lengths, and counts
    // the ones that differ.
    for (size_t i = 0; i < samples.size() && i < frames.size(); ++i) {
        changed += samples[i].data != frames[i].data;
    }
    EXPECT_GT(changed, 0u);
    std::printf("%ld calls, %zu of %d frames changed by the layers\n", calls.load(), changed,
                kFrames);
}

}  // namespace
