/*
 * Checks the reference counting and aggregation that CUnknown provides, then the recursive lock
 * and the task memory helpers. CValueObject is a plain CUnknown that also exposes ITestValue.
 * COuterObject builds one and passes its own owner as the outer unknown, so ITestValue queries
 * reach the inner object while all counting lands on the outer one. Both CUnknown tests compare
 * CBaseObject::ObjectsActive before and after, so any object left alive fails them.
 */
#include "platform/com/cunknown.h"

#include <gtest/gtest.h>

#include "platform/com/critical_section.h"
#include "platform/com/task_mem.h"

namespace {

QX_DEFINE_GUID(IID_ITestValue, 0x1C0F6E2A, 0x0D5B, 0x4C61, 0x9B, 0x21, 0x4A, 0x30, 0x77, 0x12, 0xE5,
               0x01);
// CValueObject does not answer for ITestOther, which lets a test provoke E_NOINTERFACE from it.
QX_DEFINE_GUID(IID_ITestOther, 0x1C0F6E2A, 0x0D5B, 0x4C61, 0x9B, 0x21, 0x4A, 0x30, 0x77, 0x12, 0xE5,
               0x02);

struct ITestValue : IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};

// An inner object exposing ITestValue; it can be aggregated.
class CValueObject : public CUnknown, public ITestValue {
  public:
    // outer goes to CUnknown; null makes the object its own owner, while COuterObject passes its
    // owner so the IUnknown methods from DECLARE_IUNKNOWN delegate to it.
    CValueObject(LPUNKNOWN outer, bool* destroyed)
        : CUnknown(NAME("value object"), outer), m_destroyed(destroyed) {}
    ~CValueObject() override {
        // The flag shows the moment of deletion, because the object deletes itself when its count
        // reaches zero.
        if (m_destroyed) *m_destroyed = true;
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ITestValue) return GetInterface(static_cast<ITestValue*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    int STDMETHODCALLTYPE Value() override { return 42; }
    // m_cRef is this object's own non-delegating count, which under aggregation stays at the
    // single reference the outer object took.
    LONG Count() const { return m_cRef; }

  private:
    bool* m_destroyed;
};

// An outer object that aggregates a CValueObject and answers ITestOther itself.
class COuterObject : public CUnknown {
  public:
    explicit COuterObject(bool* innerDestroyed) : CUnknown(NAME("outer object"), nullptr) {
        // Passing GetOwner() makes the inner object send its IUnknown calls to this outer object.
        m_inner = new CValueObject(GetOwner(), innerDestroyed);
        m_innerUnknown = m_inner->GetNonDelegatingUnknown();
        // The inner object's own reference is taken through its non-delegating IUnknown; releasing
        // it in the destructor is what deletes the inner object.
        m_innerUnknown->AddRef();
    }
    ~COuterObject() override { m_innerUnknown->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // The pointer returned belongs to the inner object, but its AddRef delegates to the outer
        // count.
        if (riid == IID_ITestValue) return m_innerUnknown->QueryInterface(riid, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    LONG Count() const { return m_cRef; }
    CValueObject* Inner() const { return m_inner; }

  private:
    CValueObject* m_inner;
    IUnknown* m_innerUnknown;
};

TEST(CUnknown, CountsReferencesAndDeletesAtZero) {
    const LONG before = CBaseObject::ObjectsActive();
    bool destroyed = false;
    // The object starts at count zero; the first successful query gives it its first reference.
    auto* object = new CValueObject(nullptr, &destroyed);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);

    ITestValue* value = nullptr;
    ASSERT_EQ(object->NonDelegatingQueryInterface(IID_ITestValue, reinterpret_cast<void**>(&value)),
              S_OK);
    EXPECT_EQ(value->Value(), 42);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, object->GetNonDelegatingUnknown());
    // Each successful query added one: 0 after construction, then 1, then 2.
    EXPECT_EQ(object->Count(), 2);

    // Preset to a non-null value so the test can see that a failing query clears it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(value->QueryInterface(IID_ITestOther, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(value->QueryInterface(IID_ITestValue, nullptr), E_POINTER);

    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_FALSE(destroyed);
    // The last Release returns 0 and deletes the object, which sets the flag and brings the
    // live-object count back to its start.
    EXPECT_EQ(value->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CUnknown, AggregatedObjectDelegatesToItsOuterObject) {
    const LONG before = CBaseObject::ObjectsActive();
    bool innerDestroyed = false;
    auto* outer = new COuterObject(&innerDestroyed);
    // The test's own reference; the query below adds a second one to the outer count.
    outer->NonDelegatingAddRef();

    ITestValue* value = nullptr;
    ASSERT_EQ(outer->NonDelegatingQueryInterface(IID_ITestValue, reinterpret_cast<void**>(&value)),
              S_OK);
    // The reference taken through the inner interface belongs to the outer object.
    EXPECT_EQ(outer->Count(), 2);
    // The inner count stays at the one reference COuterObject took in its constructor.
    EXPECT_EQ(outer->Inner()->Count(), 1);

    // IUnknown asked of the inner interface is the outer object's identity.
    IUnknown* identity = nullptr;
    ASSERT_EQ(value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, outer->GetNonDelegatingUnknown());
    identity->Release();

    value->Release();
    EXPECT_EQ(outer->Count(), 1);
    EXPECT_FALSE(innerDestroyed);
    // Dropping the outer count to zero deletes the outer object, whose destructor releases the
    // inner one.
    outer->NonDelegatingRelease();
    EXPECT_TRUE(innerDestroyed);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CCritSec, IsRecursive) {
    CCritSec lock;
    CAutoLock outer(&lock);
    // Taking the same lock twice on one thread must not deadlock.
    CAutoLock inner(&lock);
    // try_lock succeeds on the owning thread while the lock is held twice, and that extra hold
    // needs its own unlock.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(TaskMemory, ZeroBytesGiveAFreeableBlock) {
    // A zero-byte request still returns a non-null block that CoTaskMemFree accepts; freeing null
    // is also accepted.
    void* block = CoTaskMemAlloc(0);
    EXPECT_NE(block, nullptr);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

}  // namespace
