/*
 * Tests the Win32-style registry functions from winreg.h, which work on the file that QX_REGISTRY
 * names. Each test starts from the empty file TempRegistry provides and works through handles.
 * Keys are created or opened by path under a predefined root, values are set and read back with
 * the sizes and codes Win32 callers expect, and handles are closed. The cases cover matching names
 * regardless of case, the buffer-size handshake, deleting trees beneath open handles, argument
 * checks and a corrupt file.
 */
#include "platform/registry/winreg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "temp_registry.h"

namespace {

using WinRegTest = TempRegistry;

// REG_SZ data counts its terminating NUL, so strlen + 1 bytes are passed.
LONG SetString(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

// A REG_DWORD is passed as the 4 bytes of the local value.
LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

TEST_F(WinRegTest, CreateSetQueryRoundTrip) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The whole path was new, so the disposition reports a created key. The later create of the
    // parent "CLSID\{A}" reports an existing one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // A null name sets the key's default value, which is read back below under the empty name.
    EXPECT_EQ(SetString(key, nullptr, "/lib/x.so"), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, "ThreadingModel", "Both"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "Merit", 0x00200000), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Opened again under another spelling.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid\\{a}\\inprocserver32", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[32];
    DWORD type = 0;
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // "/lib/x.so" is 9 characters, so it takes 10 bytes with its NUL.
    EXPECT_EQ(size, 10u);  // with its NUL
    EXPECT_STREQ(text, "/lib/x.so");

    // Size only, then a buffer that is too small.
    size = 0;
    // With a null buffer only the size comes back: "Both" plus NUL is 5. A 4-byte buffer then
    // gives ERROR_MORE_DATA and still reports the 5 bytes needed.
    EXPECT_EQ(RegQueryValueExA(key, "threadingmodel", nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "ThreadingModel", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(text), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);

    DWORD merit = 0;
    size = sizeof merit;
    ASSERT_EQ(
        RegQueryValueExA(key, "Merit", nullptr, &type, reinterpret_cast<BYTE*>(&merit), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(merit, 0x00200000u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteValueA(key, "Merit"), ERROR_SUCCESS);
    // A value deleted once is gone, so deleting it again reports ERROR_FILE_NOT_FOUND, just as
    // querying a missing value does.
    EXPECT_EQ(RegDeleteValueA(key, "Merit"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{A}", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(WinRegTest, DeleteTreeAndEnumerate) {
    HKEY category = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Cat\\Instance", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &category, nullptr),
              ERROR_SUCCESS);
    for (const char* sub : {"{B}\\Pins\\Input", "{A}", "{C}"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(category, sub, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetDword(key, "x", 1);
        RegCloseKey(key);
    }
    // Deleting "{b}" removes {B} and its nested Pins\Input regardless of case. The same delete
    // then fails because nothing is left.
    EXPECT_EQ(RegDeleteTreeA(category, "{b}"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeA(category, "{B}"), ERROR_FILE_NOT_FOUND);

    std::vector<std::string> names;
    char name[8];
    // Subkeys are listed by index until ERROR_NO_MORE_ITEMS. On success, length holds the name's
    // length without its NUL.
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        const LONG result =
            RegEnumKeyExA(category, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(length, std::strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"{A}", "{C}"}));
    DWORD tooShort = 3;  // "{A}" needs 4 with its NUL
    EXPECT_EQ(RegEnumKeyExA(category, 0, name, &tooShort, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    // A null subkey empties the key but keeps it.
    EXPECT_EQ(RegDeleteTreeA(category, nullptr), ERROR_SUCCESS);
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(category, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(category);
}

// A handle still refers to its key after RegDeleteTreeA removes it. Writes and queries through
// that handle fail with ERROR_KEY_DELETED, and the failed write must not bring the key back into
// the file.
TEST_F(WinRegTest, HandleOfADeletedKeyNoticesIt) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Gone", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "x", 1), ERROR_KEY_DELETED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(key);
    // Nothing was written back for it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Gone", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinRegTest, BadArgumentsAreRefused) {
    HKEY key = nullptr;
    // The address of a local variable was never returned by the API, so it is refused as a handle.
    HKEY bogus = reinterpret_cast<HKEY>(&key);
    EXPECT_EQ(RegOpenKeyExA(bogus, "A", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    // The doubled separator makes an empty component, so the path is invalid.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\\\B", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const BYTE three[3] = {1, 2, 3};
    // A REG_DWORD must be exactly 4 bytes, and REG_BINARY data is refused as well.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, 3 /* REG_BINARY */, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed twice
    // A null subkey on a predefined root would empty the whole root, so it is refused. Key A is
    // still there afterwards.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// With a corrupt file every call fails with ERROR_BADDB, no handle is returned and the file is
// left as it was. RegistryLastErrorMessage gives the explanation that the return code cannot
// carry.
TEST_F(WinRegTest, CorruptFileFailsEveryCallWithAMessage) {
    WriteFileText("this is not a registry\n");
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(qx::RegistryLastErrorMessage().find("corrupt"), std::string::npos);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "A"), ERROR_BADDB);
    EXPECT_EQ(FileText(), "this is not a registry\n");
    // HRESULT_FROM_WIN32 places the Win32 code in the low 16 bits under the failure bit and
    // FACILITY_WIN32, which gives the 0x8007 prefix.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BADDB), QX_HRESULT(0x800703F1));
}

}  // namespace
