// The registry file's text form, close to a .reg export so a person can read and diff it:
//
//   qxfilter registry 1
//
//   [HKEY_CLASSES_ROOT\CLSID\{006C39B6-794E-42CD-BF8E-0442482229E9}]
//   @="TORVEN QX Filter"
//
//   [HKEY_CLASSES_ROOT\CLSID\{006C39B6-794E-42CD-BF8E-0442482229E9}\InprocServer32]
//   @="/usr/lib/libqxfilter.so"
//   "ThreadingModel"="Both"
//   "Merit"=dword:00200000
//
// The first line names the format. Each key has a "[path]" section followed by its values ("@" is
// the default value); strings are quoted with the escapes \\ \" \n \r \t \xHH. A section also
// creates the keys above it, so a key with no values of its own is written only when it has no
// subkeys. Blank lines and lines that start with ';' are ignored. Anything else is corruption and
// is refused with its line number, and so is a file beyond the registry's limits (registry_tree.h):
// parsing takes time and memory in proportion to the file's size.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

namespace qx {

inline constexpr std::string_view kRegistryFileHeader = "qxfilter registry 1";

std::string FormatRegistry(const RegistryTree& tree);

// Fills `tree` (expected empty) from `text`; on failure returns false and says where and why.
bool ParseRegistry(std::string_view text, RegistryTree* tree, std::string* error);

}  // namespace qx
