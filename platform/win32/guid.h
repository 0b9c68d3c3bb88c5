// GUID: the 16-byte identifier of COM classes, interfaces and DirectShow types, with the helpers
// the rest of the code needs (compare, parse and format in registry form).
// The struct, its typedefs and QX_DEFINE_GUID are usable from C too (C hosts include the public
// headers); the references, operators and string helpers are C++ only.
#pragma once

#ifdef __cplusplus
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
#define QX_GUID_MAYBE_UNUSED __attribute__((unused))
#else
#define QX_GUID_MAYBE_UNUSED
#endif
// Defines a named GUID constant; each C file that includes it gets its own copy.
#define QX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const GUID name QX_GUID_MAYBE_UNUSED = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

QX_DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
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

// Defines a named GUID constant: QX_DEFINE_GUID(IID_IFoo, 0x..., 0x..., 0x..., b0, ..., b7).
#define QX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry shows it.
std::string GuidToString(REFGUID guid);
// Parses the registry form (braces required, case-insensitive); nullopt when it is not one.
std::optional<GUID> GuidFromString(std::string_view text);

#endif  // __cplusplus
