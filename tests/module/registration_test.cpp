/*
 * Registers and unregisters the test executable as a COM module into a temporary registry file,
 * then reads the file back as a tree to check which keys and values were written. SetUp first
 * prepares the temporary registry, then finds the executable's load base through dladdr on
 * DllGetClassObject and attaches it through DllEntryPoint, which sets g_hInst. TearDown detaches
 * and clears g_hInst before the registry fixture ends. The tests cover the keys a registration
 * writes, repeated registering and unregistering, a corrupt file, a filter step that fails after
 * the servers are written, and a missing module handle.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "../registry/temp_registry.h"
#include "fake_module.h"
#include "platform/com/module_registration.h"
#include "platform/dshow/uuids.h"
#include "platform/registry/filter_mapper.h"
#include "platform/registry/registry_store.h"

namespace {

// Server keys sit under HKEY_CLASSES_ROOT\CLSID, named by the class GUID's string form.
const std::string kServerA = "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(CLSID_FakeA);
const std::string kServerB = "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(CLSID_FakeB);
// Only class A gets a filter instance key under the legacy filter category, because only A has
// filter setup data.
const std::string kFilterA = qx::FilterInstancePath(CLSID_LegacyAmFilterCategory, CLSID_FakeA);

// Registration over the test executable's own class table, with this executable as the module.
class RegistrationTest : public TempRegistry {
  protected:
    // TempRegistry::SetUp must run first so that registration writes into the temporary file and
    // not elsewhere.
    void SetUp() override {
        TempRegistry::SetUp();
        Dl_info info{};
        // dladdr maps the address of a function in this executable to the object holding it, and
        // dli_fbase is that object's load base, used here as the module handle. A zero return
        // aborts SetUp before any attach.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info), 0);
        DllEntryPoint(static_cast<HINSTANCE>(info.dli_fbase), DLL_PROCESS_ATTACH, nullptr);
        // g_hInst is set by the attach above, so the path is looked up only after it.
        m_modulePath = ModuleFileName(g_hInst);
        ASSERT_FALSE(m_modulePath.empty());
    }
    void TearDown() override {
        // Detaching before TempRegistry::TearDown keeps the module's end inside the temporary
        // registry's lifetime. Clearing g_hInst leaves no handle for the next test.
        DllEntryPoint(g_hInst, DLL_PROCESS_DETACH, nullptr);
        g_hInst = nullptr;
        TempRegistry::TearDown();
    }

    qx::RegistryTree Tree() const {
        qx::RegistryTree tree;
        // EXPECT rather than ASSERT because the helper returns a value. On a failed read the tree
        // stays empty, so every later Find gives null and the checks fail as missing.
        EXPECT_TRUE(qx::RegistryStore(m_file).Read(&tree).ok());
        return tree;
    }
    // An empty name reads the key's default value. A missing key or value yields "<missing>", so
    // the comparison fails with a readable message instead of dereferencing null.
    static std::string Text(const qx::RegistryKey* key, const char* name) {
        const qx::RegistryValue* value = key != nullptr ? key->FindValue(name) : nullptr;
        return value != nullptr ? value->text : "<missing>";
    }
    static DWORD Number(const qx::RegistryKey* key, const char* name) {
        const qx::RegistryValue* value = key != nullptr ? key->FindValue(name) : nullptr;
        // A missing key or value gives a sentinel that none of the expected numbers match.
        return value != nullptr ? value->number : 0xDEADBEEF;
    }

    std::string m_modulePath;
};

TEST_F(RegistrationTest, WritesServersAndFilterEntries) {
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    const qx::RegistryTree tree = Tree();

    EXPECT_EQ(Text(tree.Find(kServerA), ""), "Fake \xC3\x84 Filter");
    const qx::RegistryKey* inproc = tree.Find(kServerA + "\\InprocServer32");
    EXPECT_EQ(Text(inproc, ""), m_modulePath);
    // The default value of InprocServer32 must be an absolute path, so its first character is '/'.
    EXPECT_EQ(m_modulePath[0], '/') << "the module's full path";
    EXPECT_EQ(Text(inproc, "ThreadingModel"), "Both");
    EXPECT_EQ(Text(tree.Find(kServerB + "\\InprocServer32"), "ThreadingModel"), "Both");

    const qx::RegistryKey* filter = tree.Find(kFilterA);
    EXPECT_EQ(Text(filter, "FriendlyName"), "Fake \xC3\x84 Filter");
    EXPECT_EQ(Text(filter, "CLSID"), GuidToString(CLSID_FakeA));
    EXPECT_EQ(Number(filter, "Merit"), 0x00600000u);
    const qx::RegistryKey* in = tree.Find(kFilterA + "\\Pins\\In");
    EXPECT_EQ(Number(in, "Direction"), 0u);
    EXPECT_EQ(Number(in, "AllowedMany"), 1u);
    EXPECT_EQ(Text(in, "ConnectsToPin"), "Out");
    EXPECT_EQ(Text(in, "ConnectsToFilter"), GuidToString(GUID_NULL));
    const qx::RegistryKey* out = tree.Find(kFilterA + "\\Pins\\Out");
    EXPECT_EQ(Number(out, "Direction"), 1u);
    EXPECT_EQ(Number(out, "IsRendered"), 1u);
    EXPECT_EQ(Number(out, "AllowedZero"), 1u);
    EXPECT_EQ(Text(out, "ConnectsToPin"), "");
    // Each registered media type becomes a key under the pin's Types, named first by the major
    // type and then by the subtype.
    EXPECT_NE(tree.Find(kFilterA + "\\Pins\\Out\\Types\\" + GuidToString(MEDIATYPE_Video) + "\\" +
                        GuidToString(GUID_NULL)),
              nullptr);
    // Class B has no setup data: a COM server only.
    EXPECT_EQ(tree.Find(qx::FilterInstancePath(CLSID_LegacyAmFilterCategory, CLSID_FakeB)),
              nullptr);
}

TEST_F(RegistrationTest, RoundTripsTwiceAndUnregistersWhatIsNotThere) {
    // Someone else's entries survive everything below.
    ASSERT_TRUE(qx::RegistryStore(m_file)
                    .Update([](qx::RegistryTree& tree) {
                        tree.Create("HKEY_CLASSES_ROOT\\CLSID\\{OTHER}\\InprocServer32");
                        return ERROR_SUCCESS;
                    })
                    .ok());
    // The file is compared byte for byte, so unregistering a module that was never registered must
    // not rewrite the file at all.
    const std::string before = FileText();
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK) << "unregistering an unregistered module";
    EXPECT_EQ(FileText(), before);

    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    const std::string once = FileText();
    // A leftover of an earlier registration goes away when the filter is registered again.
    ASSERT_TRUE(qx::RegistryStore(m_file)
                    .Update([](qx::RegistryTree& tree) {
                        // An extra pin key added by hand stands in for what an earlier
                        // registration left behind.
                        tree.Create(kFilterA + "\\Pins\\Stale");
                        return ERROR_SUCCESS;
                    })
                    .ok());
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    // Registering again replaces the whole filter key, so the hand-added Stale pin is gone and the
    // file equals the one from the first registration.
    EXPECT_EQ(FileText(), once) << "registering twice leaves one entry";

    // Two rounds show that unregistering an already removed module still returns S_OK and removes
    // nothing that belongs to someone else.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK) << "round " << round;
        const qx::RegistryTree tree = Tree();
        EXPECT_EQ(tree.Find(kServerA), nullptr);
        EXPECT_EQ(tree.Find(kServerB), nullptr);
        EXPECT_EQ(tree.Find(kFilterA), nullptr);
        EXPECT_NE(tree.Find("HKEY_CLASSES_ROOT\\CLSID\\{OTHER}\\InprocServer32"), nullptr);
    }
}

TEST_F(RegistrationTest, CorruptRegistryFailsAndIsLeftAlone) {
    // A valid header line followed by a key line whose bracket is never closed.
    WriteFileText("qxfilter registry 1\n[HKEY_CLASSES_ROOT\\A\n");
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(FileText(), "qxfilter registry 1\n[HKEY_CLASSES_ROOT\\A\n");
    // Neither failed call leaves a temporary file beside the registry file.
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(RegistrationTest, FailedFilterStepKeepsTheServerKey) {
    // A pin name that cannot be a key name makes the filter step fail after the servers are
    // written.
    const AMOVIESETUP_PIN badPin = {
        const_cast<LPWSTR>(L"In\\Out"), FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 0, nullptr};
    const AMOVIESETUP_FILTER badSetup = {&CLSID_FakeA, L"Bad", 0, 1, &badPin};
    // The template's setup pointer is swapped only around the call and restored before any check,
    // so later tests and TearDown see the real setup data.
    const AMOVIESETUP_FILTER* saved = g_Templates[0].m_pAMovieSetup_Filter;
    g_Templates[0].m_pAMovieSetup_Filter = &badSetup;
    const HRESULT hr = AMovieDllRegisterServer2(TRUE);
    g_Templates[0].m_pAMovieSetup_Filter = saved;

    // The server keys are written before the filter step and are not rolled back, so class A's
    // InprocServer32 remains while its filter key is absent.
    EXPECT_EQ(hr, E_INVALIDARG);
    const qx::RegistryTree tree = Tree();
    EXPECT_NE(tree.Find(kServerA + "\\InprocServer32"), nullptr) << "not rolled back";
    EXPECT_EQ(tree.Find(kFilterA), nullptr);
}

TEST_F(RegistrationTest, NoModuleHandleNoRegistration) {
    const HINSTANCE saved = g_hInst;
    // With no module handle, registration fails before it opens the store, so the registry file is
    // never created. g_hInst is restored so TearDown detaches the real handle.
    g_hInst = nullptr;
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    g_hInst = saved;
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

}  // namespace
