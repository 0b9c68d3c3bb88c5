#include "module/overlay_app.h"

#include "platform/com/class_factory.h"
#include "platform/mfc/module_main.h"

BEGIN_MESSAGE_MAP(COverlayApp, CWinApp)
END_MESSAGE_MAP()

COverlayApp::COverlayApp() : CWinApp(nullptr) {}

COverlayApp::~COverlayApp() = default;

BOOL COverlayApp::InitInstance() {
    if (!CWinApp::InitInstance()) return FALSE;
    DllEntryPoint(m_hInstance, DLL_PROCESS_ATTACH, nullptr);
    return TRUE;
}

int COverlayApp::ExitInstance() {
    DllEntryPoint(m_hInstance, DLL_PROCESS_DETACH, nullptr);
    return CWinApp::ExitInstance();
}

// The one application object, and the class library's DllMain right after it: built after the
// application object at load, destroyed before it at unload.
COverlayApp theApp;
CAfxDllMain theDllMain;
