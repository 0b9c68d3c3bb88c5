// Generic-text names: this platform is built without UNICODE, so TCHAR is char. Debug names of
// objects use it; pin, filter and registry names are wide (WCHAR) regardless.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

typedef char TCHAR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;

#ifndef TEXT
#define TEXT(quote) quote
#endif

#endif  // !QX_SYSTEM_DECLARATIONS
