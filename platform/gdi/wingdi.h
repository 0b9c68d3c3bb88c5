// The GDI calls the filter makes (gdi32), with their Windows names and signatures. Declarations
// only: our implementation lives beside this file in its own target; a Windows build includes the
// system's headers instead and links gdi32.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include "platform/win32/gdi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Device contexts. A memory context starts with a 1 x 1 stock bitmap, the stock font and a white
// brush, opaque background mode and black text.
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);

// Bitmaps. Pixels are 32 bits, bytes B, G, R, x; a compatible bitmap follows the screen, whose
// depth is 32 bits. A DIB section is created from BI_RGB headers of 32 bits.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD offset);
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     BITMAPINFO* lpbmi, UINT usage);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI GdiFlush(void);

// Objects.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);

// Text.
int WINAPI SetBkMode(HDC hdc, int mode);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, SIZE* lpsz);

#ifdef __cplusplus
}
#endif

#endif  // !QX_SYSTEM_DECLARATIONS
