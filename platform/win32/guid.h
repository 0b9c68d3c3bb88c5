// GUID: the 16-byte identifier of COM classes, interfaces and DirectShow types, and comparing them.
// The struct and its typedefs are usable from C too (C hosts include the public headers); the
// references and operators are C++ only. Our own helpers (QX_DEFINE_GUID, the registry text form)
// are in guid_helpers.h, included at the end, so they exist over the system's declarations too.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#ifdef __cplusplus
#include <cstring>
#else
#include <string.h>
#endif

#include "platform/win32/types.h"

typedef struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
QX_STATIC_ASSERT(sizeof(GUID) == 16, "GUID is 16 bytes");

typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;

#ifndef __cplusplus
// C passes identifiers by pointer where C++ passes them by reference (same machine code).
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;

static inline int IsEqualGUID(REFGUID a, REFGUID b) {
    return memcmp(a, b, sizeof(GUID)) == 0;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

#if defined(__GNUC__)
__attribute__((unused))
#endif
static const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

#else  // __cplusplus

typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

#endif  // __cplusplus

#endif  // !QX_SYSTEM_DECLARATIONS

#include "platform/win32/guid_helpers.h"
