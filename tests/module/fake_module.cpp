/*
 * Supplies the class table that the class-factory tests link against. Both entries use CreateFake,
 * which builds a CFakeObject or fails in the way g_fake.mode selects, and each object's
 * constructor and destructor count into g_fake. Class A also carries an init routine and filter
 * setup data with an input and an output pin, and class B has neither.
 */
#include "fake_module.h"

#include <new>

#include "platform/dshow/uuids.h"

FakeModuleState g_fake;

namespace {

class CFakeObject : public CUnknown, public IPersist {
  public:
    explicit CFakeObject(LPUNKNOWN outer) : CUnknown(NAME("Fake object"), outer) {
        ++g_fake.created;
        // Records the controlling unknown so the aggregation test can check that it is the outer
        // object passed in.
        g_fake.lastOwner = GetOwner();
    }
    ~CFakeObject() override { ++g_fake.destroyed; }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* id) override {
        *id = CLSID_FakeA;
        return S_OK;
    }
};

// In Ok and NullWithSuccess, phr is left as the caller set it.
CUnknown* CreateFake(LPUNKNOWN outer, HRESULT* phr) {
    switch (g_fake.mode) {
        case CreateMode::Ok:
            return new CFakeObject(outer);
        case CreateMode::FailWithObject:
            *phr = VFW_E_RUNTIME_ERROR;
            return new CFakeObject(outer);
        case CreateMode::NullWithSuccess:
            return nullptr;
        case CreateMode::NullWithFailure:
            *phr = E_ACCESSDENIED;
            return nullptr;
        case CreateMode::Throws:
            throw std::bad_alloc();
    }
    return nullptr;
}

void InitFake(BOOL loading, const CLSID* clsid) {
    // Indexed by loading, 1 when loading and 0 when unloading; calls for other classes or with a
    // null class ID are not counted.
    if (clsid != nullptr && *clsid == CLSID_FakeA) ++g_fake.initCalls[loading ? 1 : 0];
}

const AMOVIESETUP_MEDIATYPE kVideoAny = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L"In"), FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, L"Out", 1, &kVideoAny},
    {const_cast<LPWSTR>(L"Out"), TRUE, TRUE, TRUE, FALSE, nullptr, nullptr, 1, &kVideoAny},
};

}  // namespace

const AMOVIESETUP_FILTER g_fakeSetup = {&CLSID_FakeA, L"Fake \u00C4 Filter", 0x00600000, 2, kPins};

CFactoryTemplate g_Templates[] = {
    {L"Fake \u00C4 Filter", &CLSID_FakeA, CreateFake, InitFake, &g_fakeSetup},
    {L"Fake B", &CLSID_FakeB, CreateFake, nullptr, nullptr},
};
// Derived from the array size, 2 here.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
