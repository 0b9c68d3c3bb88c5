/*
 * Serves the Win32-style registry calls from the registry file store. A handle is either one of
 * the three predefined root values or a heap HKEY__ holding a full path, recorded in a set under a
 * mutex so that closed or unknown handles are refused. Each call turns its handle and subkey into
 * a path. It then either reads a fresh copy of the tree or runs a lambda inside
 * RegistryStore().Update, whose returned code becomes the result. Every exit goes through Finish,
 * which stores the message for this thread.
 */
#include "platform/registry/winreg.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/registry/registry_store.h"

// An open key is its full path; the key itself is looked up in the file on every call, so a key
// deleted by another process is noticed (ERROR_KEY_DELETED) instead of being written back.
struct HKEY__ {
    std::string path;
};

namespace qx {

namespace {

// A plain array: a thread_local with a destructor would pin the module in memory (dlclose could
// not unload it while the thread lives).
thread_local char t_lastError[1024];

// snprintf truncates to 1023 bytes and always writes a NUL, so a long message cannot overrun the
// array.
void SetLastError(const std::string& message) {
    std::snprintf(t_lastError, sizeof t_lastError, "%s", message.c_str());
}

std::mutex g_handlesLock;
// A handle is read only after it is found here, so a closed or made-up pointer is refused without
// being dereferenced.
std::unordered_set<HKEY> g_openHandles;

// Every exit passes through Finish, so a success with an empty message clears an earlier failure's
// text.
LONG Finish(RegistryStatus status) {
    SetLastError(status.message);
    return status.code;
}

LONG Finish(LONG code, std::string message = {}) {
    return Finish({code, std::move(message)});
}

// Roots map by index to kRoots, whose order must match these three checks. The path is copied
// under the lock, and RegCloseKey erases under the same lock before deleting, so a close on
// another thread cannot free the handle mid-copy.
std::optional<std::string> PathOf(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return std::string(RegistryTree::kRoots[0]);
    if (key == HKEY_CURRENT_USER) return std::string(RegistryTree::kRoots[1]);
    if (key == HKEY_LOCAL_MACHINE) return std::string(RegistryTree::kRoots[2]);
    std::lock_guard guard(g_handlesLock);
    if (g_openHandles.count(key) == 0) return std::nullopt;
    return key->path;
}

// The path of hKey\lpSubKey; nullopt (with the code in *code) when either part is not valid.
std::optional<std::string> SubKeyPath(HKEY key, LPCSTR subKey, LONG* code) {
    std::optional<std::string> path = PathOf(key);
    if (!path) {
        *code = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    // A null or empty subkey means the key itself; otherwise HKEY_CLASSES_ROOT with "CLSID\{...}"
    // becomes "HKEY_CLASSES_ROOT\CLSID\{...}".
    if (subKey != nullptr && *subKey != '\0') {
        if (SplitRegistryPath(subKey).empty()) {
            *code = ERROR_INVALID_PARAMETER;
            return std::nullopt;
        }
        *path += '\\';
        *path += subKey;
    }
    return path;
}

// Each call allocates a new handle, even for a path already open, so each needs its own
// RegCloseKey.
HKEY NewHandle(std::string path) {
    HKEY handle = new HKEY__{std::move(path)};
    std::lock_guard guard(g_handlesLock);
    g_openHandles.insert(handle);
    return handle;
}

LONG ReadTree(RegistryTree* tree) {
    return Finish(RegistryStore().Read(tree));
}

}  // namespace

std::string RegistryLastErrorMessage() {
    return t_lastError;
}

}  // namespace qx

using namespace qx;

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
    // The result is cleared next, so every later failure leaves the caller with a null handle.
    if (phkResult == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    LONG code = ERROR_SUCCESS;
    std::optional<std::string> path = SubKeyPath(hKey, lpSubKey, &code);
    if (!path) return Finish(code);
    bool created = false;
    const RegistryStatus status = RegistryStore().Update([&](RegistryTree& tree) {
        // The check runs inside the same update as the creation, so the disposition matches the
        // file as written.
        created = tree.Find(*path) == nullptr;
        return tree.Create(*path) != nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
    if (!status.ok()) return Finish(status);
    if (lpdwDisposition != nullptr) {
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *phkResult = NewHandle(std::move(*path));
    return Finish(ERROR_SUCCESS);
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (phkResult == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    LONG code = ERROR_SUCCESS;
    std::optional<std::string> path = SubKeyPath(hKey, lpSubKey, &code);
    if (!path) return Finish(code);
    // The key's existence is checked only now; later calls look it up again and report
    // ERROR_KEY_DELETED when it has gone.
    RegistryTree tree;
    if (const LONG read = ReadTree(&tree); read != ERROR_SUCCESS) return read;
    if (tree.Find(*path) == nullptr) return Finish(ERROR_FILE_NOT_FOUND);
    *phkResult = NewHandle(std::move(*path));
    return Finish(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY hKey) {
    // Roots are never in the handle set; closing one succeeds and changes nothing.
    if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) {
        return Finish(ERROR_SUCCESS);
    }
    {
        std::lock_guard guard(g_handlesLock);
        // The handle is erased before it is deleted, so a second close of it gets
        // ERROR_INVALID_HANDLE.
        if (g_openHandles.erase(hKey) == 0) return Finish(ERROR_INVALID_HANDLE);
    }
    delete hKey;
    return Finish(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    const std::optional<std::string> path = PathOf(hKey);
    if (!path) return Finish(ERROR_INVALID_HANDLE);
    if (lpData == nullptr && cbData != 0) return Finish(ERROR_INVALID_PARAMETER);
    RegistryValue value;
    if (dwType == REG_SZ) {
        const char* text = reinterpret_cast<const char*>(lpData);
        // strnlen stops at the first NUL or at cbData: "hello" with cbData 6 stores "hello", with
        // cbData 3 stores "hel"; null lpData with cbData 0 stores "".
        value =
            RegistryValue::String(std::string(text, text == nullptr ? 0 : strnlen(text, cbData)));
    } else if (dwType == REG_DWORD && cbData == sizeof(DWORD)) {
        DWORD number = 0;
        // memcpy because lpData need not be aligned for a DWORD; the earlier null check together
        // with cbData of 4 means lpData is not null here.
        std::memcpy(&number, lpData, sizeof number);
        value = RegistryValue::Dword(number);
    } else {
        return Finish(ERROR_INVALID_PARAMETER,
                      "only REG_SZ and 4-byte REG_DWORD values are stored");
    }
    const std::string name = lpValueName != nullptr ? lpValueName : "";
    if (!IsValidValueName(name) || !IsValidValue(value)) {
        return Finish(ERROR_INVALID_PARAMETER,
                      "a value name is at most 16383 characters and a value at most 1 MiB");
    }
    return Finish(RegistryStore().Update([&](RegistryTree& tree) {
        RegistryKey* key = tree.Find(*path);
        // The key is looked up again inside the update, so a key deleted after the handle was
        // opened is reported, not recreated.
        if (key == nullptr) return ERROR_KEY_DELETED;
        key->SetValue(name, value);
        return ERROR_SUCCESS;
    }));
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
    const std::optional<std::string> path = PathOf(hKey);
    if (!path) return Finish(ERROR_INVALID_HANDLE);
    if (lpData != nullptr && lpcbData == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    RegistryTree tree;
    if (const LONG read = ReadTree(&tree); read != ERROR_SUCCESS) return read;
    const RegistryKey* key = tree.Find(*path);
    if (key == nullptr) return Finish(ERROR_KEY_DELETED);
    const RegistryValue* value = key->FindValue(lpValueName != nullptr ? lpValueName : "");
    if (value == nullptr) return Finish(ERROR_FILE_NOT_FOUND);

    const bool isString = value->type == RegistryValue::Type::String;
    // A string's size counts its NUL, so "abc" needs 4 bytes.
    const DWORD size = isString ? static_cast<DWORD>(value->text.size() + 1) : sizeof(DWORD);
    // The type is set before any size check, so it is reported even when ERROR_MORE_DATA follows.
    if (lpType != nullptr) *lpType = isString ? REG_SZ : REG_DWORD;
    if (lpcbData == nullptr) return Finish(ERROR_SUCCESS);
    const DWORD room = *lpcbData;
    *lpcbData = size;
    if (lpData == nullptr) return Finish(ERROR_SUCCESS);
    // *lpcbData already holds the size needed, so the caller can allocate that much and call
    // again.
    if (room < size) return Finish(ERROR_MORE_DATA);
    if (isString) {
        std::memcpy(lpData, value->text.c_str(), size);
    } else {
        std::memcpy(lpData, &value->number, sizeof(DWORD));
    }
    return Finish(ERROR_SUCCESS);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    const std::optional<std::string> path = PathOf(hKey);
    if (!path) return Finish(ERROR_INVALID_HANDLE);
    const std::string name = lpValueName != nullptr ? lpValueName : "";
    return Finish(RegistryStore().Update([&](RegistryTree& tree) {
        RegistryKey* key = tree.Find(*path);
        if (key == nullptr) return ERROR_KEY_DELETED;
        return key->RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    LONG code = ERROR_SUCCESS;
    const std::optional<std::string> path = SubKeyPath(hKey, lpSubKey, &code);
    if (!path) return Finish(code);
    // With a subkey, that key is removed entirely; without one, the handle's own key is replaced
    // by an empty key but stays in its parent, so open handles to its path still find it.
    const bool wholeKey = lpSubKey != nullptr && *lpSubKey != '\0';
    // Emptying a whole root would wipe every registration in the file.
    if (!wholeKey &&
        (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE)) {
        return Finish(ERROR_ACCESS_DENIED);
    }
    return Finish(RegistryStore().Update([&](RegistryTree& tree) {
        if (wholeKey) return tree.DeleteTree(*path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        RegistryKey* key = tree.Find(*path);
        if (key == nullptr) return ERROR_KEY_DELETED;
        *key = RegistryKey();
        return ERROR_SUCCESS;
    }));
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD*, LPSTR lpClass,
                   DWORD* lpcchClass, struct _FILETIME*) {
    const std::optional<std::string> path = PathOf(hKey);
    if (!path) return Finish(ERROR_INVALID_HANDLE);
    if (lpName == nullptr || lpcchName == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    RegistryTree tree;
    if (const LONG read = ReadTree(&tree); read != ERROR_SUCCESS) return read;
    const RegistryKey* key = tree.Find(*path);
    if (key == nullptr) return Finish(ERROR_KEY_DELETED);
    // Children are indexed in the map's case-folded order and the file is reread on each call, so
    // indexes shift if the file changes between calls; std::next walks dwIndex entries each time.
    if (dwIndex >= key->children().size()) return Finish(ERROR_NO_MORE_ITEMS);
    const std::string& name = std::next(key->children().begin(), dwIndex)->first;
    // The count is in characters without the NUL on return, with it on entry.
    if (*lpcchName <= name.size()) return Finish(ERROR_MORE_DATA);
    // For "CLSID", *lpcchName must be at least 6; on success it becomes 5, and on ERROR_MORE_DATA
    // it is left unchanged.
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    // No class names are stored, so the class comes back as an empty string with length 0.
    if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) *lpClass = '\0';
    if (lpcchClass != nullptr) *lpcchClass = 0;
    return Finish(ERROR_SUCCESS);
}
