// In-stream format changes of CFrameTransformFilter: a new input type pushed by the upstream
// filter, and output size changes renegotiated downstream, with the standard neighbours that
// change their course.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dshow/uuids.h"
#include "tests/filter/chain_fixture.h"

namespace {

using FormatChange = Chain;

std::vector<BYTE> Picture(LONG width, LONG height, BYTE value) {
    return std::vector<BYTE>(size_t(width * height * 2), value);
}

// Frames of 8x4, then from frame `changeAt` on frames of the larger type `second`.
FrameGenerator SizeChangeAt(int count, int changeAt, CMediaType second, bool throughReconnect) {
    auto type = std::make_shared<CMediaType>(std::move(second));
    return [=](int index, SourceFrame& frame) {
        if (index >= count) return false;
        const BITMAPINFOHEADER& h = *VideoBitmapHeader(*type);
        frame.data = index < changeAt ? Picture(8, 4, BYTE(index + 1))
                                      : Picture(h.biWidth, h.biHeight, BYTE(index + 1));
        frame.times =
            std::make_pair(REFERENCE_TIME{index * 100}, REFERENCE_TIME{index * 100 + 100});
        if (index == changeAt) {
            frame.newType = type;
            frame.newTypeThroughReconnect = throughReconnect;
        }
        return true;
    };
}

TEST_F(FormatChange, UpstreamPushesALargerPicture) {
    m_source->SetGenerator(SizeChangeAt(3, 1, MakeYuy2Type(16, 8), true));
    ConnectAll(MakeYuy2Type(8, 4));
    ALLOCATOR_PROPERTIES before{};
    ASSERT_EQ(m_filter->InputPin()->FrameAllocator()->GetProperties(&before), S_OK);
    EXPECT_EQ(before.cbBuffer, 64);
    RunToEnd();

    // The input allocator was resized and its next buffer carried the new type.
    ALLOCATOR_PROPERTIES after{};
    ASSERT_EQ(m_filter->InputPin()->FrameAllocator()->GetProperties(&after), S_OK);
    EXPECT_EQ(after.cbBuffer, 256);
    EXPECT_EQ(after.cBuffers, before.cBuffers);
    EXPECT_EQ(m_filter->SeenAttachedTypes(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m_filter->SeenInputWidths(), (std::vector<LONG>{8, 16, 16}));
    EXPECT_EQ(m_filter->InputGeometry(), (VideoGeometry{16, 8, 2, 1}));

    // The next output sample carried the new size downstream.
    const auto reconnections = m_sink->Reconnections();
    ASSERT_EQ(reconnections.size(), 1u);
    EXPECT_EQ(VideoBitmapHeader(reconnections[0])->biWidth, 16);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[1].data, Picture(16, 8, 2));
    EXPECT_EQ(samples[2].data, Picture(16, 8, 3));
    const auto changed = Events(EC_VIDEO_SIZE_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].param1, MAKELONG(16, 8));
}

TEST_F(FormatChange, UpstreamChangeRefusals) {
    m_source->SetFrames({});
    m_source->SetEndOfStream(false);
    ConnectAll(MakeYuy2Type(8, 4));
    ASSERT_EQ(m_graph->Pause(), S_OK);
    IPin* upstream = m_source->OutputPin();
    const CMediaType original = m_filter->InputPin()->CurrentMediaType();

    // A type the pin refuses; a pin other than the connected one.
    CMediaType topDown = MakeYuy2Type(16, -8);
    EXPECT_EQ(FilterIn()->ReceiveConnection(upstream, &topDown), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType larger = MakeYuy2Type(16, 8);
    EXPECT_EQ(FilterIn()->ReceiveConnection(m_sink->InputPin(), &larger), VFW_E_ALREADY_CONNECTED);

    // An allocator that cannot be resized (a buffer is still out).
    IMediaSample* held = nullptr;
    ASSERT_EQ(m_filter->InputPin()->FrameAllocator()->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(FilterIn()->ReceiveConnection(upstream, &larger), E_FAIL);
    held->Release();
    EXPECT_TRUE(m_filter->InputPin()->CurrentMediaType() == original);
    EXPECT_FALSE(m_filter->InputPin()->FrameAllocator()->HasPendingType());
    EXPECT_EQ(m_filter->InputGeometry(), (VideoGeometry{8, 4, 2, 1}));
    // The old type stays, and so does the stream: the allocator lends buffers of the old size.
    IMediaSample* next = nullptr;
    ASSERT_EQ(m_filter->InputPin()->FrameAllocator()->GetBuffer(&next, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(next->GetSize(), 64);
    next->Release();

    // Accepted: the type is pending and set.
    EXPECT_EQ(FilterIn()->ReceiveConnection(upstream, &larger), S_OK);
    EXPECT_TRUE(m_filter->InputPin()->FrameAllocator()->HasPendingType());
    EXPECT_EQ(m_filter->InputGeometry(), (VideoGeometry{16, 8, 2, 1}));
    ASSERT_EQ(m_graph->Stop(), S_OK);
}

// The sink's own type is tried first, so the output connects at 720x480 while the input is
// 640x360; the first frame renegotiates the output.
class OutputSizeChange : public Chain {
  protected:
    void ConnectMismatched(int frames) {
        m_sink->SetProposedTypes({MakeYuy2Type(720, 480)});
        std::vector<SourceFrame> list(static_cast<size_t>(frames));
        for (auto& frame : list) frame.data = Picture(640, 360, 0x33);
        m_source->SetFrames(list);
        ConnectAll(MakeYuy2Type(640, 360));
        VideoGeometry connected;
        ASSERT_TRUE(GetVideoGeometry(&m_filter->OutputPin()->CurrentMediaType(), &connected));
        ASSERT_EQ(connected.width, 720);
        m_carried = m_filter->OutputPin()->CurrentMediaType();
    }
    CMediaType m_carried;
};

TEST_F(OutputSizeChange, AcceptedDownstream) {
    ConnectMismatched(2);
    RunToEnd();
    const auto changed = Events(EC_VIDEO_SIZE_CHANGED);
    ASSERT_EQ(changed.size(), 1u);  // the second frame had nothing to change
    EXPECT_EQ(changed[0].param1, 0x01680280);
    EXPECT_EQ(changed[0].param2, 0);
    ASSERT_EQ(m_sink->Reconnections().size(), 1u);
    EXPECT_EQ(m_filter->ConnectedOutputGeometry(), (VideoGeometry{640, 360, 16, 9}));

    // The output type was rewritten in place; its row length follows the downstream buffer
    // (691200 bytes / 360 rows = 960 pixels of 2 bytes).
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(
        m_filter->OutputPin()->CurrentMediaType().pbFormat);
    EXPECT_EQ(vih->rcTarget.right, 640);
    EXPECT_EQ(vih->rcTarget.bottom, 360);
    EXPECT_EQ(vih->bmiHeader.biHeight, 360);
    EXPECT_EQ(vih->bmiHeader.biSizeImage, 640u * 360u * 2u);
    EXPECT_EQ(vih->bmiHeader.biWidth, 960);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].data, Picture(640, 360, 0x33));

    // Nothing to change: no call downstream.
    EXPECT_EQ(m_filter->ChangeOutputSize(640, 360), S_FALSE);
    EXPECT_EQ(m_sink->Reconnections().size(), 1u);
    IMediaSample** none = nullptr;
    EXPECT_EQ(m_filter->GetOutputSample(640, 360, none), E_POINTER);
}

TEST_F(OutputSizeChange, RefusedDownstreamRestoresGeometryAndType) {
    ConnectMismatched(1);
    m_sink->SetAcceptReconnect(false);
    // Directly, to another size: the recorded size and the output type come back.
    EXPECT_EQ(m_filter->ChangeOutputSize(320, 240), E_FAIL);
    EXPECT_EQ(m_filter->OutputGeometry(), (VideoGeometry{640, 360, 16, 9}));
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == m_carried);

    // In the stream, the frame fails and the source aborts.
    ASSERT_EQ(m_graph->Run(), S_OK);
    ASSERT_EQ(m_graph->WaitForEvent(EC_ERRORABORT, nullptr, 5000), S_OK);
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_filter->OutputSampleResults(), (std::vector<HRESULT>{E_FAIL}));
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == m_carried);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(m_filter->ConnectedOutputGeometry(), VideoGeometry{});
}

TEST_F(OutputSizeChange, VideoRendererDownstreamAbortsTheGraph) {
    m_sink->SetClassId(CLSID_VideoRenderer);
    ConnectMismatched(1);
    EXPECT_EQ(m_filter->ChangeOutputSize(320, 240), E_FAIL);
    const auto aborts = Events(EC_ERRORABORT);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].param1, 0);
    // The new size stays recorded; nothing was asked of the renderer.
    EXPECT_EQ(m_filter->OutputGeometry().width, 320);
    EXPECT_EQ(m_filter->OutputGeometry().height, 240);
    EXPECT_TRUE(m_sink->Reconnections().empty());
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == m_carried);
}

TEST_F(OutputSizeChange, DownstreamTypeOnABufferIsAdopted) {
    ConnectMismatched(1);
    CMediaType wider = MakeYuy2Type(768, 360);
    m_sink->AttachTypeToNextBuffer(wider);
    RunToEnd();
    // The renegotiation's probe buffer carried the sink's type.
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == wider);
    EXPECT_EQ(m_filter->ConnectedOutputGeometry(), (VideoGeometry{640, 360, 16, 9}));
}

TEST_F(FormatChange, OverlayMixerDownstreamMarksEverySampleDiscontinuous) {
    for (REFCLSID clsid : {CLSID_QxTestSink, CLSID_OverlayMixer}) {
        SCOPED_TRACE(clsid == CLSID_OverlayMixer ? "overlay mixer" : "other sink");
        if (m_filter->OutputPin()->IsConnected()) {
            ASSERT_EQ(m_graph->DisconnectBoth(FilterOut()), S_OK);
        }
        m_sink->SetClassId(clsid);
        m_sink->ClearRecord();
        m_source->SetFrames(Frames(3));
        if (!m_filter->InputPin()->IsConnected()) {
            ASSERT_EQ(ConnectInput(), S_OK);
        }
        ASSERT_EQ(ConnectOutput(), S_OK);
        RunToEnd();
        const auto samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), 3u);
        for (const auto& sample : samples) {
            EXPECT_EQ(bool(sample.flags & AM_SAMPLE_DATADISCONTINUITY),
                      clsid == CLSID_OverlayMixer);
            EXPECT_TRUE(sample.flags & AM_SAMPLE_SPLICEPOINT);
        }
    }
}

}  // namespace
