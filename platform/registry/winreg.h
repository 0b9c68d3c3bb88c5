// Win32-style registry calls over the registry file (registry_store.h). Each call is one read, or
// one locked read-modify-write, of the file. Results are Win32 error codes (ERROR_SUCCESS on
// success); HRESULT_FROM_WIN32 turns them into HRESULTs. Strings are UTF-8.
#pragma once

#include <string>

#include "platform/win32/hresult.h"
#include "platform/win32/types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The predefined roots, with their Windows values (sign-extended, as on 64-bit Windows).
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)(LONG_PTR)(LONG)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)(LONG_PTR)(LONG)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)(LONG_PTR)(LONG)0x80000002)

#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_OUTOFMEMORY
#define ERROR_OUTOFMEMORY 14L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif

// Creates the key (and missing parents) or opens it; *phkResult must be closed with RegCloseKey.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when there is none.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCloseKey(HKEY hKey);
// REG_SZ (the text up to its first NUL within cbData) or REG_DWORD (cbData 4).
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
// As on Windows: with lpData null only the size is returned; ERROR_MORE_DATA with the size needed
// when the buffer is too small. A string's size includes its terminating NUL.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes lpSubKey with everything below it; with a null lpSubKey, the key's values and subkeys.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
// Names the subkey at dwIndex (in the registry's order); ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                   LPSTR lpClass, DWORD* lpcchClass, struct _FILETIME* lpftLastWriteTime);

namespace qx {
// The message of the last registry call on this thread that failed (which file, what was wrong);
// empty when the last call succeeded.
std::string RegistryLastErrorMessage();
}  // namespace qx
