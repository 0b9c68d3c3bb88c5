// The filter as a COM object: creation, pins, interfaces and reference counts, aggregation, and
// its control interface called from C.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kernels/kernel_table.h"
#include "tests/overlay/c_host.h"
#include "tests/overlay/overlay_graph_fixture.h"
#include "tests/overlay/overlay_probe.h"

namespace {

// Records the number of live base objects before each test and requires the same number after it,
// so any reference a test leaves behind fails the test.
class ObjectCount : public ::testing::Test {
  protected:
    void SetUp() override { m_before = CBaseObject::ObjectsActive(); }
    void TearDown() override {
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_before) << "objects leaked";
    }
    LONG m_before = 0;
};

using Identity = ObjectCount;

TEST_F(Identity, CreateInstanceHandsOverAnUnreferencedFilter) {
    HRESULT hr = E_FAIL;
    // CreateInstance hands back an object with no references. The first reference comes from the
    // query below, so the single Release must return 0 and destroy it.
    CUnknown* object = COverlayFilter::CreateInstance(nullptr, &hr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(hr, S_OK);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(
        object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
        S_OK);
    CLSID clsid{};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_QxFilter);
    EXPECT_EQ(filter->Release(), 0u);
}

// Filters only read the process's kernels: creating a second filter leaves the table the first one
// runs with untouched, here a tier picked through the mask rather than the one chosen at load.
TEST_F(Identity, CreatingASecondFilterChangesNoKernelTheFirstUses) {
    // Returns null when creation or the query fails. The query's result is not checked here
    // because the caller asserts on the pointer.
    const auto create = [] {
        HRESULT hr = E_FAIL;
        CUnknown* object = COverlayFilter::CreateInstance(nullptr, &hr);
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(hr, S_OK);
        if (object != nullptr) {
            object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        }
        return filter;
    };
    // Two masks: no CPU features, then MMX with SSE2. Each differs from the tier chosen at load.
    for (const CpuFeatures mask : {CpuFeatures{0}, kCpuMmx | kCpuSse2}) {
        IBaseFilter* first = create();
        ASSERT_NE(first, nullptr);
        SetKernelMask(mask);
        // The table address is taken after the mask change, so it is what the first filter now
        // runs with. Creating the second filter must not move it.
        const KernelTable* inUse = &Kernels();
        IBaseFilter* second = create();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(&Kernels(), inUse) << std::hex << mask;
        EXPECT_EQ(second->Release(), 0u);
        EXPECT_EQ(first->Release(), 0u);
        // Restores the load-time choice before the next mask and before other tests.
        ResetKernelMask();
    }
}

TEST_F(Identity, PinsByIndex) {
    OverlayFilterProbe* filter = OverlayFilterProbe::Create();
    EXPECT_EQ(filter->GetPinCount(), 2);
    CBasePin* in = filter->GetPin(0);
    CBasePin* out = filter->GetPin(1);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(in, out);
    // Every index other than 0 and 1 gives null, including the extreme ints.
    for (int n : {2, 3, -1, INT_MIN, INT_MAX}) EXPECT_EQ(filter->GetPin(n), nullptr) << n;
    IPin* found = nullptr;
    // FindPin returns a referenced pin, which is the same object as index 0 and must be released.
    ASSERT_EQ(filter->FindPin(L"In", &found), S_OK);
    EXPECT_EQ(found, static_cast<IPin*>(in));
    found->Release();
    filter->Release();
}

TEST_F(Identity, ControlInterfaceIsCountedWithTheFilter) {
    // The control interface shares the filter's count: the query raises it to 2, and AddRef then
    // gives 3.
    OverlayFilterProbe* filter = OverlayFilterProbe::Create();  // 1 reference
    IOverlayControl* control = nullptr;
    ASSERT_EQ(
        filter->Filter()->QueryInterface(IID_IOverlayControl, reinterpret_cast<void**>(&control)),
        S_OK);
    ASSERT_EQ(control, filter->Control());
    EXPECT_EQ(control->AddRef(), 3u);
    EXPECT_EQ(control->Release(), 2u);

    // Back to the filter's other interfaces from the control interface.
    IBaseFilter* base = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)), S_OK);
    EXPECT_EQ(base, filter->Filter());
    EXPECT_EQ(base->Release(), 2u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Querying IUnknown through any interface returns the non-delegating unknown, the object's
    // single identity.
    EXPECT_EQ(unknown, filter->GetNonDelegatingUnknown());
    unknown->Release();

    // The filter's own reference goes first, and the control's release is the last, which destroys
    // the object; the fixture confirms nothing is left.
    EXPECT_EQ(filter->Release(), 1u);
    EXPECT_EQ(control->Release(), 0u);  // the last reference: the filter is gone
}

// An outer object that records what reaches it.
struct RecordingOuter : IUnknown {
    // Every query is logged and refused. refs starts at 1 for the stack object itself and is never
    // allowed to free it.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        asked.push_back(riid);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
    int refs = 1;
    std::vector<GUID> asked;
};

TEST_F(Identity, AggregatedControlInterfaceDelegatesToTheOuterObject) {
    RecordingOuter outer;
    // The outer object is passed in as the controlling unknown, so the inner object's delegating
    // calls go to outer.
    OverlayFilterProbe* filter = OverlayFilterProbe::Create(&outer);
    IOverlayControl* control = nullptr;
    ASSERT_EQ(filter->NonDelegatingQueryInterface(IID_IOverlayControl,
                                                  reinterpret_cast<void**>(&control)),
              S_OK);
    // Only the non-delegating query reaches the inner object. The reference it hands out is
    // counted on the outer object.
    EXPECT_EQ(outer.refs, 2) << "the reference handed out is the outer object's";
    control->Release();
    EXPECT_EQ(outer.refs, 1);
    void* other = nullptr;
    // A query on the aggregated interface is forwarded to the outer object, which logs exactly one
    // request and refuses it.
    EXPECT_EQ(control->QueryInterface(IID_IBaseFilter, &other), E_NOINTERFACE);
    ASSERT_EQ(outer.asked.size(), 1u);
    EXPECT_EQ(outer.asked[0], IID_IBaseFilter);
    // The inner object's own count starts at one, and the non-delegating release drops it to zero
    // and destroys it.
    EXPECT_EQ(filter->NonDelegatingRelease(), 0u);
}

TEST_F(OverlayGraph, QueryFilterInfoGivesTheGraphsName) {
    FILTER_INFO info{};
    ASSERT_EQ(m_filter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"overlay");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(m_graph));
    // QueryFilterInfo returns the graph with a reference, which is released here.
    if (info.pGraph != nullptr) info.pGraph->Release();
}

using CHost = ObjectCount;

TEST_F(CHost, CallsTheRealFilterThroughItsVtable) {
    OverlayFilterProbe* filter = OverlayFilterProbe::Create();
    IOverlayControl* control = nullptr;
    ASSERT_EQ(
        filter->Filter()->QueryInterface(IID_IOverlayControl, reinterpret_cast<void**>(&control)),
        S_OK);
    // After this release the control's reference, handed to the C host, is the only one.
    filter->Release();  // the C host's reference keeps it alive

    CHostOutcome out{};
    DriveControlFromC(control, &out);
    EXPECT_EQ(out.addRef, 2u);
    EXPECT_EQ(out.release, 1u);
    EXPECT_EQ(out.queried, S_OK);
    EXPECT_TRUE(out.sameObject);
    EXPECT_EQ(out.setText, S_OK);
    EXPECT_EQ(out.getText, S_OK);
    EXPECT_STREQ(out.text, "From C");
    EXPECT_EQ(out.setPosition, S_OK);
    EXPECT_EQ(out.getPosition, S_OK);
    // The C side set 150 and -3; they come back clamped to 100 and 0, and the opacity of 300 comes
    // back as 255.
    EXPECT_EQ(out.captionX, 100);
    EXPECT_EQ(out.captionY, 0);
    EXPECT_EQ(out.setOpacity, S_OK);
    EXPECT_EQ(out.getOpacity, S_OK);
    EXPECT_EQ(out.opacity, 255);
    EXPECT_EQ(out.refusedBackColor, S_FALSE);
    EXPECT_EQ(out.refusedSlot, S_FALSE);
    // A refused call returns S_FALSE and leaves its output as it was.
    EXPECT_EQ(out.untouched, -77);
    EXPECT_EQ(out.setSpeed, S_OK);
    EXPECT_EQ(out.getSpeed, S_OK);
    EXPECT_EQ(out.speed, 55);

    // The C++ view sees what C set.
    char text[8] = {};
    EXPECT_EQ(control->GetText(2, text, 7), S_OK);
    EXPECT_STREQ(text, "From C");
    COLORREF back = 0;
    EXPECT_EQ(control->GetTextBackColor(0, &back), S_OK);
    // The refused attempt from C to set 0 left the back colour at 0xFF000000.
    EXPECT_EQ(back, 0xFF000000u);
    // The speed of 55 set through the interface appears in the ticker's settings as 5.5, a tenth
    // of the value given.
    EXPECT_DOUBLE_EQ(filter->Ticker().Settings().speed, 5.5);
    EXPECT_EQ(control->Release(), 0u);
}

}  // namespace
