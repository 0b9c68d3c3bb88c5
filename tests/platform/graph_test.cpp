/*
 * Drives SourceSinkGraph, the test source feeding the test sink, through connection, streaming,
 * stopping and type changes, and checks what the sink records and what the graph reports. Each
 * test sets up source frames or sink behaviour before Connect, since connecting fixes the media
 * type and allocator. It then runs, waits on a graph event with a timeout, and stops. The
 * fixture's teardown releases all three objects and checks that no base-class object is left, so
 * each test must release every interface it fetches. FilterBasics builds a lone sink with a chosen
 * class ID and makes the same object count check itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graph_fixture.h"

namespace {

TEST_F(SourceSinkGraph, FramesArriveInOrderWithTimesAndFlags) {
    auto frames = Frames(5);
    frames[0].discontinuity = true;
    // syncPoint maps to AM_SAMPLE_SPLICEPOINT, so frame 2 alone should arrive without it.
    frames[2].syncPoint = false;
    frames[3].preroll = true;
    // Frame 4 has no times, so its sample must lack AM_SAMPLE_TIMEVALID and its start and stop are
    // not compared.
    frames[4].times.reset();
    frames[4].data.resize(10);  // shorter than the buffer: visible as the actual length
    m_source->SetFrames(frames);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);

    GraphEvent event{};
    ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, &event, 5000), S_OK);
    // EC_COMPLETE names in param2 the filter that ended the stream, here the sink as an
    // IBaseFilter pointer.
    EXPECT_EQ(event.param2, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_sink)));
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 5u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].data, frames[i].data);
        // The buffer size is the full 64 bytes of an 8x4 YUY2 frame for every sample; only the
        // actual length follows the data, giving 10 for frame 4.
        EXPECT_EQ(samples[i].size, 64);
        EXPECT_EQ(samples[i].actual, LONG(frames[i].data.size()));
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_DATADISCONTINUITY), frames[i].discontinuity);
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_SPLICEPOINT), frames[i].syncPoint);
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_PREROLL), frames[i].preroll);
        EXPECT_EQ(bool(samples[i].flags & AM_SAMPLE_TIMEVALID), frames[i].times.has_value());
        if (frames[i].times) {
            EXPECT_EQ(samples[i].start, frames[i].times->first);
            EXPECT_EQ(samples[i].stop, frames[i].times->second);
        }
        // No frame sets newType, so no sample carries a media type.
        EXPECT_FALSE(samples[i].type.has_value());
    }
    // End of stream reached the sink exactly once, after the last frame.
    EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
    EXPECT_EQ(m_graph->Stop(), S_OK);
}

TEST_F(SourceSinkGraph, StopAndRestartDeliversAgain) {
    m_source->SetFrames(Frames(3));
    ASSERT_EQ(Connect(), S_OK);
    for (int run = 0; run < 3; ++run) {
        // The sink's record is cleared each run so the count covers one run, while the source's
        // delivered count keeps growing: 3 runs of 3 frames make 9.
        m_sink->ClearRecord();
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, nullptr, 5000), S_OK);
        ASSERT_EQ(m_graph->Stop(), S_OK);
        EXPECT_EQ(m_sink->SampleCount(), 3u) << "run " << run;
    }
    EXPECT_EQ(m_source->FramesDelivered(), 9);
}

TEST_F(SourceSinkGraph, ConnectionStateAndPinQueries) {
    ASSERT_EQ(Connect(), S_OK);
    // A second Connect on pins that are already joined is refused.
    EXPECT_EQ(Connect(), VFW_E_ALREADY_CONNECTED);

    IPin* peer = nullptr;
    ASSERT_EQ(m_sink->InputPin()->ConnectedTo(&peer), S_OK);
    // ConnectedTo returns an AddRef'd peer, so the Release below keeps the fixture's object check
    // balanced.
    EXPECT_EQ(peer, static_cast<IPin*>(m_source->OutputPin()));
    peer->Release();
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(m_sink->InputPin()->ConnectionMediaType(&connected), S_OK);
    EXPECT_TRUE(CMediaType(connected) == MakeYuy2Type(8, 4));
    // ConnectionMediaType fills a caller-owned copy whose format block FreeMediaType must free.
    FreeMediaType(connected);

    IPin* found = nullptr;
    ASSERT_EQ(m_sink->FindPin(L"Input", &found), S_OK);
    EXPECT_EQ(found, static_cast<IPin*>(m_sink->InputPin()));
    found->Release();
    // A failed FindPin also clears its out pointer.
    EXPECT_EQ(m_sink->FindPin(L"Out", &found), VFW_E_NOT_FOUND);
    EXPECT_EQ(found, nullptr);

    FILTER_INFO info{};
    ASSERT_EQ(m_sink->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"sink");
    // The filter info holds a reference on the graph, which is released at once.
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(m_graph));
    info.pGraph->Release();

    // Connections change only while stopped.
    ASSERT_EQ(m_graph->Pause(), S_OK);
    EXPECT_EQ(m_sink->InputPin()->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_graph->DisconnectBoth(m_sink->InputPin()), S_OK);
    EXPECT_FALSE(m_source->OutputPin()->IsConnected());
    // After DisconnectBoth the pin has nothing left to drop, so Disconnect returns S_FALSE.
    EXPECT_EQ(m_sink->InputPin()->Disconnect(), S_FALSE);
    // ConnectDirect expects the output pin first; passing the input pin first is a direction
    // error.
    EXPECT_EQ(m_graph->ConnectDirect(m_sink->InputPin(), m_source->OutputPin(), nullptr),
              VFW_E_INVALID_DIRECTION);
}

TEST_F(SourceSinkGraph, ReceivingPinsTypesAreTriedFirst) {
    // The source accepts exactly its own type; the sink proposes a refused one, then that type.
    m_sink->SetProposedTypes({MakeYuy2Type(16, 16), MakeYuy2Type(8, 4)});
    ASSERT_EQ(Connect(), S_OK);
    // The sink's second proposal won (its VIDEOINFOHEADER block is identical to the source's).
    EXPECT_TRUE(m_sink->InputPin()->CurrentMediaType() == MakeYuy2Type(8, 4));
}

TEST_F(SourceSinkGraph, RefusedTypesFailTheConnection) {
    // Each case sets the sink's accept function and whether Connect gets a partial type; the
    // checks after each attempt confirm that a failed connection leaves both pins free.
    struct Case {
        const char* name;
        std::function<bool(const CMediaType&)> accept;
        bool partialYuy2;
        HRESULT expected;
    } cases[] = {
        {"sink refuses everything", [](const CMediaType&) { return false; }, false,
         VFW_E_NO_ACCEPTABLE_TYPES},
        {"partial type matches no offer", nullptr, true, VFW_E_NO_ACCEPTABLE_TYPES},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink->SetAcceptType(c.accept);
        CMediaType partial(&MEDIATYPE_Video);
        partial.SetSubtype(&MEDIASUBTYPE_RGB32);
        // The partial type names only Video and RGB32, which no offered YUY2 type matches, so it
        // fails the same way as a total refusal.
        EXPECT_EQ(Connect(c.partialYuy2 ? &partial : nullptr), c.expected);
        EXPECT_FALSE(m_source->OutputPin()->IsConnected());
        EXPECT_FALSE(m_sink->InputPin()->IsConnected());
    }
    // A complete type is tried as given.
    m_sink->SetAcceptType(nullptr);
    CMediaType rgb = MakeYuy2Type(8, 4);
    rgb.SetSubtype(&MEDIASUBTYPE_RGB32);
    // A complete RGB32 type is tried as given instead of being matched against offers, so the
    // refusal comes back as VFW_E_TYPE_NOT_ACCEPTED.
    EXPECT_EQ(Connect(&rgb), VFW_E_TYPE_NOT_ACCEPTED);
    const CMediaType yuy2 = MakeYuy2Type(8, 4);
    EXPECT_EQ(Connect(&yuy2), S_OK);
}

TEST_F(SourceSinkGraph, AnAllocatorThatGrantsTooLittleFailsTheConnection) {
    struct Case {
        LONG maxBuffers, maxSize;
    } cases[] = {{1, 0}, {0, 32}};  // source asks for 2 buffers of 64 bytes
    for (auto& c : cases) {
        SCOPED_TRACE(c.maxBuffers);
        // Each case keeps one limit below the source's request: 1 buffer in the first, 32 bytes in
        // the second.
        m_sink->SetAllocatorLimits(c.maxBuffers, c.maxSize);
        m_sink->SetInsistOnOwnAllocator(true);
        EXPECT_EQ(Connect(), VFW_E_NO_ACCEPTABLE_TYPES);  // every type failed (E_FAIL)
        EXPECT_FALSE(m_sink->InputPin()->IsConnected());
        // Without insisting, the source falls back to an allocator of its own.
        m_sink->SetInsistOnOwnAllocator(false);
        ASSERT_EQ(Connect(), S_OK);
        // The source's allocator is not the sink's, which shows the fallback happened.
        EXPECT_NE(m_source->OutputPin()->Allocator(),
                  static_cast<IMemAllocator*>(m_sink->OwnAllocator()));
        // Disconnect so the next case starts from free pins.
        ASSERT_EQ(m_graph->DisconnectBoth(m_sink->InputPin()), S_OK);
    }
}

TEST_F(SourceSinkGraph, TypeChangesMidStream) {
    auto frames = Frames(4);
    frames[1].newType = std::make_shared<CMediaType>(MakeYuy2Type(4, 8));  // same bytes, new shape
    frames[3].newType = std::make_shared<CMediaType>(MakeYuy2Type(2, 16));
    // Frame 3 changes type through a reconnection instead of on its sample, so its sample carries
    // no type and the sink logs one reconnection.
    frames[3].newTypeThroughReconnect = true;
    m_source->SetFrames(frames);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    ASSERT_EQ(m_graph->WaitForEvent(EC_COMPLETE, nullptr, 5000), S_OK);
    ASSERT_EQ(m_graph->Stop(), S_OK);

    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 4u);
    // Only the first sample of a new type carries it; frame 2 keeps that type without repeating
    // it.
    ASSERT_TRUE(samples[1].type.has_value());
    EXPECT_TRUE(*samples[1].type == MakeYuy2Type(4, 8));
    EXPECT_FALSE(samples[2].type.has_value());
    EXPECT_FALSE(samples[3].type.has_value());
    ASSERT_EQ(m_sink->Reconnections().size(), 1u);
    EXPECT_TRUE(m_sink->InputPin()->CurrentMediaType() == MakeYuy2Type(2, 16));
}

TEST_F(SourceSinkGraph, RefusedReconnectionAbortsTheStream) {
    auto frames = Frames(3);
    frames[1].newType = std::make_shared<CMediaType>(MakeYuy2Type(4, 8));
    frames[1].newTypeThroughReconnect = true;
    m_source->SetFrames(frames);
    // The sink refuses the reconnection that frame 1 asks for, which ends the stream with
    // EC_ERRORABORT.
    m_sink->SetAcceptReconnect(false);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    GraphEvent event{};
    ASSERT_EQ(m_graph->WaitForEvent(EC_ERRORABORT, &event, 5000), S_OK);
    EXPECT_EQ(event.param1, VFW_E_TYPE_NOT_ACCEPTED);
    ASSERT_EQ(m_graph->Stop(), S_OK);
    // Only frame 0 arrived before the refused change.
    EXPECT_EQ(m_sink->SampleCount(), 1u);
}

TEST_F(SourceSinkGraph, SinkAttachesATypeToADeliveryBuffer) {
    ASSERT_EQ(Connect(), S_OK);
    // The type is set before any buffer is taken and applies only to the next buffer handed out.
    m_sink->AttachTypeToNextBuffer(MakeYuy2Type(4, 8));
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_graph->Pause(), S_OK);
    // With no frames the source thread ends at once; take buffers directly.
    ASSERT_EQ(m_source->OutputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    AM_MEDIA_TYPE* attached = nullptr;
    ASSERT_EQ(sample->GetMediaType(&attached), S_OK);
    EXPECT_TRUE(CMediaType(*attached) == MakeYuy2Type(4, 8));
    DeleteMediaType(attached);
    sample->Release();
    ASSERT_EQ(m_source->OutputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    // The second buffer has no type attached, so GetMediaType returns S_FALSE.
    EXPECT_EQ(sample->GetMediaType(&attached), S_FALSE);
    sample->Release();
    ASSERT_EQ(m_graph->Stop(), S_OK);
}

TEST_F(SourceSinkGraph, EventsNeedAGraph) {
    // MAKELONG puts 640 in the low word and 360 in the high word: 0x0168 << 16 | 0x0280 gives
    // 0x01680280.
    EXPECT_EQ(m_sink->NotifyEvent(EC_VIDEO_SIZE_CHANGED, MAKELONG(640, 360), 0), S_OK);
    GraphEvent event{};
    ASSERT_EQ(m_graph->GetEvent(&event, 0), S_OK);
    EXPECT_EQ(event.code, EC_VIDEO_SIZE_CHANGED);
    EXPECT_EQ(event.param1, 0x01680280);
    // With the queue empty, a 10 ms wait ends with E_ABORT.
    EXPECT_EQ(m_graph->GetEvent(&event, 10), E_ABORT);

    ASSERT_EQ(m_graph->RemoveFilter(m_sink), S_OK);
    // Once removed, the sink has no graph to notify and reports E_NOTIMPL; a second removal finds
    // nothing.
    EXPECT_EQ(m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);
    EXPECT_EQ(m_graph->RemoveFilter(m_sink), VFW_E_NOT_FOUND);
}

TEST_F(SourceSinkGraph, SampleCallbackSeesEachSample) {
    std::vector<LONG> lengths;
    m_sink->SetSampleCallback([&](IMediaSample* sample, const AM_SAMPLE2_PROPERTIES& props) {
        lengths.push_back(props.lActual);
        EXPECT_EQ(sample->GetActualDataLength(), props.lActual);
        return lengths.size() == 2 ? S_FALSE : S_OK;  // S_FALSE asks the source to stop
    });
    m_source->SetFrames(Frames(4));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    // Waits at most 200 times 5 ms for the source to deliver something before stopping.
    for (int i = 0; i < 200 && m_source->FramesDelivered() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_graph->Stop(), S_OK);
    // S_FALSE on the second sample stops the source, so only two lengths were seen and no end of
    // stream followed.
    EXPECT_EQ(lengths, (std::vector<LONG>{64, 64}));
    EXPECT_EQ(m_sink->EndOfStreamCount(), 0);
}

TEST(FilterBasics, InterfacesSetupAndClassId) {
    const LONG before = CBaseObject::ObjectsActive();
    // The class ID given here is the one GetClassID reports back.
    CTestSink* sink = CTestSink::Create(CLSID_VideoRenderer);
    for (const IID* iid :
         {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup, &IID_IUnknown}) {
        IUnknown* face = nullptr;
        ASSERT_EQ(sink->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
        face->Release();
    }
    void* none = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_IPin, &none), E_NOINTERFACE);
    CLSID clsid{};
    sink->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_VideoRenderer);
    EXPECT_EQ(sink->Register(), S_FALSE);
    EXPECT_EQ(sink->Unregister(), S_FALSE);

    // A pin's references are its filter's.
    IEnumPins* pins = nullptr;
    ASSERT_EQ(sink->EnumPins(&pins), S_OK);
    IPin* pin[2] = {};
    ULONG fetched = 0;
    // Asking for two pins yields the sink's single pin, so Next returns S_FALSE with fetched set
    // to 1.
    EXPECT_EQ(pins->Next(2, pin, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    pins->Release();
    EXPECT_EQ(sink->Release(), 1u);  // the pin still holds the filter
    // Releasing the pin drops the last reference on the shared count, which deletes the filter
    // together with its pin.
    EXPECT_EQ(pin[0]->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

}  // namespace
