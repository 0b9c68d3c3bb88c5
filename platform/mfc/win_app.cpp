/*
 * Keeps the most recently constructed CWinApp in g_pCurrentWinApp for AfxGetApp, and gives CWinApp
 * its do-nothing defaults.
 */
#include "platform/mfc/win_app.h"

#include "platform/mfc/module_main.h"

namespace {
CWinApp* g_pCurrentWinApp = nullptr;
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
    // Clears the pointer only if no later CWinApp has replaced it.
    if (g_pCurrentWinApp == this) g_pCurrentWinApp = nullptr;
}

const AFX_MSGMAP* CWinApp::GetThisMessageMap() {
    // One terminating entry with nMessage 0 means no handlers, and the null base link ends the
    // chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWinApp::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return g_pCurrentWinApp;
}
