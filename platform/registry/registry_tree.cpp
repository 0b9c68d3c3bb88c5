/*
 * Keeps the registry in memory as keys that own their subkeys and values in maps ordered by
 * case-folded name, under three fixed root keys. Path operations split a backslash path into
 * validated names, match the first name against the roots without regard to case, then descend
 * child by child. Copying, destroying, comparing and walking a key use explicit lists instead of
 * calls within calls. Keys built directly are checked only when FindLimitFault walks the tree
 * through ForEachKeyBelow.
 */
#include "platform/registry/registry_tree.h"

#include <algorithm>

namespace qx {

namespace {

// Only ASCII A to Z are folded; bytes of multibyte UTF-8 pass unchanged, so non-ASCII letters that
// differ in case stay distinct.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lengths are compared first, then each byte after folding, so "hkey_classes_root" matches
// "HKEY_CLASSES_ROOT".
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

// Counts code points by counting every byte that is not a continuation byte (10xxxxxx): "é" is C3
// A9 and counts as 1.
size_t Utf8Chars(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Why `name` cannot be a key name; null when it can.
const char* KeyNameFault(std::string_view name) {
    if (name.empty()) return "an empty key name";
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so UTF-8 names are allowed; only backslash, C0 controls
        // and DEL are refused.
        return c == '\\' || u < 0x20 || u == 0x7F;
    });
    if (badCharacter) return "a key name with a backslash or a control character";
    // The limit is in code points, so a name of 255 two-byte characters (510 bytes) still passes.
    if (Utf8Chars(name) > kMaxKeyNameChars) return "a key name longer than 255 characters";
    return nullptr;
}

}  // namespace

// Compares the folded bytes as unsigned, so bytes of 0x80 and above sort after all ASCII. Two
// names are equivalent exactly when SameName holds, so "CLSID" and "clsid" are one map entry.
bool RegistryNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

bool IsValidKeyName(std::string_view name) {
    return KeyNameFault(name) == nullptr;
}

bool IsValidValueName(std::string_view name) {
    return name.find('\0') == std::string_view::npos && Utf8Chars(name) <= kMaxValueNameChars;
}

bool IsValidValue(const RegistryValue& value) {
    // A Dword is always valid. A string must have no NUL and at most 1048575 bytes, because its
    // terminating NUL counts toward kMaxValueDataBytes.
    return value.type != RegistryValue::Type::String ||
           (value.text.find('\0') == std::string::npos &&
            value.text.size() + 1 <= kMaxValueDataBytes);
}

// Works from a list of (source, destination) pairs, so a deep tree costs heap rather than stack.
// Each child copy gets only its values here; its children are filled when its pair is popped.
// Sources are read in map order, so emplace_hint at end() places each copy without a search.
RegistryKey::RegistryKey(const RegistryKey& other) : m_values(other.m_values) {
    std::vector<std::pair<const RegistryKey*, RegistryKey*>> pending = {{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& [name, child] : from->m_children) {
            auto copy = std::make_unique<RegistryKey>();
            copy->m_values = child->m_values;
            pending.emplace_back(child.get(), copy.get());
            to->m_children.emplace_hint(to->m_children.end(), name, std::move(copy));
        }
    }
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other) {
    if (this != &other) {
        // The full copy is built before *this is touched, so a failed allocation leaves *this
        // unchanged; the old contents move into `copy` and are destroyed with it.
        RegistryKey copy(other);
        std::swap(m_children, copy.m_children);
        std::swap(m_values, copy.m_values);
    }
    return *this;
}

RegistryKey::~RegistryKey() {
    // The subtree is taken apart from a list of our own: every key is destroyed without children.
    std::vector<std::unique_ptr<RegistryKey>> doomed;
    const auto takeChildren = [&doomed](Children& children) {
        for (auto& entry : children) doomed.push_back(std::move(entry.second));
        children.clear();
    };
    takeChildren(m_children);
    while (!doomed.empty()) {
        std::unique_ptr<RegistryKey> key = std::move(doomed.back());
        doomed.pop_back();
        takeChildren(key->m_children);
    }
}

RegistryKey* RegistryKey::FindChild(std::string_view name) const {
    const auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second.get();
}

// Looks the name up before inserting, so an existing child keeps its first spelling:
// CreateChild("clsid") on a key holding "CLSID" returns that child and renames nothing.
RegistryKey& RegistryKey::CreateChild(std::string_view name) {
    auto it = m_children.find(name);
    if (it == m_children.end()) {
        it = m_children.emplace(std::string(name), std::make_unique<RegistryKey>()).first;
    }
    return *it->second;
}

bool RegistryKey::RemoveChild(std::string_view name) {
    const auto it = m_children.find(name);
    if (it == m_children.end()) return false;
    m_children.erase(it);
    return true;
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

void RegistryKey::SetValue(std::string_view name, RegistryValue value) {
    const auto it = m_values.find(name);
    // Replacing the value keeps the map key, so the value's name keeps its first spelling while
    // its data changes.
    if (it == m_values.end()) {
        m_values.emplace(std::string(name), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

bool RegistryKey::RemoveValue(std::string_view name) {
    const auto it = m_values.find(name);
    if (it == m_values.end()) return false;
    m_values.erase(it);
    return true;
}

bool RegistryKey::operator==(const RegistryKey& other) const {
    std::vector<std::pair<const RegistryKey*, const RegistryKey*>> pending = {{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->m_values.size() != b->m_values.size() ||
            a->m_children.size() != b->m_children.size()) {
            return false;
        }
        // Spelling counts too: a rewrite that only changes a name's case is a change.
        if (!std::equal(a->m_values.begin(), a->m_values.end(), b->m_values.begin(),
                        [](const auto& x, const auto& y) { return x == y; })) {
            return false;
        }
        // Both maps use the same ordering and have equal sizes, so children are paired by
        // position; the exact name check catches both different names and different spellings.
        auto otherChild = b->m_children.begin();
        for (const auto& [name, child] : a->m_children) {
            if (name != otherChild->first) return false;
            pending.emplace_back(child.get(), otherChild->second.get());
            ++otherChild;
        }
    }
    return true;
}

void ForEachKeyBelow(const RegistryKey& key, std::string path,
                     const std::function<bool(const std::string&, std::string_view,
                                              const RegistryKey&, size_t)>& visit) {
    // A frame holds a key, the iterator to its next unvisited child, and the path length ending at
    // that key, so the shared path can be cut back when the walk returns to it.
    struct Frame {
        const RegistryKey* key;
        RegistryKey::Children::const_iterator next;
        size_t pathLength;
    };
    std::vector<Frame> stack = {{&key, key.children().begin(), path.size()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.key->children().end()) {
            stack.pop_back();
            continue;
        }
        const auto& [name, child] = *top.next++;
        // One path buffer, cut back and extended: the walk costs the size of what it visits.
        path.resize(top.pathLength);
        path += '\\';
        path += name;
        // Depth is the stack size before the push. A key is visited before its children, and false
        // ends the whole walk, not just that branch.
        if (!visit(path, name, *child, stack.size())) return;
        stack.push_back({child.get(), child->children().begin(), path.size()});
    }
}

// The returned views point into `path`, which must outlive them. An empty path, or a leading,
// trailing or doubled backslash, yields an empty name and fails.
std::vector<std::string_view> SplitRegistryPath(std::string_view path, std::string* why) {
    std::vector<std::string_view> names;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (const char* fault = KeyNameFault(name); fault != nullptr) {
            if (why != nullptr) *why = fault;
            return {};
        }
        // The first name counts too, so at most 513 names pass, a first name and 512 below it; the
        // 514th fails here.
        if (names.size() > kMaxKeyDepth) {
            if (why != nullptr) *why = "a key nested deeper than 512 levels";
            return {};
        }
        names.push_back(name);
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

RegistryTree::RegistryTree() {
    for (auto& root : m_roots) root = std::make_unique<RegistryKey>();
}

RegistryTree::RegistryTree(const RegistryTree& other) {
    for (size_t i = 0; i < std::size(kRoots); ++i) {
        m_roots[i] = std::make_unique<RegistryKey>(*other.m_roots[i]);
    }
}

RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    // Assigns through each root's RegistryKey::operator=, so the root objects stay the same and
    // pointers to them remain valid.
    for (size_t i = 0; i < std::size(kRoots); ++i) *m_roots[i] = *other.m_roots[i];
    return *this;
}

RegistryKey* RegistryTree::FindRoot(std::string_view name) const {
    for (size_t i = 0; i < std::size(kRoots); ++i) {
        if (SameName(kRoots[i], name)) return m_roots[i].get();
    }
    return nullptr;
}

RegistryKey* RegistryTree::Find(std::string_view path) const {
    const auto names = SplitRegistryPath(path);
    if (names.empty()) return nullptr;
    RegistryKey* key = FindRoot(names[0]);
    for (size_t i = 1; key != nullptr && i < names.size(); ++i) key = key->FindChild(names[i]);
    return key;
}

RegistryKey* RegistryTree::Create(std::string_view path) {
    const auto names = SplitRegistryPath(path);
    // An unknown first name leaves key null and creates nothing; a path that names only a root
    // returns that root.
    if (names.empty()) return nullptr;
    RegistryKey* key = FindRoot(names[0]);
    for (size_t i = 1; key != nullptr && i < names.size(); ++i) key = &key->CreateChild(names[i]);
    return key;
}

bool RegistryTree::DeleteTree(std::string_view path) {
    const auto names = SplitRegistryPath(path);
    // Fewer than two names means either an invalid path or a root alone, and a root is never
    // removed.
    if (names.size() < 2) return false;
    RegistryKey* parent = FindRoot(names[0]);
    for (size_t i = 1; parent != nullptr && i + 1 < names.size(); ++i) {
        parent = parent->FindChild(names[i]);
    }
    return parent != nullptr && parent->RemoveChild(names.back());
}

bool RegistryTree::operator==(const RegistryTree& other) const {
    for (size_t i = 0; i < std::size(kRoots); ++i) {
        if (!(*m_roots[i] == *other.m_roots[i])) return false;
    }
    return true;
}

std::string RegistryTree::FindLimitFault() const {
    // ForEachKeyBelow never visits the key it starts from, so each root's values are checked
    // separately before its walk.
    const auto valuesFault = [](const RegistryKey& key) -> const char* {
        for (const auto& [name, value] : key.values()) {
            if (!IsValidValueName(name)) return "a value name longer than 16383 characters";
            if (!IsValidValue(value)) return "a value larger than 1048576 bytes";
        }
        return nullptr;
    };
    std::string fault;
    const auto check = [&](const std::string& path, std::string_view name, const RegistryKey& key,
                           size_t depth) {
        // ForEachKeyBelow counts a root's child as depth 1, which matches SplitRegistryPath's 512
        // names below the first.
        const char* why =
            depth > kMaxKeyDepth ? "a key nested deeper than 512 levels" : KeyNameFault(name);
        if (why == nullptr) why = valuesFault(key);
        // Only the first 300 bytes of the path go into the message, which keeps its length
        // bounded.
        if (why != nullptr) fault = std::string(why) + " at " + path.substr(0, 300);
        // Returning false stops the walk at the first fault, and the loop's fault.empty() test
        // skips the remaining roots.
        return why == nullptr;
    };
    for (size_t i = 0; i < std::size(kRoots) && fault.empty(); ++i) {
        if (const char* why = valuesFault(*m_roots[i]); why != nullptr) {
            return std::string(why) + " at " + std::string(kRoots[i]);
        }
        ForEachKeyBelow(*m_roots[i], std::string(kRoots[i]), check);
    }
    return fault;
}

}  // namespace qx
