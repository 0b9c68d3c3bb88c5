// ComPtr: every reference it takes it gives back, exactly once.
#include <gtest/gtest.h>

#include <utility>

#include "platform/com/com_ptr.h"

namespace {

// Only the identity of this ID matters: Counted answers QueryInterface for it and for IUnknown,
// and for nothing else.
QX_DEFINE_GUID(IID_ICounted, 0x5C0A7E11, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66,
               0x66);

// An object that only counts; QueryInterface answers for IUnknown and IID_ICounted.
struct Counted : IUnknown {
    ULONG refs = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_ICounted) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Release only counts down and never deletes, so the stack object outlives every ComPtr and
    // its count can still be read after they are gone.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST(ComPtr, CountsEveryCopyAndReleasesOnEveryPath) {
    Counted object;
    {
        ComPtr<IUnknown> a(&object);
        EXPECT_EQ(object.refs, 1u);
        ComPtr<IUnknown> b = a;
        EXPECT_EQ(object.refs, 2u);
        ComPtr<IUnknown> c = std::move(b);
        EXPECT_EQ(object.refs, 2u);
        EXPECT_FALSE(b);
        EXPECT_EQ(c.Get(), &object);
        c = a;  // same object: +1 -1
        EXPECT_EQ(object.refs, 2u);
        c = c;  // self-assignment keeps it
        EXPECT_EQ(object.refs, 2u);
        c = nullptr;
        EXPECT_EQ(object.refs, 1u);
        ComPtr<IUnknown> d;
        // ReleaseAndGetAddressOf empties d and hands out its slot, and CopyTo fills it with a new
        // reference (count 2); leaving scope then releases a and d, reaching 0.
        a.CopyTo(d.ReleaseAndGetAddressOf());
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 0u);
}

TEST(ComPtr, AttachAdoptsAndDetachHandsOver) {
    Counted object;
    object.AddRef();  // as a creation function returns it
    {
        ComPtr<IUnknown> owner;
        // Attach adopts the reference already taken without calling AddRef, so the count stays 1.
        owner.Attach(&object);
        EXPECT_EQ(object.refs, 1u);
        // Detach hands the reference out without Release; writing it back through
        // ReleaseAndGetAddressOf returns ownership to owner, whose destruction ends at 0.
        IUnknown* raw = owner.Detach();
        EXPECT_FALSE(owner);
        EXPECT_EQ(object.refs, 1u);
        *owner.ReleaseAndGetAddressOf() = raw;  // as an out parameter is filled
    }
    EXPECT_EQ(object.refs, 0u);
}

TEST(ComPtr, AsQueriesTheInterface) {
    Counted object;
    ComPtr<IUnknown> unknown(&object);
    ComPtr<IUnknown> again;
    EXPECT_EQ(unknown.As(IID_ICounted, &again), S_OK);
    EXPECT_EQ(again.Get(), &object);
    EXPECT_EQ(object.refs, 2u);
    // A failed As leaves again empty, and the reference it held is released, taking the count from
    // 2 back to 1.
    EXPECT_EQ(unknown.As(IID_IClassFactory, &again), E_NOINTERFACE);
    EXPECT_FALSE(again);
    EXPECT_EQ(object.refs, 1u);
    ComPtr<IUnknown> empty;
    // An empty ComPtr has nothing to query and reports E_POINTER.
    EXPECT_EQ(empty.As(IID_IUnknown, &again), E_POINTER);
}

}  // namespace
