#include "platform/com/module_registration.h"

#include <functional>

#include "platform/dshow/uuids.h"
#include "platform/os/module_file.h"
#include "platform/registry/filter_mapper.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/wide_text.h"
#include "platform/registry/winreg.h"

namespace {

std::string ServerKeyPath(REFCLSID clsid) {
    return "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(clsid);
}

// The COM server key of one class, written into `tree`.
LONG WriteServerKey(qx::RegistryTree& tree, REFCLSID clsServer, LPCWSTR szDescription,
                    const std::string& fileName, LPCSTR szThreadingModel, LPCSTR szServerType) {
    const std::string path = ServerKeyPath(clsServer);
    qx::RegistryKey* server = tree.Create(path);
    qx::RegistryKey* inproc = server != nullptr ? tree.Create(path + "\\" + szServerType) : nullptr;
    if (inproc == nullptr) return ERROR_INVALID_PARAMETER;
    server->SetValue("", qx::RegistryValue::String(qx::WideToUtf8(szDescription)));
    inproc->SetValue("", qx::RegistryValue::String(fileName));
    if (szThreadingModel != nullptr) {
        inproc->SetValue("ThreadingModel", qx::RegistryValue::String(szThreadingModel));
    }
    return ERROR_SUCCESS;
}

const CFactoryTemplate& TemplateInOrder(int i, BOOL bRegister) {
    return g_Templates[bRegister ? i : g_cTemplates - 1 - i];
}

// The whole registration (or unregistration) of the module as one change of `tree`. Returns the
// first failure; what was done before it stays in the tree, as the steps' order promises.
HRESULT RegisterModule(qx::RegistryTree& tree, const std::string& fileName, BOOL bRegister) {
    if (bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            const CFactoryTemplate& t = TemplateInOrder(i, TRUE);
            if (t.m_ClsID == nullptr) continue;
            const LONG code =
                WriteServerKey(tree, *t.m_ClsID, t.m_Name, fileName, "Both", "InprocServer32");
            if (code != ERROR_SUCCESS) return HRESULT_FROM_WIN32(code);
        }
    }
    for (int i = 0; i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER* setup = TemplateInOrder(i, bRegister).m_pAMovieSetup_Filter;
        if (setup == nullptr || setup->clsID == nullptr) continue;
        // An earlier entry goes first, so registering twice leaves one.
        qx::RemoveFilterEntry(tree, CLSID_LegacyAmFilterCategory, *setup->clsID);
        if (bRegister) {
            const HRESULT hr = qx::WriteFilterEntry(tree, CLSID_LegacyAmFilterCategory, *setup);
            if (FAILED(hr)) return hr;
        }
    }
    if (!bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            const CFactoryTemplate& t = TemplateInOrder(i, FALSE);
            if (t.m_ClsID != nullptr) tree.DeleteTree(ServerKeyPath(*t.m_ClsID));
        }
    }
    return S_OK;
}

// Runs `change` as one locked, atomic change of the registry and returns its result; what it did
// before a failure is written all the same, as the steps' order promises. A failure of the store
// itself comes first.
HRESULT ChangeRegistry(const std::function<HRESULT(qx::RegistryTree&)>& change) {
    HRESULT hr = S_OK;
    const qx::RegistryStatus status = qx::RegistryStore().Update([&](qx::RegistryTree& tree) {
        hr = change(tree);
        return ERROR_SUCCESS;
    });
    return status.ok() ? hr : HRESULT_FROM_WIN32(status.code);
}

}  // namespace

std::string ModuleFileName(HINSTANCE hInstance) {
    return qx::ModuleFilePath(hInstance);
}

HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR szDescription, LPCSTR szFileName,
                                  LPCSTR szThreadingModel, LPCSTR szServerType) {
    if (szFileName == nullptr || szServerType == nullptr) return E_POINTER;
    return HRESULT_FROM_WIN32(qx::RegistryStore()
                                  .Update([&](qx::RegistryTree& tree) {
                                      return WriteServerKey(tree, clsServer, szDescription,
                                                            szFileName, szThreadingModel,
                                                            szServerType);
                                  })
                                  .code);
}

HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer) {
    return ChangeRegistry([&](qx::RegistryTree& tree) {
        tree.DeleteTree(ServerKeyPath(clsServer));  // a key that is not there counts as removed
        return S_OK;
    });
}

HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    std::string fileName;
    if (bRegister) {
        fileName = ModuleFileName(g_hInst);
        if (fileName.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    // One change under one lock: another registration running at the same time comes wholly
    // before or wholly after this one, never in between its keys.
    return ChangeRegistry(
        [&](qx::RegistryTree& tree) { return RegisterModule(tree, fileName, bRegister); });
}
