#include "hresult_text.h"

#include <cstdio>

#include "platform/registry/winreg.h"

namespace {

const char* KnownMeaning(HRESULT hr) {
    struct Entry {
        HRESULT hr;
        const char* text;
    };
    static const Entry kEntries[] = {
        {E_FAIL, "unspecified failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_INVALIDARG, "invalid argument: the module's setup data is not valid"},
        {E_UNEXPECTED, "unexpected failure"},
        {E_NOTIMPL, "not implemented"},
        {E_ACCESSDENIED, "access denied"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "not found"},
        {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file is corrupt"},
        {HRESULT_FROM_WIN32(ERROR_CANTOPEN), "the registry file cannot be opened"},
        {HRESULT_FROM_WIN32(ERROR_CANTREAD), "the registry file cannot be read"},
        {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "the registry file cannot be written"},
        {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "the module does not know its own file"},
        {HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), "invalid parameter"},
    };
    for (const Entry& e : kEntries) {
        if (e.hr == hr) return e.text;
    }
    return nullptr;
}

}  // namespace

std::string DescribeHresult(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    const char* meaning = KnownMeaning(hr);
    return meaning != nullptr ? std::string(code) + " (" + meaning + ")" : std::string(code);
}
