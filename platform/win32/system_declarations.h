// Chooses whose declarations the code compiles against. On Windows the system's own headers
// (windows.h, dshow.h, dvdmedia.h, uuids.h) declare the Win32 types, COM, DirectShow and GDI, and
// QX_SYSTEM_DECLARATIONS is 1: each of our declaration headers then only includes this one.
// Anywhere else it is 0 and our declaration headers declare the same names themselves. Our base
// classes, filter and overlay code are the same in both builds.
#pragma once

#if defined(_WIN32)
#define QX_SYSTEM_DECLARATIONS 1

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h comes first: the COM and DirectShow headers build on it.
#include <dshow.h>
#include <dvdmedia.h>
#include <objbase.h>
#include <uuids.h>

// dshow.h brings windowsx.h along, whose function-like macros for selecting GDI objects would
// rewrite our methods of the same names.
#undef SelectFont
#undef SelectBitmap
#undef SelectBrush
#undef SelectPen
#undef DeleteFont
#undef DeleteBitmap
#undef DeleteBrush
#undef DeletePen

#ifdef __cplusplus
#define QX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

// Our own helpers, which our declaration headers would otherwise bring along.
#include "platform/win32/guid_helpers.h"

#else
#define QX_SYSTEM_DECLARATIONS 0
#endif
