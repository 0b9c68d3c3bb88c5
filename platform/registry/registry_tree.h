// The registry's contents in memory: keys under the predefined roots, each with named string and
// number values and subkeys. Names compare without regard to ASCII case, as on Windows, and keep
// the spelling they were created with.
//
// The registry's limits are those of Windows. They bound what a file can make a reader build, and
// no walk over a tree recurses, so neither a tree's depth nor its size decides the stack it needs.
#pragma once

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace qx {

// Key names below a root along one path.
inline constexpr size_t kMaxKeyDepth = 512;
// Characters (Unicode code points of the UTF-8 text) of one key name, and of one value name.
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;
// A string value's bytes with its terminating NUL, as RegQueryValueExA counts them.
inline constexpr size_t kMaxValueDataBytes = 1024 * 1024;

struct RegistryValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    std::string text;  // String: UTF-8, no NUL
    DWORD number = 0;  // Dword

    static RegistryValue String(std::string text) { return {Type::String, std::move(text), 0}; }
    static RegistryValue Dword(DWORD number) { return {Type::Dword, {}, number}; }
    bool operator==(const RegistryValue&) const = default;
};

struct RegistryNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// A key name is non-empty, has no backslash and no control character, and is at most
// kMaxKeyNameChars long. A value name ("" is the key's default value) has no NUL and is at most
// kMaxValueNameChars long; a value's data is at most kMaxValueDataBytes.
bool IsValidKeyName(std::string_view name);
bool IsValidValueName(std::string_view name);
bool IsValidValue(const RegistryValue& value);

class RegistryKey {
  public:
    using Children = std::map<std::string, std::unique_ptr<RegistryKey>, RegistryNameLess>;
    using Values = std::map<std::string, RegistryValue, RegistryNameLess>;

    RegistryKey() = default;
    RegistryKey(const RegistryKey& other);  // deep copy
    RegistryKey& operator=(const RegistryKey& other);
    ~RegistryKey();

    RegistryKey* FindChild(std::string_view name) const;
    // Returns the existing child of that name or a new empty one.
    RegistryKey& CreateChild(std::string_view name);
    bool RemoveChild(std::string_view name);

    const RegistryValue* FindValue(std::string_view name) const;
    void SetValue(std::string_view name, RegistryValue value);
    bool RemoveValue(std::string_view name);

    const Children& children() const { return m_children; }
    const Values& values() const { return m_values; }
    bool operator==(const RegistryKey& other) const;

  private:
    Children m_children;
    Values m_values;
};

// Visits every key below `key` (not `key` itself), depth first with the children in the registry's
// order. `visit` gets the key's path (`path` followed by the names down to it, joined by
// backslashes), its name, the key and its depth below `key` (1 for a child); it returns false to
// stop.
void ForEachKeyBelow(const RegistryKey& key, std::string path,
                     const std::function<bool(const std::string&, std::string_view,
                                              const RegistryKey&, size_t)>& visit);

// Splits "HKEY_CLASSES_ROOT\CLSID\{...}" into its names; empty when a name is not a valid key name
// or the path is deeper than kMaxKeyDepth below its first name. `why`, when given, says which.
std::vector<std::string_view> SplitRegistryPath(std::string_view path, std::string* why = nullptr);

class RegistryTree {
  public:
    // The predefined roots, in file order.
    static constexpr std::string_view kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                  "HKEY_LOCAL_MACHINE"};

    RegistryTree();
    RegistryTree(const RegistryTree& other);  // deep copy
    RegistryTree& operator=(const RegistryTree& other);

    // Paths start with a root name. Null when the key (or the root) does not exist.
    RegistryKey* Find(std::string_view path) const;
    // Creates the key and any missing parents; null when the path is not valid.
    RegistryKey* Create(std::string_view path);
    // Removes the key with its values and every key below it; false when there is no such key.
    // A root cannot be removed.
    bool DeleteTree(std::string_view path);

    const RegistryKey& root(size_t index) const { return *m_roots[index]; }
    bool operator==(const RegistryTree& other) const;

    // Empty when the tree keeps to the limits above; otherwise the first fault, naming its key.
    // Keys built child by child (RegistryKey::CreateChild, SetValue) are checked only here.
    std::string FindLimitFault() const;

  private:
    RegistryKey* FindRoot(std::string_view name) const;

    std::unique_ptr<RegistryKey> m_roots[std::size(kRoots)];
};

}  // namespace qx
