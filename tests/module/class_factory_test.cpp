/*
 * Tests the class factory and the module entry points against the fake class table in fake_module,
 * where g_fake counts every construction and destruction of the fake object. Each test resets
 * g_fake and requires DllCanUnloadNow to report S_OK both before and after it. A factory, object
 * or server lock that a test forgets to release therefore fails that test or the next one.
 * Factories come from DllGetClassObject and objects from IClassFactory::CreateInstance, and
 * g_fake.mode decides how the next creation goes.
 */
#include "platform/com/class_factory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fake_module.h"

namespace {

class ClassFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reset clears only the fake's own counters, while the module's count of objects and locks
        // is global and carries over between tests, which is what the check below catches.
        g_fake.Reset();
        ASSERT_EQ(DllCanUnloadNow(), S_OK) << "a previous test leaked an object or a lock";
    }
    void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), S_OK); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. On failure it returns nullptr, so callers follow it with ASSERT_NE.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(
            DllGetClassObject(CLSID_FakeA, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
        return factory;
    }
};

TEST_F(ClassFactoryTest, ClassObjectLookup) {
    // The last row shows the interface is checked before the class: an unknown class asked for
    // IPersist gets E_NOINTERFACE, not CLASS_E_CLASSNOTAVAILABLE.
    struct Case {
        const CLSID& clsid;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {CLSID_FakeA, IID_IClassFactory, S_OK},
        {CLSID_FakeA, IID_IUnknown, S_OK},
        {CLSID_FakeB, IID_IClassFactory, S_OK},
        {CLSID_FakeA, IID_IPersist, E_NOINTERFACE},
        {CLSID_Unknown, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {CLSID_Unknown, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
        {CLSID_Unknown, IID_IPersist, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Starts non-null so the next check proves that each failing lookup clears the out pointer
        // rather than leaving it as it was.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(DllGetClassObject(c.clsid, c.iid, &object), c.expected)
            << GuidToString(c.clsid) << " " << GuidToString(c.iid);
        EXPECT_EQ(object != nullptr, c.expected == S_OK);
        // Releases every class object handed out, so the unload check in TearDown can pass.
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
    }
    EXPECT_EQ(DllGetClassObject(CLSID_FakeA, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(g_fake.created, 0) << "looking up a class object must not create the object";
}

TEST_F(ClassFactoryTest, CreatesObjectWithTheAskedInterface) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    IPersist* persist = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&persist)),
              S_OK);
    // The factory is released before the object is used, so the S_FALSE below can only come from
    // the live object.
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a live object keeps the module";
    CLSID id{};
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_FakeA);
    // A return of 0 means the factory handed out exactly one reference, and the object is
    // destroyed at that point.
    EXPECT_EQ(persist->Release(), 0u);
    EXPECT_EQ(g_fake.destroyed, 1);
}

// A controlling outer object on the stack; only its identity matters here.
struct OuterUnknown : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the outer object lives on the stack and its lifetime is never tracked, so
    // delegated AddRef and Release calls change nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

TEST_F(ClassFactoryTest, AggregationOnlyHandsOutIUnknown) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    OuterUnknown outer;
    void* object = reinterpret_cast<void*>(1);
    // With an outer object, any interface other than IUnknown is refused before the object is
    // built, as the created count of 0 confirms.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(g_fake.created, 0) << "a refused aggregation must create nothing";

    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    EXPECT_EQ(g_fake.lastOwner, &outer) << "the inner object delegates to its outer object";
    // The non-delegating unknown answers for the inner object itself.
    IPersist* persist = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
    persist->Release();  // delegates to the outer object: does not touch the inner count
    // Only the inner object's own reference remains, so this release returns 0 and destroys it.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(g_fake.destroyed, 1);
    factory->Release();
}

TEST_F(ClassFactoryTest, FailedCreationsReturnTheirResultAndLeaveNothing) {
    // Each row sets how CreateFake behaves and the result the factory must pass on. A failure code
    // set by the creator wins even when it returned an object. A null object with success becomes
    // E_OUTOFMEMORY, and a thrown bad_alloc is also reported as E_OUTOFMEMORY. A built object
    // lacking the interface gives E_NOINTERFACE.
    struct Case {
        CreateMode mode;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {CreateMode::FailWithObject, IID_IPersist, VFW_E_RUNTIME_ERROR},
        {CreateMode::NullWithFailure, IID_IPersist, E_ACCESSDENIED},
        {CreateMode::NullWithSuccess, IID_IPersist, E_OUTOFMEMORY},
        {CreateMode::Throws, IID_IPersist, E_OUTOFMEMORY},
        {CreateMode::Ok, IID_IClassFactory, E_NOINTERFACE},  // the object lacks the interface
    };
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    for (const Case& c : cases) {
        g_fake.mode = c.mode;
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(nullptr, c.iid, &object), c.expected)
            << static_cast<int>(c.mode);
        EXPECT_EQ(object, nullptr);
        // The counts accumulate over the rows, so equality after each row shows that every object
        // built in a failed call was destroyed within that call.
        EXPECT_EQ(g_fake.created, g_fake.destroyed) << "a discarded object must be destroyed";
    }
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    factory->Release();
}

TEST_F(ClassFactoryTest, UnloadWaitsForFactoriesObjectsAndLocks) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a live factory keeps the module";
    // Two locks are taken, and after the factory is released they are the only thing holding the
    // module.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a server lock keeps the module";
    EXPECT_EQ(DllGetClassObject(CLSID_FakeA, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // Takes the lock count from 2 to 1.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "one of two locks is still held";

    factory = Factory();
    // Drops the last lock, leaving 0.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // An unlock too many must not eat a later lock.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // If the extra unlock had driven the count to -1, this lock would bring it back to 0 and the
    // module could unload. The S_FALSE below needs the count to have stopped at 0, so that it is
    // now 1.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory = Factory();
    // Releases that last lock so TearDown sees the module free.
    factory->LockServer(FALSE);
    factory->Release();
}

TEST_F(ClassFactoryTest, EntryPointSavesTheHandleAndRunsInitRoutines) {
    // Only equality with the stored handle is checked, so any value serves.
    const auto handle = reinterpret_cast<HINSTANCE>(0x1234);
    EXPECT_TRUE(DllEntryPoint(handle, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(g_hInst, handle);
    // Attaching called InitFake once with loading TRUE for class A. Class B has no init routine,
    // and InitFake counts only class A.
    EXPECT_EQ(g_fake.initCalls[1], 1);
    EXPECT_EQ(g_fake.initCalls[0], 0);
    EXPECT_TRUE(DllEntryPoint(handle, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(handle, DLL_PROCESS_DETACH, nullptr));
    // Across the thread attach and the process detach, one call with loading FALSE was made and
    // none with TRUE.
    EXPECT_EQ(g_fake.initCalls[1], 1);
    EXPECT_EQ(g_fake.initCalls[0], 1);
    // Restores the global so later tests do not see this handle.
    g_hInst = nullptr;
}

TEST_F(ClassFactoryTest, ObjectsFromManyThreadsAreCounted) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    std::vector<std::thread> threads;
    // 4 threads each create 200 objects, 800 in all. The counters in g_fake are atomics because
    // constructors and destructors run on these threads.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([factory] {
            for (int i = 0; i < 200; ++i) {
                IUnknown* object = nullptr;
                if (factory->CreateInstance(nullptr, IID_IUnknown,
                                            reinterpret_cast<void**>(&object)) == S_OK) {
                    // Locking and unlocking around each release mixes server-lock changes with
                    // object counting from several threads at once.
                    factory->LockServer(TRUE);
                    object->Release();
                    factory->LockServer(FALSE);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    factory->Release();
    // If any CreateInstance call had failed, created would fall short of 800.
    EXPECT_EQ(g_fake.created, 800);
    EXPECT_EQ(g_fake.destroyed, 800);
}

}  // namespace
