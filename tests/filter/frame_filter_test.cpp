// CFrameTransformFilter's pins, allocator and receive path, in a graph of test filters.
#include <gtest/gtest.h>

#include <memory>

#include "filter/frame_allocator.h"
#include "platform/com/task_mem.h"
#include "tests/filter/chain_fixture.h"

namespace {

using FrameFilter = Chain;

// The filter has exactly two pins, so any index outside 0..1 gives null.
TEST_F(FrameFilter, PinsByIndexAndId) {
    EXPECT_EQ(m_filter->GetPinCount(), 2);
    EXPECT_EQ(m_filter->GetPin(2), nullptr);
    EXPECT_EQ(m_filter->GetPin(-1), nullptr);

    struct Case {
        LPCWSTR id;
        CBasePin* pin;
        LPCWSTR name;
    };
    // FindPin matches the pin id ("In", "Out") and not the display name from QueryPinInfo.
    for (const Case& c : {Case{L"In", m_filter->GetPin(0), L"Input"},
                          Case{L"Out", m_filter->GetPin(1), L"Output"}}) {
        IPin* found = nullptr;
        ASSERT_EQ(m_filter->FindPin(c.id, &found), S_OK);
        EXPECT_EQ(found, static_cast<IPin*>(c.pin));
        PIN_INFO info{};
        ASSERT_EQ(found->QueryPinInfo(&info), S_OK);
        EXPECT_STREQ(info.achName, c.name);
        // FindPin and QueryPinInfo each add a reference. Releasing both keeps the fixture's
        // end-of-test object count balanced.
        info.pFilter->Release();
        found->Release();
    }
    // The sentinel value 1 shows that a failed FindPin overwrites the out pointer with null
    // instead of leaving it as it was.
    IPin* none = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(m_filter->FindPin(L"Input", &none), VFW_E_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
}

// GetAllocator hands back the same CFrameAllocator on every call, with one reference per call, so
// each pointer is released separately. The allocator lends nothing until SetProperties and Commit
// have run, which is why the first GetBuffer returns VFW_E_NOT_COMMITTED.
TEST_F(FrameFilter, InputAllocatorIsSharedAndHandsOutThePendingTypeOnce) {
    IMemInputPin* input = nullptr;
    ASSERT_EQ(FilterIn()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    EXPECT_EQ(input->GetAllocator(nullptr), E_POINTER);
    IMemAllocator* first = nullptr;
    IMemAllocator* second = nullptr;
    ASSERT_EQ(input->GetAllocator(&first), S_OK);
    ASSERT_EQ(input->GetAllocator(&second), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, static_cast<IMemAllocator*>(m_filter->InputPin()->FrameAllocator()));
    second->Release();

    CFrameAllocator* allocator = m_filter->InputPin()->FrameAllocator();
    IMediaSample* sample = nullptr;
    EXPECT_EQ(first->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

    ALLOCATOR_PROPERTIES request{2, 64, 1, 0}, actual{};
    ASSERT_EQ(first->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(first->Commit(), S_OK);
    // The pending type rides on the next buffer lent and on no other buffer.
    ASSERT_EQ(allocator->SetPendingType(MakeYuy2Type(16, 2)), S_OK);
    EXPECT_TRUE(allocator->HasPendingType());

    AM_MEDIA_TYPE* carried = nullptr;
    ASSERT_EQ(first->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(sample->GetMediaType(&carried), S_OK);
    EXPECT_EQ(VideoBitmapHeader(*carried)->biWidth, 16);
    DeleteMediaType(carried);
    sample->Release();
    // Handing out the type clears it. The next buffer then reports S_FALSE from GetMediaType,
    // meaning it carries no type.
    EXPECT_FALSE(allocator->HasPendingType());

    ASSERT_EQ(first->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(sample->GetMediaType(&carried), S_FALSE);
    sample->Release();
    // Decommit comes before the last Release of the allocator, and no buffer is still out at that
    // point.
    first->Decommit();
    first->Release();
    input->Release();
}

// Two runs on one connection check that StartStreaming and StopStreaming are counted once per run.
// They also check that flags and times pass through again after a restart.
TEST_F(FrameFilter, FramesPassWithTimesAndFlagsAcrossRestarts) {
    auto frames = Frames(4);
    frames[0].discontinuity = true;
    frames[1].syncPoint = false;
    frames[2].preroll = true;
    // Without times, the source's sample lacks AM_SAMPLE_TIMEVALID. GetTime then fails in
    // Transform, so the output sample gets no time either.
    frames[3].times.reset();
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(8, 4));

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        m_sink->ClearRecord();
        RunToEnd();
        EXPECT_EQ(m_filter->StartCount(), run);
        EXPECT_EQ(m_filter->StopCount(), run);
        const auto samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), frames.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(samples[i].data, frames[i].data);
            EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_DATADISCONTINUITY),
                      frames[i].discontinuity);
            EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_SPLICEPOINT), frames[i].syncPoint);
            EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_PREROLL), frames[i].preroll);
            ASSERT_EQ(bool(samples[i].flags & AM_SAMPLE_TIMEVALID), frames[i].times.has_value());
            if (frames[i].times) {
                EXPECT_EQ(samples[i].start, frames[i].times->first);
                EXPECT_EQ(samples[i].stop, frames[i].times->second);
            }
        }
        // End of stream went downstream through the filter.
        EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
    }
}

// FramesDelivered accumulates across cases, so each case subtracts the count taken before it
// started.
TEST_F(FrameFilter, TransformResultsMapToReceiveResults) {
    struct Case {
        HRESULT transform;
        int delivered;     // frames the source got S_OK for
        HRESULT streamed;  // the source's stream result
    };
    ConnectAll(MakeYuy2Type(8, 4));
    // With S_FALSE all 3 frames count as received and the stream ends with EC_COMPLETE. With
    // E_FAIL the first frame already fails, so the source counts 0 frames, aborts and reports
    // E_FAIL.
    for (const Case& c : {Case{S_FALSE, 3, S_OK}, Case{E_FAIL, 0, E_FAIL}}) {
        SCOPED_TRACE(c.transform);
        const int before = m_source->FramesDelivered();
        m_source->SetFrames(Frames(3));
        // A forced result returns before GetOutputSample is called, so the sink gets nothing in
        // either case.
        m_filter->ForceResult(c.transform);
        m_sink->ClearRecord();
        ASSERT_EQ(m_graph->Run(), S_OK);
        if (c.streamed == S_OK) {
            // S_FALSE: every frame counts as received, nothing reaches the sink.
            ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, nullptr, 5000), S_OK);
        } else {
            ASSERT_EQ(m_graph->WaitForEvent(EC_ERRORABORT, nullptr, 5000), S_OK);
        }
        ASSERT_EQ(m_graph->Stop(), S_OK);
        EXPECT_EQ(m_source->FramesDelivered() - before, c.delivered);
        EXPECT_EQ(m_source->StreamResult(), c.streamed);
        EXPECT_EQ(m_sink->SampleCount(), 0u);
    }
}

// Frame 1 brings a 16x4 type attached to its sample. The recorded widths 8, 16, 16 show that the
// input pin's type changed before Transform read it for that frame.
TEST_F(FrameFilter, TypeAttachedToSampleIsSetBeforeTransform) {
    auto frames = Frames(3);
    frames[1].newType = std::make_shared<CMediaType>(MakeYuy2Type(16, 4, true));
    frames[1].data.assign(16 * 4 * 2, 7);
    frames[2].data.assign(16 * 4 * 2, 9);
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(8, 4));
    RunToEnd();
    EXPECT_EQ(m_filter->SeenInputWidths(), (std::vector<LONG>{8, 16, 16}));
    // 16x4 reduces to the ratio 4:1, the same way 8x4 gave 2:1 for the starting type.
    EXPECT_EQ(m_filter->InputGeometry(), (VideoGeometry{16, 4, 4, 1}));
    EXPECT_EQ(m_filter->OutputGeometry(), (VideoGeometry{16, 4, 4, 1}));
}

// No source frames and no end of stream, so only the sample pushed by hand reaches the filter.
// Pause lets the upstream allocator lend it a buffer.
TEST_F(FrameFilter, SamplesOfOtherStreamsPassUnchanged) {
    m_source->SetFrames({});
    m_source->SetEndOfStream(false);
    ConnectAll(MakeYuy2Type(8, 4));
    ASSERT_EQ(m_graph->Pause(), S_OK);

    // Push one control-stream sample from the upstream allocator, as the source would.
    IMemAllocator* allocator = m_filter->InputPin()->Allocator();
    ASSERT_NE(allocator, nullptr);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    IMediaSample2* sample2 = nullptr;
    ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)), S_OK);
    AM_SAMPLE2_PROPERTIES props{};
    // The properties are read, then written back with only the stream id and the first buffer byte
    // changed.
    ASSERT_EQ(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
    props.dwStreamId = AM_STREAM_CONTROL;
    props.pbBuffer[0] = 0x5A;
    ASSERT_EQ(sample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)), S_OK);
    sample2->Release();

    IMemInputPin* input = nullptr;
    ASSERT_EQ(FilterIn()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    EXPECT_EQ(input->Receive(sample), S_OK);
    input->Release();
    sample->Release();
    ASSERT_EQ(m_graph->Stop(), S_OK);

    // A control-stream sample skips Transform and reaches the sink with its stream id and data
    // unchanged.
    EXPECT_EQ(m_filter->Transforms(), 0);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].streamId, DWORD(AM_STREAM_CONTROL));
    EXPECT_EQ(samples[0].data.at(0), 0x5A);
}

// One BeginFlush/EndFlush pair counts as one flush at the sink. NewSegment's start, stop and rate
// arrive downstream unchanged.
TEST_F(FrameFilter, FlushAndSegmentGoDownstream) {
    ConnectAll(MakeYuy2Type(8, 4));
    EXPECT_EQ(FilterIn()->BeginFlush(), S_OK);
    EXPECT_EQ(FilterIn()->EndFlush(), S_OK);
    EXPECT_EQ(m_sink->FlushCount(), 1);
    EXPECT_EQ(FilterIn()->NewSegment(10, 20, 2.0), S_OK);
    EXPECT_EQ(m_sink->InputPin()->CurrentStartTime(), 10);
    EXPECT_EQ(m_sink->InputPin()->CurrentStopTime(), 20);
    EXPECT_EQ(m_sink->InputPin()->CurrentRate(), 2.0);
}

}  // namespace
