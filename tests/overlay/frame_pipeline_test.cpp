// The frame pipeline in a running graph: with no layer shown the output is the input, sample
// properties travel, bad samples and buffers are dropped, and the frame buffers follow the stream.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dshow/allocator.h"
#include "platform/dshow/media_sample.h"
#include "platform/dshow/uuids.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

struct PassThroughCase {
    LONG width, height;
    bool videoInfo2;
    int frames;
    bool streamed = false;  // the output copy forced to non-temporal stores
};

class PassThrough : public OverlayGraph, public ::testing::WithParamInterface<PassThroughCase> {};

TEST_P(PassThrough, OutputEqualsInputWithTimesAndFlags) {
    const auto& c = GetParam();
    auto frames = RandomFrames(c.frames, c.width, c.height, unsigned(c.width * c.height));
    frames[0].discontinuity = true;
    frames[1].syncPoint = false;
    frames[1].preroll = true;
    frames.back().times.reset();
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(c.width, c.height, c.videoInfo2));
    if (c.streamed) m_filter->StreamOutput(true);
    RunToEnd();

    EXPECT_EQ(m_filter->StreamsOutput(),
              c.streamed || FrameOutputStreams(size_t(c.width) * c.height * 2));
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), frames.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samples[i].data == frames[i].data) << "picture changed";
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_DATADISCONTINUITY), frames[i].discontinuity);
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_SPLICEPOINT), frames[i].syncPoint);
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_PREROLL), frames[i].preroll);
        ASSERT_EQ(bool(samples[i].flags & AM_SAMPLE_TIMEVALID), frames[i].times.has_value());
        if (frames[i].times) {
            EXPECT_EQ(samples[i].start, frames[i].times->first);
            EXPECT_EQ(samples[i].stop, frames[i].times->second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PassThrough,
    ::testing::Values(PassThroughCase{2, 2, false, 3}, PassThroughCase{8, 6, false, 4},
                      PassThroughCase{10, 7, true, 3}, PassThroughCase{720, 576, false, 3},
                      PassThroughCase{720, 576, true, 2}, PassThroughCase{1920, 1080, false, 3},
                      PassThroughCase{10, 7, false, 2, true},
                      PassThroughCase{720, 576, false, 3, true},
                      PassThroughCase{1920, 1080, false, 3, true}),
    [](const auto& info) {
        const auto& c = info.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) +
               (c.videoInfo2 ? "_vih2" : "") + (c.streamed ? "_streamed" : "");
    });

// Downstream of an Overlay Mixer every sample is a discontinuity, whatever the input's flag says.
TEST_F(OverlayGraph, EveryFrameToAnOverlayMixerIsADiscontinuity) {
    auto frames = RandomFrames(3, 8, 6);
    frames[1].discontinuity = true;
    m_source->SetFrames(frames);
    m_sink->SetClassId(CLSID_OverlayMixer);
    ConnectAll(MakeYuy2Type(8, 6));
    RunToEnd();

    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), frames.size());
    for (const auto& sample : samples) {
        EXPECT_TRUE(sample.flags & AM_SAMPLE_DATADISCONTINUITY);
    }
}

struct FrameRateCase {
    REFERENCE_TIME avgTimePerFrame;
    bool videoInfo2;
    double expected;
};

TEST_F(OverlayGraph, FrameRateFollowsAvgTimePerFrame) {
    const FrameRateCase cases[] = {
        {400000, false, 25.0},
        {333667, false, 10'000'000.0 / 333667},
        {333667, true, 10'000'000.0 / 333667},
        {166833, false, 10'000'000.0 / 166833},
        {0, false, 25.0},
        {0, true, 25.0},
        {-400000, false, 25.0},  // nonsense frame time: the default, not a negative rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avgTimePerFrame);
        m_source->SetMediaType(MakeYuy2Type(8, 6, c.videoInfo2, 1000000));
        ASSERT_EQ(ConnectInput(), S_OK);
        EXPECT_DOUBLE_EQ(m_filter->FrameRate(), 10.0);
        ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);

        m_source->SetMediaType(MakeYuy2Type(8, 6, c.videoInfo2, c.avgTimePerFrame));
        ASSERT_EQ(ConnectInput(), S_OK);
        EXPECT_DOUBLE_EQ(m_filter->FrameRate(), c.expected);
        ASSERT_EQ(ConnectOutput(), S_OK);
        EXPECT_DOUBLE_EQ(m_filter->FrameRate(), c.expected);
        ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    }
    EXPECT_NEAR(10'000'000.0 / 333667, 29.97, 0.001);
}

TEST_F(OverlayGraph, SamplesWithoutTheirPictureAreDroppedAndTheStreamGoesOn) {
    auto frames = RandomFrames(4, 8, 6);
    frames[1].data.clear();     // no data at all
    frames[2].data.resize(95);  // one byte short of 8x6 YUY2
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(8, 6));
    RunToEnd();

    EXPECT_EQ(m_source->StreamResult(), S_OK);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_TRUE(samples[0].data == frames[0].data);
    EXPECT_TRUE(samples[1].data == frames[3].data);
    EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
}

TEST_F(OverlayGraph, DisconnectingTheInputTakesTheOutputDown) {
    ConnectAll(MakeYuy2Type(8, 6));
    ASSERT_EQ(m_graph->Disconnect(FilterIn()), S_OK);
    EXPECT_FALSE(m_filter->GetPin(1)->IsConnected());
    EXPECT_FALSE(m_sink->InputPin()->IsConnected());
    // The graph can be built again.
    ASSERT_EQ(m_graph->Disconnect(m_source->OutputPin()), S_OK);
    ConnectAll(MakeYuy2Type(8, 6));
}

TEST_F(OverlayGraph, StopAndRestartKeepCanvasAndSettingsAndRestartTheTicker) {
    ConnectAll(MakeYuy2Type(16, 8));
    ASSERT_EQ(m_filter->Drawing().Width(), 16);
    ASSERT_EQ(m_filter->Drawing().Height(), 8);
    ASSERT_TRUE(m_filter->Drawing().Allocate());  // as the first stroke does
    for (LONG i = 0; i < 16 * 8 * 4; ++i)
        m_filter->Drawing().Pixels()[i] = static_cast<BYTE>(i * 7);
    const std::vector<BYTE> drawing(m_filter->Drawing().Pixels(),
                                    m_filter->Drawing().Pixels() + 16 * 8 * 4);
    IOverlayControl* control = m_filter->Control();
    ASSERT_EQ(control->SetText(2, "kept"), S_OK);
    ASSERT_EQ(control->SetCaptionPosition(30, 40), S_OK);

    const auto frames = RandomFrames(3, 16, 8);
    m_source->SetFrames(frames);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_sink->ClearRecord();
        m_filter->Ticker().TurnTo(run, FrameSize{16, 8});
        m_filter->Ticker().Motion().pos = 3;  // as if mid-pass
        RunToEnd();
        EXPECT_EQ(m_filter->Ticker().Motion().pos, run == 0 ? 16 : 8) << "far edge";
        EXPECT_EQ(m_sink->SampleCount(), frames.size());
        EXPECT_TRUE(std::equal(drawing.begin(), drawing.end(), m_filter->Drawing().Pixels()));
        char text[8] = {};
        EXPECT_EQ(control->GetText(2, text, 8), S_OK);
        EXPECT_STREQ(text, "kept");
        int x = 0, y = 0;
        EXPECT_EQ(control->GetCaptionPosition(&x, &y), S_OK);
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
    }
}

// Connecting the output and starting the stream set the frame buffers up again, but only a new
// picture size allocates them: the same WorkFrame and canvas go on. A stream that never draws has
// no canvas at all.
TEST_F(OverlayGraph, FrameBuffersAreAllocatedOncePerPictureSize) {
    m_source->SetFrames(RandomFrames(2, 16, 8));
    m_source->SetMediaType(MakeYuy2Type(16, 8));
    ASSERT_EQ(ConnectInput(), S_OK);
    BYTE* const work = m_filter->WorkFrame();
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(ConnectOutput(), S_OK);
    RunToEnd();
    EXPECT_EQ(m_filter->Drawing().Pixels(), nullptr) << "nothing drawn, no canvas";
    ASSERT_TRUE(m_filter->Drawing().Allocate());
    BYTE* const canvas = m_filter->Drawing().Pixels();
    RunToEnd();
    EXPECT_EQ(m_filter->WorkFrame(), work);
    EXPECT_EQ(m_filter->Drawing().Pixels(), canvas);
    EXPECT_EQ(m_sink->SampleCount(), 4u);

    // A new size does allocate (the new block is made while the old one is still held, so its
    // address differs).
    ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    m_source->SetMediaType(MakeYuy2Type(8, 8));
    ASSERT_EQ(ConnectInput(), S_OK);
    EXPECT_NE(m_filter->WorkFrame(), work);
    EXPECT_NE(m_filter->Drawing().Pixels(), canvas);
}

// Completing the output connection sets the input side up again: the frame buffers are allocated
// anew (the drawing carried over, the ticker back at its far edge) and the frame rate read again.
TEST_F(OverlayGraph, ConnectingTheOutputSetsTheInputUpAgain) {
    m_source->SetMediaType(MakeYuy2Type(16, 8, false, 1000000));
    ASSERT_EQ(ConnectInput(), S_OK);
    ASSERT_TRUE(m_filter->Drawing().Allocate());
    for (LONG i = 0; i < 16 * 8 * 4; ++i)
        m_filter->Drawing().Pixels()[i] = static_cast<BYTE>(i * 3);
    const std::vector<BYTE> drawing(m_filter->Drawing().Pixels(),
                                    m_filter->Drawing().Pixels() + 16 * 8 * 4);
    m_filter->Ticker().Motion().pos = 3;  // as if mid-pass
    m_filter->FrameRateRecord() = 1.0;

    ASSERT_EQ(ConnectOutput(), S_OK);
    EXPECT_EQ(m_filter->Ticker().Motion().pos, 16) << "far edge";
    EXPECT_DOUBLE_EQ(m_filter->FrameRate(), 10.0);
    EXPECT_TRUE(std::equal(drawing.begin(), drawing.end(), m_filter->Drawing().Pixels()));
}

TEST_F(OverlayGraph, CanvasCarriesOverItsCommonBytesWhenTheSizeChanges) {
    m_source->SetMediaType(MakeYuy2Type(8, 4));
    ASSERT_EQ(ConnectInput(), S_OK);
    ASSERT_TRUE(m_filter->Drawing().Allocate());
    for (LONG i = 0; i < 8 * 4 * 4; ++i) m_filter->Drawing().Pixels()[i] = static_cast<BYTE>(i + 1);
    const std::vector<BYTE> small(m_filter->Drawing().Pixels(),
                                  m_filter->Drawing().Pixels() + 8 * 4 * 4);

    ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    m_source->SetMediaType(MakeYuy2Type(16, 4));
    ASSERT_EQ(ConnectInput(), S_OK);
    ASSERT_EQ(m_filter->Drawing().Width(), 16);
    const BYTE* canvas = m_filter->Drawing().Pixels();
    EXPECT_TRUE(std::equal(small.begin(), small.end(), canvas));
    for (LONG i = 8 * 4 * 4; i < 16 * 4 * 4; ++i) ASSERT_EQ(canvas[i], 0) << "byte " << i;
    EXPECT_EQ(m_filter->Drawing().DrawPen().brush.canvasWidth, 16);
    EXPECT_EQ(m_filter->Drawing().ErasePen().brush.canvasHeight, 4);

    ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    m_source->SetMediaType(MakeYuy2Type(4, 2));
    ASSERT_EQ(ConnectInput(), S_OK);
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 4 * 2 * 4, m_filter->Drawing().Pixels()));
}

// A sample that brings a type of another subtype is refused (the input pin checks it): no
// unwritten buffer goes downstream, and the stream stops there.
TEST_F(OverlayGraph, SampleWithAnotherSubtypeIsRefusedNotDeliveredUnwritten) {
    auto frames = RandomFrames(3, 8, 6);
    auto other = std::make_shared<CMediaType>(MakeYuy2Type(8, 6));
    other->SetSubtype(&MEDIASUBTYPE_RGB32);
    frames[1].newType = other;
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(8, 6));
    ASSERT_EQ(m_graph->Run(), S_OK);
    // The input pin reports the refused type before Receive returns to the source; wait for the
    // source's own abort, or stopping the graph first would make it take the refusal for the stop.
    GraphEvent event{};
    while (m_graph->GetEvent(&event, 2000) == S_OK && event.code != EC_COMPLETE &&
           !(event.code == EC_ERRORABORT && event.param1 == VFW_E_INVALIDMEDIATYPE)) {
    }
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_source->StreamResult(), VFW_E_INVALIDMEDIATYPE);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_TRUE(samples[0].data == frames[0].data);
}

// An output buffer that cannot hold the rows its format describes is not written: a downstream
// type with wider rows attached to a buffer of the old size.
TEST_F(OverlayGraph, OutputBufferTooSmallForItsFormatIsNotWritten) {
    m_source->SetFrames(RandomFrames(1, 8, 6));
    ConnectAll(MakeYuy2Type(8, 6));
    m_sink->AttachTypeToNextBuffer(MakeYuy2Type(64, 6));
    ASSERT_EQ(m_graph->Run(), S_OK);
    GraphEvent event{};
    while (m_graph->GetEvent(&event, 2000) == S_OK && event.code != EC_COMPLETE &&
           event.code != EC_ERRORABORT) {
    }
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(m_source->StreamResult(), VFW_E_BUFFER_OVERFLOW);
}

TEST_F(OverlayGraph, OutputStageWritesWorkRowsAtTheOutputStride) {
    m_source->SetMediaType(MakeYuy2Type(8, 3));
    ASSERT_EQ(ConnectInput(), S_OK);
    const CMediaType wider = MakeYuy2Type(12, 3);
    ASSERT_EQ(ConnectOutput(&wider), S_OK);  // rows of 24 bytes

    std::vector<BYTE> work(8 * 3 * 4);
    for (size_t i = 0; i < work.size(); ++i) work[i] = static_cast<BYTE>(i + 1);
    std::vector<BYTE> out(24 * 3, 0xEE);
    const LONG needed = 2 * 24 + 16;

    // Refused: nothing written.
    EXPECT_EQ(m_filter->WorkFrameToOutput(out.data(), LONG(out.size()), work.data(), 8, 3, 16,
                                          MEDIASUBTYPE_RGB32),
              VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(m_filter->WorkFrameToOutput(out.data(), needed - 1, work.data(), 8, 3, 16,
                                          MEDIASUBTYPE_YUY2),
              VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), LONG(out.size()));

    // The last row needs only its picture bytes.
    ASSERT_EQ(
        m_filter->WorkFrameToOutput(out.data(), needed, work.data(), 8, 3, 16, MEDIASUBTYPE_YUY2),
        S_OK);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::memcmp(&out[size_t(row) * 24], &work[size_t(row) * 16], 16), 0);
        for (int b = 16; b < 24; ++b) EXPECT_EQ(out[size_t(row) * 24 + size_t(b)], 0xEE);
    }
}

// Samples handed to the input pin directly: what the test source cannot produce.
class DrivenOverlay : public OverlayGraph {
  protected:
    void SetUp() override {
        OverlayGraph::SetUp();
        m_source->SetFrames({});
        m_source->SetEndOfStream(false);
        ConnectAll(MakeYuy2Type(8, 6));
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(NAME("driven samples"), nullptr, &hr);
        m_allocator->AddRef();
        ALLOCATOR_PROPERTIES want{1, 96, 1, 0}, got{};
        ASSERT_EQ(m_allocator->SetProperties(&want, &got), S_OK);
        ASSERT_EQ(m_allocator->Commit(), S_OK);
        ASSERT_EQ(m_graph->Run(), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(m_graph->Stop(), S_OK);
        m_allocator->Decommit();
        m_allocator->Release();
        OverlayGraph::TearDown();
    }
    IMemInputPin* Input() { return static_cast<CTransformInputPin*>(m_filter->GetPin(0)); }

    CMemAllocator* m_allocator = nullptr;
};

// A start time without an end time arrives as the sample reports it: end = start + 1. (Media times
// are cleared as well, but the downstream allocator resets every buffer it hands out, so that
// cannot be seen here.)
TEST_F(DrivenOverlay, StartTimeWithoutEndTime) {
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME start = 1000;
    sample->SetTime(&start, nullptr);
    EXPECT_EQ(Input()->Receive(sample), S_OK);
    sample->Release();

    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_TRUE(samples[0].flags & AM_SAMPLE_TIMEVALID);
    EXPECT_EQ(samples[0].start, 1000);
    EXPECT_EQ(samples[0].stop, 1001);
}

TEST_F(DrivenOverlay, SampleWithoutADataPointerGivesNoOutputAndSuccess) {
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    auto* media = static_cast<CMediaSample*>(sample);
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const LONG size = sample->GetSize();
    media->SetPointer(nullptr, 0);

    EXPECT_EQ(Input()->Receive(sample), S_OK);
    EXPECT_EQ(m_sink->SampleCount(), 0u);

    media->SetPointer(buffer, size);  // back to the allocator as it came
    sample->Release();
}

TEST_F(DrivenOverlay, FramesAreRefusedWhileTheWorkFrameIsMissing) {
    m_filter->DropWorkFrame();  // as a failed allocation leaves it
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(Input()->Receive(sample), E_OUTOFMEMORY);
    sample->Release();
    EXPECT_EQ(m_sink->SampleCount(), 0u);
}

}  // namespace

namespace {

// A new picture size from upstream, attached to a sample or pushed through a reconnection: the
// frame buffers follow before the frame that carries it, and every frame still passes unchanged.
TEST_F(OverlayGraph, PictureSizeChangeMidStream) {
    for (const bool throughReconnect : {false, true}) {
        SCOPED_TRACE(throughReconnect);
        auto frames = RandomFrames(2, 8, 6);
        auto larger = RandomFrames(3, 16, 10, 7, 800000);
        larger[0].newType = std::make_shared<CMediaType>(MakeYuy2Type(16, 10));
        larger[0].newTypeThroughReconnect = throughReconnect;
        frames.insert(frames.end(), larger.begin(), larger.end());
        m_source->SetFrames(frames);
        m_source->SetMediaType(MakeYuy2Type(8, 6));
        m_sink->ClearRecord();
        ASSERT_EQ(ConnectInput(), S_OK);
        ASSERT_EQ(ConnectOutput(), S_OK);
        RunToEnd();

        EXPECT_EQ(m_source->StreamResult(), S_OK);
        const auto samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), frames.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_TRUE(samples[i].data == frames[i].data) << "frame " << i;
        }
        EXPECT_EQ(m_filter->Drawing().Width(), 16);
        EXPECT_EQ(m_filter->Drawing().Height(), 10);
        ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    }
}

}  // namespace
