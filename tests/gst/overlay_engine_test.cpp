// The element's engine on every layout a GStreamer frame may have: in place or from an input
// frame into an output frame, each with packed rows or rows with padding. Every layout gives the
// bytes of the packed in-place frame, leaves the input as it was and the padding of the output
// rows as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gst/control_line.h"
#include "gst/overlay_engine.h"
#include "tests/gst/qxoverlay_harness.h"

namespace qxgst_test {
namespace {

// Larger than a band (a quarter of a core's cache), so bands meet inside the frame.
constexpr int kW = 1024, kH = 600;
constexpr uint8_t kPadding = 0x5A;

struct Scene {
    const char* name;
    std::vector<const char*> lines;
};

const Scene kScenes[] = {
    {"caption and drawing",
     {"SetText 2 \"strides\"", "SetTextFont 2 \"DejaVu Sans\" 20 charset=0",
      "SetTextBackColor 2 #204080", "RenderText 2 true", "ShowDrawing on", "SetPenSize 3",
      "PenDown 10 10", "PenMove 90 95"}},
    // Opaque, vertical and moving: it paints every row, so the input is not read at all.
    {"vertical ticker on an opaque background",
     {"SetText 1 \"Up\\nand up\"", "SetTextBackColor 1 #202020", "SetTickerSpeed 1 60",
      "RenderText 1 true"}},
};

// A picture of kW x kH pixels in rows `stride` bytes apart; the bytes past each row's picture
// are kPadding.
struct Picture {
    int stride;
    Frame bytes;
    Picture(const Frame& packed, int rowStride)
        : stride(rowStride), bytes(size_t(rowStride) * kH, kPadding) {
        for (int y = 0; y < kH; ++y) {
            std::memcpy(&bytes[size_t(y) * stride], &packed[size_t(y) * 2 * kW], 2 * kW);
        }
    }
    Frame Packed() const {
        Frame packed(size_t(2 * kW) * kH);
        for (int y = 0; y < kH; ++y) {
            std::memcpy(&packed[size_t(y) * 2 * kW], &bytes[size_t(y) * stride], 2 * kW);
        }
        return packed;
    }
    bool PaddingKept() const {
        for (int y = 0; y < kH; ++y) {
            for (int x = 2 * kW; x < stride; ++x) {
                if (bytes[size_t(y) * stride + x] != kPadding) return false;
            }
        }
        return true;
    }
};

std::unique_ptr<OverlayEngine> EngineWith(const Scene& scene) {
    auto engine = OverlayEngine::Create();
    if (!engine || !engine->SetFormat(kW, kH, 25, 1)) return nullptr;
    for (const char* line : scene.lines) {
        const std::string reply = RunControlLine(line, engine->Control());
        EXPECT_EQ(reply, "") << line;
    }
    return engine;
}

struct Layout {
    const char* name;
    bool inPlace;
    int inputStride, outputStride;
};

const Layout kLayouts[] = {
    {"in place, rows padded", true, 2 * kW + 64, 2 * kW + 64},
    {"packed into packed", false, 2 * kW, 2 * kW},
    {"padded into packed", false, 2 * kW + 32, 2 * kW},
    {"packed into padded", false, 2 * kW, 2 * kW + 16},
    {"padded into otherwise padded", false, 2 * kW + 48, 2 * kW + 8},
};

TEST(OverlayEngine, EveryFrameLayoutGivesTheBytesOfThePackedFrameInPlace) {
    const std::vector<Frame> input = RandomFrames(3, kW, kH);
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        // The reference: packed frames drawn in place, three in a row (the ticker moves).
        auto reference = EngineWith(scene);
        ASSERT_NE(reference, nullptr);
        std::vector<Frame> want = input;
        for (Frame& frame : want) {
            reference->Composite(kW, kH, frame.data(), 2 * kW, frame.data(), 2 * kW);
        }
        ASSERT_NE(want[0], input[0]) << "the scene draws nothing";

        for (const Layout& layout : kLayouts) {
            SCOPED_TRACE(layout.name);
            auto engine = EngineWith(scene);
            ASSERT_NE(engine, nullptr);
            for (size_t n = 0; n < input.size(); ++n) {
                Picture in(input[n], layout.inputStride);
                const Frame inBefore = in.bytes;
                if (layout.inPlace) {
                    engine->Composite(kW, kH, in.bytes.data(), in.stride, in.bytes.data(),
                                      in.stride);
                    EXPECT_EQ(in.Packed(), want[n]) << "frame " << n;
                    EXPECT_TRUE(in.PaddingKept()) << "frame " << n;
                    continue;
                }
                Picture out(Frame(size_t(2 * kW) * kH, 0), layout.outputStride);
                engine->Composite(kW, kH, in.bytes.data(), in.stride, out.bytes.data(), out.stride);
                EXPECT_EQ(out.Packed(), want[n]) << "frame " << n;
                EXPECT_TRUE(out.PaddingKept()) << "frame " << n;
                EXPECT_EQ(in.bytes, inBefore) << "the input of frame " << n << " was written";
            }
        }
    }
}

// A frame of another size than the one set goes on without layers: unchanged in place, copied
// unchanged into the output.
TEST(OverlayEngine, AFrameOfAnotherSizeGoesOnUnchanged) {
    auto engine = EngineWith(kScenes[0]);
    ASSERT_NE(engine, nullptr);
    constexpr int kOtherH = kH / 2;
    const Frame frame = RandomFrames(1, kW, kOtherH)[0];
    Frame inPlace = frame;
    engine->Composite(kW, kOtherH, inPlace.data(), 2 * kW, inPlace.data(), 2 * kW);
    EXPECT_EQ(inPlace, frame);
    Frame out(frame.size(), 0);
    engine->Composite(kW, kOtherH, frame.data(), 2 * kW, out.data(), 2 * kW);
    EXPECT_EQ(out, frame);
}

}  // namespace
}  // namespace qxgst_test
