#include "platform/registry/registry_tree.h"

#include <algorithm>

namespace qx {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

}  // namespace

bool RegistryNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

bool IsValidKeyName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '\\' || u < 0x20 || u == 0x7F;
    });
}

RegistryKey::RegistryKey(const RegistryKey& other) : m_values(other.m_values) {
    for (const auto& [name, child] : other.m_children) {
        m_children.emplace(name, std::make_unique<RegistryKey>(*child));
    }
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other) {
    if (this != &other) {
        RegistryKey copy(other);
        m_children = std::move(copy.m_children);
        m_values = std::move(copy.m_values);
    }
    return *this;
}

RegistryKey* RegistryKey::FindChild(std::string_view name) const {
    const auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second.get();
}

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
    if (m_values.size() != other.m_values.size() || m_children.size() != other.m_children.size()) {
        return false;
    }
    // Spelling counts too: a rewrite that only changes a name's case is a change.
    if (!std::equal(m_values.begin(), m_values.end(), other.m_values.begin(),
                    [](const auto& a, const auto& b) { return a == b; })) {
        return false;
    }
    return std::equal(
        m_children.begin(), m_children.end(), other.m_children.begin(),
        [](const auto& a, const auto& b) { return a.first == b.first && *a.second == *b.second; });
}

std::vector<std::string_view> SplitRegistryPath(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!IsValidKeyName(name)) return {};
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
    if (names.empty()) return nullptr;
    RegistryKey* key = FindRoot(names[0]);
    for (size_t i = 1; key != nullptr && i < names.size(); ++i) key = &key->CreateChild(names[i]);
    return key;
}

bool RegistryTree::DeleteTree(std::string_view path) {
    const auto names = SplitRegistryPath(path);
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

}  // namespace qx
