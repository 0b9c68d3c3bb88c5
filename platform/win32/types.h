// Win32 base types with their Windows widths: DWORD is 32 bits here even though `unsigned long` is
// 64 bits on this platform, so every structure keeps its documented size and layout.
// Usable from C as well (public headers for C hosts include it); the C++ meaning is the same.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
// Compile-time layout checks in either language.
#define QX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#include <stddef.h>
#include <stdint.h>
#define QX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t HRESULT;
typedef uint32_t COLORREF;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;

// Handles are opaque pointers, as on Windows.
typedef void* HANDLE;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// The calling convention of every COM method; the platform default here. One place to change it.
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
typedef RECT* LPRECT;

typedef struct POINT {
    LONG x;
    LONG y;
} POINT;

typedef struct SIZE {
    LONG cx;
    LONG cy;
} SIZE;

QX_STATIC_ASSERT(sizeof(RECT) == 16, "RECT is 16 bytes");
QX_STATIC_ASSERT(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(LONGLONG) == 8,
                 "Win32 integer widths");

#endif  // !QX_SYSTEM_DECLARATIONS
