// The USER calls the filter makes (user32), with their Windows names and signatures. Declarations
// only; a Windows build includes the system's headers instead and links user32.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include "platform/win32/gdi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The screen's device context (hWnd null); there are no windows here.
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);

// The character after the one at lpsz in the process's 8-bit code page (a double-byte character
// counts as one); lpsz itself at its terminating zero.
LPSTR WINAPI CharNextA(LPCSTR lpsz);

// Bitmap files: type IMAGE_BITMAP with LR_LOADFROMFILE (and LR_CREATEDIBSECTION) gives a DIB
// section, or null for a file that cannot be read or does not hold together.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);

#ifdef __cplusplus
}
#endif

#endif  // !QX_SYSTEM_DECLARATIONS
