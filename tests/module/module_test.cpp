// libqxfilter.so as a host sees it: loaded with dlopen, never linked.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "../registry/temp_registry.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/uuids.h"
#include "platform/registry/com_activation.h"
#include "platform/registry/filter_mapper.h"
#include "platform/registry/registry_store.h"
#include "qxfilter/overlay_control.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using PlainFn = HRESULT (*)();

// Resolves the module path to an absolute one, the form the registration test expects in
// InprocServer32. If realpath fails, the path is returned unchanged.
std::string ModulePath() {
    char full[PATH_MAX];
    return realpath(QX_MODULE_PATH, full) != nullptr ? full : QX_MODULE_PATH;
}

// Each test loads the module itself with dlopen and reaches it only through the four symbols it
// resolves, over a temporary registry file set up by TempRegistry.
class ModuleTest : public TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and
        // RTLD_LOCAL keeps the module's symbols from resolving anything loaded afterwards.
        m_module = dlopen(QX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        m_getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(m_module, "DllGetClassObject"));
        m_canUnloadNow = reinterpret_cast<PlainFn>(dlsym(m_module, "DllCanUnloadNow"));
        m_register = reinterpret_cast<PlainFn>(dlsym(m_module, "DllRegisterServer"));
        m_unregister = reinterpret_cast<PlainFn>(dlsym(m_module, "DllUnregisterServer"));
        ASSERT_TRUE(m_getClassObject && m_canUnloadNow && m_register && m_unregister);
    }
    void TearDown() override {
        if (m_module != nullptr) {
            // Checked before dlclose, while the module can still answer.
            EXPECT_EQ(m_canUnloadNow(), S_OK) << "the test left an object or a lock behind";
            dlclose(m_module);
        }
        TempRegistry::TearDown();
    }

    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(
            m_getClassObject(CLSID_QxFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
        return factory;
    }

    // Reads the registry file anew on each call, so it sees what the module's last call wrote.
    qx::RegistryTree Tree() const {
        qx::RegistryTree tree;
        EXPECT_TRUE(qx::RegistryStore(m_file).Read(&tree).ok());
        return tree;
    }

    void* m_module = nullptr;
    GetClassObjectFn m_getClassObject = nullptr;
    PlainFn m_canUnloadNow = nullptr;
    PlainFn m_register = nullptr;
    PlainFn m_unregister = nullptr;
};

// A class ID the module does not serve, for the lookup test.
QX_DEFINE_GUID(CLSID_Other, 0x006C39B6, 0x794E, 0x42CD, 0xBF, 0x8E, 0x04, 0x42, 0x48, 0x22, 0x29,
               0xEA);

// Lists the dynamic symbols with nm. In posix format each line starts with the symbol name
// followed by a space, and the loop keeps only that name.
TEST_F(ModuleTest, ExportsExactlyTheFourEntryPoints) {
    // The dynamic symbol table, as the loader sees it.
    FILE* pipe = popen("nm -D --defined-only --format=posix " QX_MODULE_PATH, "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        exported.push_back(std::string(line).substr(0, std::string(line).find(' ')));
    }
    // A nonzero status means nm failed and the list may be incomplete.
    ASSERT_EQ(pclose(pipe), 0) << "nm failed";
    // Sorted so the comparison ignores the order in which nm prints.
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                                  "DllRegisterServer", "DllUnregisterServer"}));
    // Anything else of the module stays hidden, e.g. the base classes it is built on.
    for (const char* hidden : {"AMovieDllRegisterServer2", "DllEntryPoint", "g_Templates",
                               "g_hInst", "AfxDllMain", "_ZN13CClassFactory12LockServerEi"}) {
        // dlsym on the module's handle finds only exported dynamic symbols, so each of these names
        // must come back null.
        EXPECT_EQ(dlsym(m_module, hidden), nullptr) << hidden;
    }
}

TEST_F(ModuleTest, ClassObjectLookup) {
    // Asking the class object for one of the filter's own interfaces, rather than IClassFactory or
    // IUnknown, gets E_NOINTERFACE. A class ID the module does not serve, GUID_NULL included, gets
    // CLASS_E_CLASSNOTAVAILABLE.
    struct Case {
        const CLSID& clsid;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {CLSID_QxFilter, IID_IClassFactory, S_OK},
        {CLSID_QxFilter, IID_IUnknown, S_OK},
        {CLSID_QxFilter, IID_IOverlayControl, E_NOINTERFACE},
        {CLSID_QxFilter, IID_IBaseFilter, E_NOINTERFACE},
        {CLSID_Other, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {GUID_NULL, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Starts non-null so each failing case must clear the out pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_getClassObject(c.clsid, c.iid, &object), c.expected)
            << GuidToString(c.clsid) << " " << GuidToString(c.iid);
        EXPECT_EQ(object != nullptr, c.expected == S_OK);
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
    }
}

TEST_F(ModuleTest, UnloadWaitsForFactoryAndServerLock) {
    EXPECT_EQ(m_canUnloadNow(), S_OK);
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    // The live factory alone holds the module.
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    factory->LockServer(TRUE);
    factory->Release();
    // The factory is gone, but the lock taken through it still holds the module.
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    factory = Factory();
    // Unlocking through a second factory works because the lock count belongs to the module, not
    // to the factory that took the lock.
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

TEST_F(ModuleTest, AggregationAsksOnlyForIUnknown) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    // When aggregating, the factory must refuse an interface other than IUnknown without calling
    // the outer object, so any pointer serves as the outer one.
    IClassFactory* outer = factory;  // any object will do: it is never called
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IOverlayControl, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory->Release();
}

TEST_F(ModuleTest, RegistersAndUnregistersTwice) {
    ASSERT_EQ(m_register(), S_OK);
    // Snapshot of the file after one registration; the second registration must leave it byte for
    // byte the same.
    const std::string once = FileText();
    ASSERT_EQ(m_register(), S_OK);
    EXPECT_EQ(FileText(), once) << "registering twice leaves one entry";

    const qx::RegistryTree tree = Tree();
    const std::string server = "HKEY_CLASSES_ROOT\\CLSID\\{006C39B6-794E-42CD-BF8E-0442482229E9}";
    EXPECT_EQ(tree.Find(server)->FindValue("")->text, "TORVEN QX Filter");
    const qx::RegistryKey* inproc = tree.Find(server + "\\InprocServer32");
    ASSERT_NE(inproc, nullptr);
    // The server path is the module's path as realpath resolves it.
    EXPECT_EQ(inproc->FindValue("")->text, ModulePath());
    EXPECT_EQ(inproc->FindValue("ThreadingModel")->text, "Both");

    // The filter's entry sits under the legacy filter category, at the path FilterInstancePath
    // builds from the category and the class ID.
    const std::string filter = qx::FilterInstancePath(CLSID_LegacyAmFilterCategory, CLSID_QxFilter);
    const qx::RegistryKey* entry = tree.Find(filter);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FindValue("FriendlyName")->text, "TORVEN QX Filter");
    EXPECT_EQ(entry->FindValue("Merit")->number, 0x00200000u);
    const qx::RegistryKey* pins = tree.Find(filter + "\\Pins");
    ASSERT_NE(pins, nullptr);
    // Exactly two pins; any other child key fails here.
    ASSERT_EQ(pins->children().size(), 2u);
    const std::string videoAny =
        "\\Types\\{73646976-0000-0010-8000-00AA00389B71}\\{00000000-0000-0000-0000-000000000000}";
    struct PinCase {
        const char* name;
        DWORD direction;
        const char* connectsTo;
    } pinCases[] = {{"Input", 0, "Output"}, {"Output", 1, "Input"}};
    for (const PinCase& p : pinCases) {
        const qx::RegistryKey* pin = pins->FindChild(p.name);
        ASSERT_NE(pin, nullptr) << p.name;
        EXPECT_EQ(pin->FindValue("Direction")->number, p.direction) << p.name;
        EXPECT_EQ(pin->FindValue("IsRendered")->number, 0u) << p.name;
        EXPECT_EQ(pin->FindValue("AllowedZero")->number, 0u) << p.name;
        EXPECT_EQ(pin->FindValue("AllowedMany")->number, 0u) << p.name;
        EXPECT_EQ(pin->FindValue("ConnectsToPin")->text, p.connectsTo) << p.name;
        // Each pin must list the media type as a subkey under its Types key.
        EXPECT_NE(tree.Find(filter + "\\Pins\\" + p.name + videoAny), nullptr) << p.name;
    }

    // Two rounds show that unregistering is repeatable: the second call finds nothing to remove
    // yet still returns S_OK.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m_unregister(), S_OK) << "round " << round;
        const qx::RegistryTree after = Tree();
        EXPECT_EQ(after.Find(server), nullptr);
        EXPECT_EQ(after.Find(filter), nullptr);
    }
}

TEST_F(ModuleTest, CorruptRegistryIsReportedAndLeftAlone) {
    const std::string corrupt = "not a registry file\n";
    // Text that is not a registry file, so reading it fails.
    WriteFileText(corrupt);
    EXPECT_EQ(m_register(), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(m_unregister(), HRESULT_FROM_WIN32(ERROR_BADDB));
    // Neither call rewrote the file.
    EXPECT_EQ(FileText(), corrupt);
}

TEST_F(ModuleTest, CreatesTheFilterWithItsControlInterface) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    IOverlayControl* control = nullptr;
    ASSERT_EQ(
        factory->CreateInstance(nullptr, IID_IOverlayControl, reinterpret_cast<void**>(&control)),
        S_OK);
    // Released first, so only the filter keeps the module loaded.
    factory->Release();
    EXPECT_EQ(m_canUnloadNow(), S_FALSE) << "a live filter keeps the module";

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    CLSID id{};
    EXPECT_EQ(filter->GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_QxFilter);

    // The pins are named as the registry advertises them, in the same order.
    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    std::vector<std::wstring> pinNames;
    IPin* pin = nullptr;
    // Next fetches one pin at a time until it returns something other than S_OK at the end of the
    // list.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        EXPECT_EQ(pin->QueryPinInfo(&info), S_OK);
        pinNames.push_back(info.achName);
        // QueryPinInfo hands back an AddRef'd owning filter, which must be released or the filter
        // would never reach a count of 0.
        if (info.pFilter != nullptr) info.pFilter->Release();
        pin->Release();
    }
    pins->Release();
    EXPECT_EQ(pinNames, (std::vector<std::wstring>{L"Input", L"Output"}));

    // The filter's own IAMovieSetup has no setup data: it neither registers nor writes anything.
    IAMovieSetup* setup = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&setup)), S_OK);
    EXPECT_EQ(setup->Register(), S_FALSE);
    EXPECT_EQ(setup->Unregister(), S_FALSE);
    // The file is absent because this test never registered anything, so any write by Register or
    // Unregister would have created it.
    EXPECT_FALSE(std::filesystem::exists(m_file)) << "the registry was written";
    setup->Release();
    filter->Release();

    // With setup and filter released, the control reference is the last one, and 0 means the
    // filter is destroyed.
    EXPECT_EQ(control->Release(), 0u);
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

// Activation through the registry, as a host does it, with the module loaded and unloaded by the
// activation helper alone.
using ActivationTest = TempRegistry;

// RTLD_NOLOAD returns a handle only if the module is already loaded. That handle holds a
// reference, so it is closed at once to avoid keeping the module loaded.
bool ModuleLoaded() {
    void* handle = dlopen(QX_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

TEST_F(ActivationTest, FindsTheRegisteredModuleAndUnloadsItWhenUnused) {
    IClassFactory* factory = nullptr;
    // Nothing is registered yet, so activation reports REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CoGetClassObject(CLSID_QxFilter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(factory, nullptr);

    // Writes only the InprocServer32 default value, without calling DllRegisterServer; the rest of
    // the test shows that this entry is enough for activation to find the module.
    ASSERT_TRUE(qx::RegistryStore(m_file)
                    .Update([](qx::RegistryTree& tree) {
                        tree.Create("HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(CLSID_QxFilter) +
                                    "\\InprocServer32")
                            ->SetValue("", qx::RegistryValue::String(QX_MODULE_PATH));
                        return ERROR_SUCCESS;
                    })
                    .ok());
    // This fixture never dlopens the module, so any loading below is done by the activation
    // helper.
    ASSERT_FALSE(ModuleLoaded());
    ASSERT_EQ(CoGetClassObject(CLSID_QxFilter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_TRUE(ModuleLoaded());
    // CoFreeUnusedLibraries must not unload while the factory it handed out is alive.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded()) << "unloaded under a live class factory";
    factory->Release();
    // With the factory released the module reports it can unload, and this call drops it.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded()) << "an unused module stays loaded";
}

TEST_F(ActivationTest, ReportsWhatWentWrong) {
    void* object = reinterpret_cast<void*>(1);
    // A path that does not exist gives CO_E_DLLNOTFOUND, and the last-error message must name that
    // path.
    EXPECT_EQ(qx::CreateInstanceFromModule("/nonexistent/libqxfilter.so", CLSID_QxFilter, nullptr,
                                           IID_IUnknown, &object),
              CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(qx::ActivationLastErrorMessage().find("/nonexistent/libqxfilter.so"),
              std::string::npos)
        << qx::ActivationLastErrorMessage();

    // With a corrupt registry file, activation fails with ERROR_BADDB as an HRESULT, and the
    // message says so.
    WriteFileText("corrupt\n");
    EXPECT_EQ(
        CoCreateInstance(CLSID_QxFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_NE(qx::ActivationLastErrorMessage().find("corrupt"), std::string::npos);
}

}  // namespace
