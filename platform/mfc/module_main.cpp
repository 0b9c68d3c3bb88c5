/*
 * Drives the class library's module start-up and exit from a static CAfxDllMain object, whose
 * constructor runs AfxDllMain with the attach reason and whose destructor runs it with the detach
 * reason. Attach stores the instance handle in g_moduleState and in the application object, then
 * calls InitInstance. The module is marked attached only when both succeed, and detach undoes only
 * an attached module.
 */
#include "platform/mfc/module_main.h"

#include "platform/os/module_file.h"

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// The class library's own state for this module.
struct ModuleState {
    HINSTANCE hInstance = nullptr;
    BOOL attached = FALSE;
};
ModuleState g_moduleState;

}  // namespace

HINSTANCE AfxGetInstanceHandle() {
    return g_moduleState.hInstance;
}

BOOL AfxModuleAttached() {
    return g_moduleState.attached;
}

BOOL AfxWinInit(HINSTANCE hInstance) {
    if (hInstance == nullptr) return FALSE;
    g_moduleState.hInstance = hInstance;
    if (CWinApp* app = AfxGetApp()) app->m_hInstance = hInstance;
    return TRUE;
}

void AfxWinTerm() {
    if (CWinApp* app = AfxGetApp()) app->m_hInstance = nullptr;
    // Resets both the handle and the attached flag, so AfxGetInstanceHandle returns null after
    // exit.
    g_moduleState = ModuleState();
}

BOOL AfxDllMain(HINSTANCE hInstance, DWORD ulReason) {
    if (ulReason == kProcessAttach) {
        if (!AfxWinInit(hInstance)) return FALSE;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && !app->InitInstance()) {
            AfxWinTerm();
            return FALSE;
        }
        g_moduleState.attached = TRUE;
        return TRUE;
    }
    if (ulReason == kProcessDetach) {
        if (!g_moduleState.attached) return TRUE;  // the load failed: nothing to undo
        if (CWinApp* app = AfxGetApp()) app->ExitInstance();
        AfxWinTerm();
    }
    return TRUE;
}

HINSTANCE AfxFindModuleInstance() {
    // The address of this very function lies in whichever module this code is linked into.
    return qx::ModuleContaining(reinterpret_cast<const void*>(&AfxFindModuleInstance));
}

CAfxDllMain::CAfxDllMain() : m_hInstance(AfxFindModuleInstance()) {
    // A failed load cannot refuse dlopen() here; AfxModuleAttached() stays FALSE and the detach
    // does nothing.
    AfxDllMain(m_hInstance, kProcessAttach);
}

CAfxDllMain::~CAfxDllMain() {
    AfxDllMain(m_hInstance, kProcessDetach);
}
