// Media-type negotiation of CFrameTransformFilter: accepted input types, proposed output types,
// checks on the output, buffer sizing and the geometry records, as graph flows.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "filter/graph_utilities.h"
#include "platform/dshow/uuids.h"
#include "tests/filter/chain_fixture.h"

namespace {

using Negotiation = Chain;

// Gives writable access to the bitmap header inside a type's format block. VideoBitmapHeader
// returns a const pointer, and the cast lets cases change fields in place.
BITMAPINFOHEADER& HeaderOf(CMediaType& mt) {
    return *const_cast<BITMAPINFOHEADER*>(VideoBitmapHeader(mt));
}

// Builds a 720x480 YUY2 type relabelled with another format type, while its block keeps the
// VIDEOINFOHEADER bytes, so only the format GUID differs.
CMediaType Yuy2WithFormat(REFGUID formattype) {
    CMediaType mt = MakeYuy2Type(720, 480);
    mt.SetFormatType(&formattype);
    return mt;
}

TEST_F(Negotiation, ProposalsForSquarePixelVideoInfoInput) {
    CMediaType none;
    // Before an input type is agreed, the filter has nothing to propose.
    EXPECT_EQ(m_filter->GetMediaType(0, &none), E_UNEXPECTED);

    // The frame duration of 333667 and the bit rate of 1234 are set here so the proposals can be
    // checked for carrying both over.
    CMediaType input = MakeYuy2Type(720, 480, false, 333667);
    reinterpret_cast<VIDEOINFOHEADER*>(input.pbFormat)->dwBitRate = 1234;
    m_source->SetMediaType(input);
    ASSERT_EQ(ConnectInput(), S_OK);

    // Position 0 is the VIDEOINFOHEADER2 proposal. It has the input's picture, the square-pixel
    // aspect 720:480 reduced to 3:2, no interlace flags and an empty rcSource.
    CMediaType vi2;
    ASSERT_EQ(m_filter->GetMediaType(0, &vi2), S_OK);
    EXPECT_EQ(vi2.majortype, MEDIATYPE_Video);
    EXPECT_EQ(vi2.subtype, MEDIASUBTYPE_YUY2);
    ASSERT_EQ(vi2.formattype, FORMAT_VideoInfo2);
    ASSERT_EQ(vi2.cbFormat, sizeof(VIDEOINFOHEADER2));
    const auto* v2 = reinterpret_cast<const VIDEOINFOHEADER2*>(vi2.pbFormat);
    EXPECT_EQ(v2->bmiHeader.biWidth, 720);
    EXPECT_EQ(v2->bmiHeader.biHeight, 480);
    EXPECT_EQ(v2->bmiHeader.biBitCount, 16);
    EXPECT_EQ(v2->bmiHeader.biCompression, kFourCcYuy2);
    // 16 bits * 720 * 480 / 8 = 691200 bytes.
    EXPECT_EQ(v2->bmiHeader.biSizeImage, 691200u);
    EXPECT_EQ(v2->dwPictAspectRatioX, 3u);
    EXPECT_EQ(v2->dwPictAspectRatioY, 2u);
    EXPECT_EQ(v2->dwInterlaceFlags, 0u);
    EXPECT_EQ(v2->AvgTimePerFrame, 333667);
    EXPECT_EQ(v2->dwBitRate, 1234u);
    EXPECT_EQ(v2->rcSource.right, 0);

    // Position 1 offers the same picture as a VIDEOINFOHEADER, whose aspect is held in pels per
    // metre: 720 * 2 and 480 * 3 both give 1440.
    CMediaType vi;
    ASSERT_EQ(m_filter->GetMediaType(1, &vi), S_OK);
    ASSERT_EQ(vi.formattype, FORMAT_VideoInfo);
    ASSERT_EQ(vi.cbFormat, sizeof(VIDEOINFOHEADER));
    const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(vi.pbFormat);
    EXPECT_EQ(v->bmiHeader.biXPelsPerMeter, 1440);
    EXPECT_EQ(v->bmiHeader.biYPelsPerMeter, 1440);
    EXPECT_EQ(v->bmiHeader.biSizeImage, 691200u);
    EXPECT_EQ(v->AvgTimePerFrame, 333667);

    CMediaType past;
    // Only two positions exist. Both 2 and INT_MAX report the end of the list, while a negative
    // position is an invalid argument.
    EXPECT_EQ(m_filter->GetMediaType(2, &past), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(m_filter->GetMediaType(-1, &past), E_INVALIDARG);
    EXPECT_EQ(m_filter->GetMediaType(INT_MAX, &past), VFW_S_NO_MORE_ITEMS);

    // The interlace setting shows up in proposals made after it changes, without reconnecting the
    // input.
    m_filter->SetInterlaced(true);
    ASSERT_EQ(m_filter->GetMediaType(0, &vi2), S_OK);
    EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(vi2.pbFormat)->dwInterlaceFlags,
              DWORD(AMINTERLACE_IsInterlaced));
}

// The adjust callback receives the input geometry and may rewrite it; here it halves the picture
// and forces 16:9.
TEST_F(Negotiation, AdjustedGeometryIsProposedAndRecorded) {
    m_filter->SetAdjust([](int* w, int* h, int* ax, int* ay) {
        *w /= 2;
        *h /= 2;
        *ax = 16;
        *ay = 9;
    });
    m_source->SetMediaType(MakeYuy2Type(720, 480));
    ASSERT_EQ(ConnectInput(), S_OK);
    // The input geometry keeps what the source sent, and the output geometry holds the adjusted
    // values. The proposal at position 0 is built from the adjusted values.
    EXPECT_EQ(m_filter->InputGeometry(), (VideoGeometry{720, 480, 3, 2}));
    EXPECT_EQ(m_filter->OutputGeometry(), (VideoGeometry{360, 240, 16, 9}));
    CMediaType proposal;
    ASSERT_EQ(m_filter->GetMediaType(0, &proposal), S_OK);
    VideoGeometry g;
    ASSERT_TRUE(GetVideoGeometry(&proposal, &g));
    EXPECT_EQ(g, (VideoGeometry{360, 240, 16, 9}));
}

// Two situations cut the list down to the single VIDEOINFOHEADER2 proposal. One is an input type
// already in that layout; the other is a DVD Navigator upstream of the filter's input, here two
// filters away.
TEST_F(Negotiation, OnlyVideoInfo2WithVideoInfo2InputOrDvdNavigatorUpstream) {
    // A VIDEOINFOHEADER2 input.
    m_source->SetMediaType(MakeYuy2Type(720, 480, true));
    ASSERT_EQ(ConnectInput(), S_OK);
    CMediaType mt;
    EXPECT_EQ(m_filter->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo2);
    EXPECT_EQ(m_filter->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);

    // A DVD Navigator two filters upstream: navigator -> middle -> filter.
    CTestSource* navigator = CTestSource::Create(MakeYuy2Type(720, 480), CLSID_DVDNavigator);
    // The test holds its own references to these filters and releases them at the end.
    CCopyFilter* middle = CCopyFilter::Create();
    CCopyFilter* last = CCopyFilter::Create();
    ASSERT_EQ(m_graph->AddFilter(navigator, L"navigator"), S_OK);
    ASSERT_EQ(m_graph->AddFilter(middle, L"middle"), S_OK);
    ASSERT_EQ(m_graph->AddFilter(last, L"last"), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(navigator->OutputPin(), middle->GetPin(0), nullptr), S_OK);
    // With the navigator directly upstream, the middle filter proposes only VIDEOINFOHEADER2.
    EXPECT_EQ(middle->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    // Connecting with no type takes the middle filter's proposal.
    ASSERT_EQ(m_graph->ConnectDirect(middle->GetPin(1), last->GetPin(0), nullptr), S_OK);
    EXPECT_EQ(last->InputPin()->CurrentMediaType().formattype, FORMAT_VideoInfo2);
    // The last filter's input is VIDEOINFOHEADER2 here; give it a VIDEOINFOHEADER input type so
    // that only the navigator can explain a single proposal.
    ASSERT_EQ(m_graph->DisconnectBoth(last->GetPin(0)), S_OK);
    CMediaType videoInfo = MakeYuy2Type(720, 480);
    ASSERT_EQ(m_graph->ConnectDirect(middle->GetPin(1), last->GetPin(0), &videoInfo), S_OK);
    EXPECT_EQ(last->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo2);
    EXPECT_EQ(last->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    // A null pin stands for the filter's input pin. Asking through an output pin finds no upstream
    // filter.
    EXPECT_EQ(FindUpstreamFilter(last, nullptr), static_cast<IBaseFilter*>(middle));
    EXPECT_EQ(FindUpstreamFilter(middle, middle->GetPin(0)), static_cast<IBaseFilter*>(navigator));
    EXPECT_EQ(FindUpstreamFilter(middle, middle->GetPin(1)), nullptr);  // not an input pin
    EXPECT_EQ(FindFirstPin(middle, PINDIR_OUTPUT), static_cast<IPin*>(middle->GetPin(1)));
    EXPECT_EQ(FindFirstPin(navigator, PINDIR_INPUT), nullptr);
    EXPECT_EQ(GetPinFilterClassId(middle->GetPin(0)), CLSID_QxCopyFilter);
    // A null filter or pin yields GUID_NULL or nullptr instead of failing.
    EXPECT_EQ(GetFilterClassId(nullptr), GUID_NULL);
    EXPECT_EQ(GetPinFilter(nullptr), nullptr);
    navigator->Release();
    middle->Release();
    last->Release();
}

// Each type is checked three ways. CheckInputType answers S_OK or VFW_E_TYPE_NOT_ACCEPTED, and the
// input pin's QueryAccept maps that same verdict to S_OK or S_FALSE. A refused type must also fail
// a real connection and leave the pin unconnected.
TEST_F(Negotiation, InputTypesRefusedAndAccepted) {
    struct Case {
        std::string name;
        std::function<CMediaType()> make;
        bool accepted;
    };
    // The refusals cover a top-down height and another subtype, major type or format type. They
    // also cover an odd or zero width, a 32-bit YUY2 header and a block one byte short. Finally, a
    // 16384x8192 picture fails the image-size rule, and a pels-per-metre pair has a product that
    // overflows.
    const Case cases[] = {
        {"VideoInfo720x480", [] { return MakeYuy2Type(720, 480); }, true},
        {"VideoInfo2", [] { return MakeYuy2Type(352, 288, true); }, true},
        {"TopDownHeight", [] { return MakeYuy2Type(720, -480); }, false},
        {"Rgb32",
         [] {
             CMediaType mt = MakeYuy2Type(720, 480);
             mt.SetSubtype(&MEDIASUBTYPE_RGB32);
             return mt;
         },
         false},
        {"Audio",
         [] {
             CMediaType mt = MakeYuy2Type(720, 480);
             mt.SetType(&MEDIATYPE_Audio);
             return mt;
         },
         false},
        {"MpegFormat", [] { return Yuy2WithFormat(FORMAT_MPEGVideo); }, false},
        {"OddWidth", [] { return MakeYuy2Type(721, 480); }, false},
        {"ZeroWidth", [] { return MakeYuy2Type(0, 480); }, false},
        {"ThirtyTwoBitYuy2",
         [] {
             CMediaType mt = MakeYuy2Type(720, 480);
             HeaderOf(mt).biBitCount = 32;
             return mt;
         },
         false},
        {"ShortBlock",
         [] {
             CMediaType mt = MakeYuy2Type(720, 480);
             // Only cbFormat shrinks while the buffer stays, so the check must go by the declared
             // size.
             mt.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
             return mt;
         },
         false},
        {"ImageSizeOverflows", [] { return MakeYuy2Type(16384, 8192); }, false},
        {"AspectOverflows",
         [] {
             CMediaType mt = MakeYuy2Type(720, 480);
             HeaderOf(mt).biXPelsPerMeter = 1;
             HeaderOf(mt).biYPelsPerMeter = INT_MAX;
             return mt;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaType mt = c.make();
        EXPECT_EQ(m_filter->CheckInputType(&mt), c.accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_EQ(FilterIn()->QueryAccept(&mt), c.accepted ? S_OK : S_FALSE);
        if (!c.accepted) {
            m_source->SetMediaType(mt);
            EXPECT_TRUE(FAILED(ConnectInput()));
            EXPECT_FALSE(m_filter->InputPin()->IsConnected());
        }
    }
}

// Before the input is connected, the output pin has no input to compare with and answers
// E_INVALIDARG. CheckTransform is given both types and accepts YUY2 output of any size, but it
// refuses another subtype or a bad input.
TEST_F(Negotiation, OutputChecksBeforeAndAfterConnection) {
    CMediaType any = MakeYuy2Type(320, 240);
    EXPECT_EQ(m_filter->OutputPin()->CheckMediaType(&any), E_INVALIDARG);

    CMediaType input = MakeYuy2Type(720, 480);
    CMediaType rgb = MakeYuy2Type(720, 480);
    rgb.SetSubtype(&MEDIASUBTYPE_RGB32);
    EXPECT_EQ(m_filter->CheckTransform(&input, &any), S_OK);  // any YUY2 size
    EXPECT_EQ(m_filter->CheckTransform(&input, &rgb), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType badInput = MakeYuy2Type(720, -480);
    EXPECT_EQ(m_filter->CheckTransform(&badInput, &any), VFW_E_TYPE_NOT_ACCEPTED);

    // Once connected, the output check accepts 768-wide rows for a 720 input in either layout. It
    // refuses another height, another subtype, or a format type the output cannot carry.
    ConnectAll(input);
    struct Case {
        std::string name;
        CMediaType type;
        HRESULT expected;
    };
    Case cases[] = {
        {"SameSize", MakeYuy2Type(720, 480, true), S_OK},
        {"WiderRows", MakeYuy2Type(768, 480), S_OK},
        {"OtherHeight", MakeYuy2Type(720, 576), VFW_E_TYPE_NOT_ACCEPTED},
        {"Rgb32", rgb, VFW_E_TYPE_NOT_ACCEPTED},
        // Readable geometry, but not a layout the output can carry.
        {"MpegFormat", Yuy2WithFormat(FORMAT_MPEGVideo), VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_filter->OutputPin()->CheckMediaType(&c.type), c.expected);
        EXPECT_EQ(FilterOut()->QueryAccept(&c.type), c.expected == S_OK ? S_OK : S_FALSE);
    }
}

TEST_F(Negotiation, OutputConnectionNeedsAVideoInfoBlock) {
    // The sink's first choice has no format block the filter can read back; the connection falls
    // through to the filter's own proposals.
    CMediaType formatless = MakeYuy2Type(720, 480);
    formatless.SetFormatType(&FORMAT_None);
    formatless.ResetFormatBuffer();
    m_sink->SetProposedTypes({formatless});
    m_sink->SetAcceptType([](const CMediaType& mt) { return mt.subtype == MEDIASUBTYPE_YUY2; });
    // The sink accepts any YUY2 type, so the fallback lands on the filter's first proposal.
    ConnectAll(MakeYuy2Type(720, 480));
    EXPECT_EQ(m_filter->OutputPin()->CurrentMediaType().formattype, FORMAT_VideoInfo2);
    ASSERT_EQ(m_graph->DisconnectBoth(FilterOut()), S_OK);
    // Offered directly, the formatless type is refused, so the connection fails outright.
    EXPECT_TRUE(FAILED(ConnectOutput(&formatless)));
}

TEST_F(Negotiation, BufferSizing) {
    // Without a connected input there is no picture size to ask for.
    EXPECT_EQ(m_filter->DecideBufferSize(nullptr, nullptr), E_UNEXPECTED);
    ConnectAll(MakeYuy2Type(720, 480));
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(m_sink->OwnAllocator()->GetProperties(&granted), S_OK);
    // The sink's allocator granted three buffers of 720 * 480 * 2 = 691200 bytes each.
    EXPECT_EQ(granted.cBuffers, 3);
    EXPECT_EQ(granted.cbBuffer, 691200);

    struct Case {
        std::string name;
        LONG maxBuffers;
        LONG maxSize;
        HRESULT expected;
    };
    // Whatever the allocator grants, DecideBufferSize fills the request the same way. Granting two
    // of the three buffers, or one byte less than the picture, makes it return E_FAIL. A zero
    // limit leaves that field as requested.
    for (const Case& c : {Case{"AsRequested", 0, 0, S_OK}, Case{"TwoOfThreeBuffers", 2, 0, E_FAIL},
                          Case{"SmallerBuffers", 0, 691199, E_FAIL}}) {
        SCOPED_TRACE(c.name);
        HRESULT hr = S_OK;
        // The test takes the only reference it holds on the allocator and drops it after each
        // case.
        auto* allocator = new CTestSinkAllocator(&hr);
        allocator->NonDelegatingAddRef();
        allocator->SetLimits(c.maxBuffers, c.maxSize);
        ALLOCATOR_PROPERTIES request{};
        EXPECT_EQ(m_filter->DecideBufferSize(allocator, &request), c.expected);
        EXPECT_EQ(request.cBuffers, 3);
        EXPECT_EQ(request.cbBuffer, 691200);
        EXPECT_EQ(request.cbAlign, 1);
        allocator->Release();
    }

    // Through the graph: a sink whose allocator (the only one it takes) grants too little cannot
    // be connected.
    ASSERT_EQ(m_graph->DisconnectBoth(FilterOut()), S_OK);
    // A sink that insists on its own allocator, which grants only two buffers, leaves the output
    // no other allocator to try.
    m_sink->SetAllocatorLimits(2, 0);
    m_sink->SetInsistOnOwnAllocator(true);
    EXPECT_TRUE(FAILED(ConnectOutput()));
    EXPECT_FALSE(m_filter->OutputPin()->IsConnected());
}

// The buffer size comes from the picture the filter computes, not from the downstream type's
// biSizeImage, which is zero here.
TEST_F(Negotiation, DownstreamTypeWithoutImageSizeStillGetsWholeBuffers) {
    CMediaType unsized = MakeYuy2Type(720, 480);
    HeaderOf(unsized).biSizeImage = 0;
    m_source->SetMediaType(MakeYuy2Type(720, 480));
    ASSERT_EQ(ConnectInput(), S_OK);
    ASSERT_EQ(ConnectOutput(&unsized), S_OK);
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(m_sink->OwnAllocator()->GetProperties(&granted), S_OK);
    EXPECT_EQ(granted.cbBuffer, 691200);
}

// ConnectedOutputGeometry reports the geometry only when the agreed output type carries the
// filter's planned output geometry. Otherwise it stays empty, while OutputGeometry keeps the plan.
TEST_F(Negotiation, ConnectedOutputGeometryOnlyWhenTheAgreedTypeCarriesIt) {
    ConnectAll(MakeYuy2Type(720, 480));
    EXPECT_EQ(m_filter->ConnectedOutputGeometry(), (VideoGeometry{720, 480, 3, 2}));
    ASSERT_EQ(m_graph->DisconnectBoth(FilterOut()), S_OK);

    // The sink's own type is tried first and has another size.
    m_sink->SetProposedTypes({MakeYuy2Type(640, 480)});
    // The source's output is freed from the original filter, so it can feed a fresh filter whose
    // output meets the sink's 640-wide proposal first.
    ASSERT_EQ(m_graph->DisconnectBoth(FilterIn()), S_OK);
    CCopyFilter* fresh = CCopyFilter::Create();
    ASSERT_EQ(m_graph->AddFilter(fresh, L"fresh"), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(m_source->OutputPin(), fresh->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(fresh->GetPin(1), m_sink->InputPin(), nullptr), S_OK);
    VideoGeometry carried;
    ASSERT_TRUE(GetVideoGeometry(&fresh->OutputPin()->CurrentMediaType(), &carried));
    EXPECT_EQ(carried.width, 640);
    EXPECT_EQ(fresh->ConnectedOutputGeometry(), VideoGeometry{});
    EXPECT_EQ(fresh->OutputGeometry(), (VideoGeometry{720, 480, 3, 2}));
    fresh->Release();
}

}  // namespace
