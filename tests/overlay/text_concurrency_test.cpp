// Two filters render their text layers at the same time on their own host threads: GDI, the font
// caches and the code-page converters are shared, and each image must equal the one rendered
// alone.
#include <thread>
#include <vector>

#include "tests/overlay/text_render_fixture.h"

namespace {

// Checks that rendering text layers on several threads at once gives the same bytes as rendering
// them one at a time. Each job is first rendered once on the test thread to give a reference
// image. Then four threads each render fifteen jobs, taken from the list in rotation, and compare
// every result with its reference. Each job holds a text index, which picks the caption or the
// ticker layer, the text and its font. Mismatches are counted per thread and checked only after
// all threads have joined.
struct Job {
    int index;
    std::string text;
    LOGFONTA font;
};

// A new TextLayers is built on every call, so threads never share a layer object and any clash
// must come from state shared below the layers. An empty vector means the render failed, and the
// reference loop asserts against that. The copy takes Stride times height bytes, so any row
// padding is compared too.
std::vector<BYTE> RenderOnce(const Job& job) {
    TextLayers layers;
    CTextLayer& layer = layers.For(job.index);
    layer.SetFont(job.font);
    layer.SetText(job.text.c_str());
    if (layer.Render(job.index, true, FrameSize{720, 576}) != S_OK) return {};
    const LayerImage& image = layer.Image();
    const BYTE* pixels = image.pixels.Data();
    return std::vector<BYTE>(pixels, pixels + size_t(image.Stride()) * image.height);
}

class TextConcurrency : public TextRenderTest {};

TEST_F(TextConcurrency, LayersRenderedOnTwoThreadsEqualThoseRenderedAlone) {
    const std::vector<Job> jobs = {
        {2, "Caption\nsecond line", TestFont("DejaVu Sans", 20)},
        {0, "\xED\x95\x9C\xEA\xB8\x80 ticker", TestFont("Gulim", 18, 129)},
        {2, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 12:30", TestFont("DejaVu Sans", -16)},
        {1, "one\ntwo\nthree", TestFont("NanumGothic", 24)},
    };
    std::vector<std::vector<BYTE>> alone;
    for (const Job& job : jobs) {
        alone.push_back(RenderOnce(job));
        ASSERT_FALSE(alone.back().empty());
    }
    constexpr int kThreads = 4, kRounds = 15;
    // Each thread adds only to its own element, so no lock is needed. The main thread reads the
    // counts only after join.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // At round 0, threads 0 to 3 take jobs 0 to 3, so all four jobs render at once,
                // and each round shifts them by one. For example, t=3 and round=2 give 5 % 4 = 1.
                const size_t j = size_t(t + round) % jobs.size();
                if (RenderOnce(jobs[j]) != alone[j]) ++mismatches[size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
}

}  // namespace
