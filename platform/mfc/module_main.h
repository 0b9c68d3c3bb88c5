// The class library's start-up and exit for a module, and its DllMain.
//
// At load (DLL_PROCESS_ATTACH) the class library initialises itself with the module's instance
// handle (AfxWinInit), then calls the application object's InitInstance; if either fails, it ends
// its state again (AfxWinTerm) and the load is marked failed. At unload (DLL_PROCESS_DETACH) after
// a successful load it calls ExitInstance, then AfxWinTerm.
//
// This platform has no loader call into a module, so a module drives AfxDllMain with one static
// CAfxDllMain object defined right after its application object in the same source file: C++ builds
// it after the application object and destroys it before, which is the load and unload order above.
//
//   COverlayApp theApp;
//   CAfxDllMain theDllMain;
#pragma once

#include "platform/mfc/win_app.h"

BOOL AfxWinInit(HINSTANCE hInstance);
void AfxWinTerm();

// ulReason: DLL_PROCESS_ATTACH (1) or DLL_PROCESS_DETACH (0); other reasons do nothing.
BOOL AfxDllMain(HINSTANCE hInstance, DWORD ulReason);

// TRUE between a successful attach and the detach.
BOOL AfxModuleAttached();

// The instance handle of the module this code is linked into: the base address it is loaded at.
HINSTANCE AfxFindModuleInstance();

class CAfxDllMain {
  public:
    CAfxDllMain();   // AfxDllMain(this module, DLL_PROCESS_ATTACH)
    ~CAfxDllMain();  // AfxDllMain(this module, DLL_PROCESS_DETACH)
    CAfxDllMain(const CAfxDllMain&) = delete;
    CAfxDllMain& operator=(const CAfxDllMain&) = delete;

  private:
    HINSTANCE m_hInstance;
};
