#include "platform/gdi/gdi_object.h"

#include <cstdint>
#include <unordered_map>

#include "platform/gdi/gdi_diagnostics.h"

namespace qxgdi {
namespace {

struct ObjectTable {
    std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    std::unordered_map<const GdiObject*, uintptr_t> handles;
    // Handles are multiples of 4 from 0x1000 upwards and are not reused while the counter lasts,
    // so a stale handle does not silently name a newer object.
    uintptr_t next = 0x1000;
};

// Destroyed when the module unloads, with every object still in it (stock objects included).
ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

std::recursive_mutex& GdiLock() {
    static std::recursive_mutex lock;
    return lock;
}

HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
    if (!object) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    ObjectTable& table = Table();
    const uintptr_t value = table.next;
    table.next += 4;
    table.handles[object.get()] = value;
    table.objects[value] = std::move(object);
    return reinterpret_cast<HGDIOBJ>(value);
}

GdiObject* Lookup(const void* handle) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    ObjectTable& table = Table();
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second.get();
}

void RemoveObject(const void* handle) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    ObjectTable& table = Table();
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.objects.end()) return;
    table.handles.erase(found->second.get());
    table.objects.erase(found);
}

HGDIOBJ HandleOf(const GdiObject* object) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    ObjectTable& table = Table();
    auto found = table.handles.find(object);
    return found == table.handles.end() ? nullptr : reinterpret_cast<HGDIOBJ>(found->second);
}

}  // namespace qxgdi

size_t GdiLiveObjectCount() {
    std::lock_guard<std::recursive_mutex> guard(qxgdi::GdiLock());
    size_t count = 0;
    for (const auto& entry : qxgdi::Table().objects) {
        if (!entry.second->stock) ++count;
    }
    return count;
}
