// COverlayApp: the module application object of libqxfilter.so. Joins the class library's start-up
// and exit to the base classes' attach and detach work.
#pragma once

#include "platform/mfc/win_app.h"

class COverlayApp : public CWinApp {
  public:
    COverlayApp();
    ~COverlayApp() override;

    // CWinApp::InitInstance first; when it succeeds, the base classes' DllEntryPoint attach.
    // TRUE whatever DllEntryPoint returns.
    BOOL InitInstance() override;
    // The base classes' DllEntryPoint detach first, then CWinApp::ExitInstance's result.
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};
