/*
 * Locates the overlay filter's module, creates the filter through COM activation, and turns
 * HRESULTs into readable text. CreateOverlayFilter tries the given path first. Next it tries
 * BuiltModulePath, which finds the running executable through /proc/self/exe and checks two places
 * relative to it. Last it tries the registry's in-process server for CLSID_QxFilter, and then it
 * asks the chosen module for an IBaseFilter. DescribeResult supplies the code text for the error
 * messages here and in the graph code.
 */
#include "tools/qxrun/overlay_module.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/registry/com_activation.h"
#include "qxfilter/overlay_control.h"

namespace qxrun {
namespace {

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    // /proc/self/exe names the running executable. Any failure to read it gives an empty path,
    // which BuiltModulePath reports as no module.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

std::string BuiltModulePath() {
    const std::filesystem::path dir = ExecutableDir();
    if (dir.empty()) return "";
    // QXRUN_MODULE_FROM_EXE is the module's path relative to this executable's folder in the
    // build tree; an installed copy keeps the module beside the executable.
    for (const std::filesystem::path& candidate :
         {dir / QXRUN_MODULE_FROM_EXE,
          dir / std::filesystem::path(QXRUN_MODULE_FROM_EXE).filename()}) {
        std::error_code ec;
        // A candidate that cannot be checked counts as absent. The build-tree path is tried before
        // the executable's own folder, and the first regular file wins, normalized so the relative
        // path's .. parts drop out.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.lexically_normal().string();
    }
    return "";
}

CreatedFilter CreateOverlayFilter(const std::string& modulePath, std::string* error) {
    CreatedFilter created;
    // The lookup order is the given path, then the built module, then the registry.
    created.module = modulePath.empty() ? BuiltModulePath() : modulePath;
    if (created.module.empty()) {
        // The registry is consulted only when neither an explicit path nor a built module exists.
        // On failure the filter stays null and *error explains how to supply one.
        const HRESULT hr = qx::FindInprocServer(CLSID_QxFilter, &created.module);
        if (FAILED(hr)) {
            *error = "no filter module: none was built beside qxrun and the registry names none (" +
                     qx::ActivationLastErrorMessage() +
                     "); give --module PATH or register libqxfilter.so with qxregsvr";
            return created;
        }
    }
    void* filter = nullptr;
    const HRESULT hr = qx::CreateInstanceFromModule(created.module, CLSID_QxFilter, nullptr,
                                                    IID_IBaseFilter, &filter);
    if (FAILED(hr)) {
        std::string why = qx::ActivationLastErrorMessage();
        // CO_E_DLLNOTFOUND means the module itself did not load, so the message gives the loader's
        // reason. Other codes describe the failed creation and append the loader's text when there
        // is any.
        if (hr == CO_E_DLLNOTFOUND) {
            *error = created.module + ": cannot load the module: " + why;
        } else {
            *error = created.module + ": cannot create the " QX_FILTER_FRIENDLY_NAME ": " +
                     DescribeResult(hr) + (why.empty() ? "" : " (" + why + ")");
        }
        return created;
    }
    // The one reference that CreateInstanceFromModule handed out becomes the caller's.
    created.filter = static_cast<IBaseFilter*>(filter);
    return created;
}

void UnloadUnusedModules() {
    CoFreeUnusedLibraries();
}

std::string DescribeResult(HRESULT hr) {
    struct Known {
        HRESULT hr;
        const char* text;
    };
    static const Known kKnown[] = {
        {S_OK, "success"},
        {S_FALSE, "false"},
        {E_NOTIMPL, "not implemented"},
        {E_NOINTERFACE, "interface not supported"},
        {E_POINTER, "null pointer"},
        {E_ABORT, "aborted"},
        {E_FAIL, "unspecified failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_INVALIDARG, "invalid argument"},
        {E_UNEXPECTED, "unexpected call"},
        {CLASS_E_CLASSNOTAVAILABLE, "the module does not provide this class"},
        {CLASS_E_NOAGGREGATION, "class cannot be aggregated"},
        {REGDB_E_CLASSNOTREG, "class not registered"},
        {CO_E_DLLNOTFOUND, "module cannot be loaded"},
        {CO_E_ERRORINDLL, "module has no DllGetClassObject"},
        {VFW_E_TYPE_NOT_ACCEPTED, "media type not accepted"},
        {VFW_E_NO_ACCEPTABLE_TYPES, "no acceptable media types"},
        {VFW_E_CANNOT_CONNECT, "pins cannot be connected"},
        {VFW_E_INVALIDMEDIATYPE, "invalid media type"},
        {VFW_E_NOT_CONNECTED, "pin not connected"},
        {VFW_E_NO_ALLOCATOR, "no allocator"},
        {VFW_E_BUFFER_OVERFLOW, "buffer too small"},
        {VFW_E_NOT_COMMITTED, "allocator not committed"},
        {VFW_E_WRONG_STATE, "wrong filter state"},
        {VFW_E_RUNTIME_ERROR, "run-time error"},
    };
    char code[16];
    // The code always appears as eight uppercase hex digits, for example 0x80004005; the 16-byte
    // buffer holds those 10 characters and the terminator.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    // A code missing from kKnown returns just the hex text.
    for (const Known& k : kKnown)
        if (k.hr == hr) return std::string(code) + " (" + k.text + ")";
    return code;
}

}  // namespace qxrun
