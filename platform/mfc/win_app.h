// CWinApp: the class library's module application object. A module defines exactly one static
// instance of a class derived from it; the class library's start-up (module_main.h) then calls its
// InitInstance at load and its ExitInstance at unload.
#pragma once

#include "platform/win32/tchar.h"
#include "platform/win32/types.h"

class CWinApp;

// Message maps: a table of message handlers with a link to the base class's table. A module object
// that handles no messages has an empty one.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the table
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    void (*pfn)();
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                         \
  protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
  private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        typedef baseClass TheBaseClass;                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, 0, nullptr }                                                                    \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

class CWinApp {
  public:
    // lpszAppName: the application's name, or null for none. Registers this object as the
    // module's application object.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    // May override to return the class's own map; the default is CWinApp's (empty, no base).
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // May override, calling the base first. Runs at module load after the class library's
    // start-up; FALSE fails the load. The default returns TRUE.
    virtual BOOL InitInstance();
    // May override, returning the base's result. Runs at module unload before the class library
    // ends. The default returns 0.
    virtual int ExitInstance();

    LPCTSTR m_pszAppName;
    HINSTANCE m_hInstance = nullptr;  // set by the class library's start-up

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};

// The module's application object (null when there is none) and the module's instance handle
// (null outside the class library's start-up and exit).
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
