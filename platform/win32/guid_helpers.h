// Our GUID helpers, over whichever declarations of GUID are in use: QX_DEFINE_GUID for our own
// identifiers (C and C++) and the registry text form (C++).
#pragma once

#ifdef __cplusplus
#include <optional>
#include <string>
#include <string_view>
#endif

#include "platform/win32/guid.h"

#ifndef __cplusplus
#if defined(__GNUC__)
#define QX_GUID_MAYBE_UNUSED __attribute__((unused))
#else
#define QX_GUID_MAYBE_UNUSED
#endif
// Defines a named GUID constant; each C file that includes it gets its own copy.
#define QX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const GUID name QX_GUID_MAYBE_UNUSED = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#else  // __cplusplus

// Defines a named GUID constant: QX_DEFINE_GUID(IID_IFoo, 0x..., 0x..., 0x..., b0, ..., b7).
#define QX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry shows it.
std::string GuidToString(REFGUID guid);
// Parses the registry form (braces required, case-insensitive); nullopt when it is not one.
std::optional<GUID> GuidFromString(std::string_view text);

#endif  // __cplusplus
