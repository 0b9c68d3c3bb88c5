/*
 * Turns an HRESULT into text for the registration tool: the code in hex, then a meaning from a
 * fixed table, or for other codes of the Win32 facility the Win32 error number.
 */
#include "hresult_text.h"

#include <cstdio>

#include "platform/registry/winreg.h"

namespace {

// Linear search of a small table; the first equal code wins, and a code not listed gives null.
const char* KnownMeaning(HRESULT hr) {
    struct Entry {
        HRESULT hr;
        const char* text;
    };
    // HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) is E_INVALIDARG, (ERROR_ACCESS_DENIED)
    // E_ACCESSDENIED and (ERROR_OUTOFMEMORY) E_OUTOFMEMORY: one entry each.
    static const Entry kEntries[] = {
        {E_FAIL, "unspecified failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_INVALIDARG,
         "invalid argument: the module's setup data is not valid, or a name or value is beyond "
         "the registry's limits"},
        {E_POINTER, "invalid pointer"},
        {E_UNEXPECTED, "unexpected failure"},
        {E_NOTIMPL, "not implemented"},
        {E_ACCESSDENIED, "access denied to the registry file, its folder or its lock"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "not found"},
        {HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), "a registry key handle is not valid"},
        {HRESULT_FROM_WIN32(ERROR_MORE_DATA), "a buffer is too small for the registry value"},
        {HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS), "no more registry keys"},
        {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "the module does not know its own file"},
        {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file is corrupt"},
        {HRESULT_FROM_WIN32(ERROR_BADKEY), "a registry key is not valid"},
        {HRESULT_FROM_WIN32(ERROR_CANTOPEN), "the registry file cannot be opened"},
        {HRESULT_FROM_WIN32(ERROR_CANTREAD),
         "the registry file cannot be read (or is not a regular file)"},
        {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "the registry file cannot be written"},
        {HRESULT_FROM_WIN32(ERROR_KEY_DELETED),
         "a registry key was deleted by another process while it was open"},
    };
    for (const Entry& e : kEntries) {
        if (e.hr == hr) return e.text;
    }
    return nullptr;
}

}  // namespace

std::string DescribeHresult(HRESULT hr) {
    char code[16];
    // Formatted through unsigned so a failing, negative code prints as eight hex digits, as E_FAIL
    // does as 0x80004005.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    if (const char* meaning = KnownMeaning(hr); meaning != nullptr) {
        return std::string(code) + " (" + meaning + ")";
    }
    // Codes from HRESULT_FROM_WIN32 carry 0x8007 in the top half and the Win32 error in the low 16
    // bits: 0x80070020, not in the table, reads "Win32 error 32".
    if ((static_cast<unsigned>(hr) & 0xFFFF0000u) == 0x80070000u) {
        return std::string(code) + " (Win32 error " +
               std::to_string(static_cast<unsigned>(hr) & 0xFFFFu) + ")";
    }
    // Anything else, success codes included, gets the hex alone.
    return std::string(code);
}
