// The GDI object table: every handle the GDI calls hand out names one entry here. Handles are
// numbers, not addresses, so a stale or foreign handle is refused instead of dereferenced. All GDI
// calls run under one process-wide lock; the objects are not shared between threads otherwise.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/win32/gdi_types.h"

namespace qxgdi {

enum class ObjectKind { DeviceContext, Bitmap, Brush, Font };

class GdiObject {
  public:
    explicit GdiObject(ObjectKind kind) : m_kind(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    ObjectKind Kind() const { return m_kind; }
    // Stock objects live for the whole process; deleting one succeeds and does nothing.
    bool stock = false;
    // How many device contexts hold this object selected; a selected object is not deleted.
    int selections = 0;

  private:
    const ObjectKind m_kind;
};

// The lock every GDI call holds (recursive: the text calls use the object calls).
std::recursive_mutex& GdiLock();

// Enters `object` into the table and returns its new handle; null for a null object.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
// The live object behind `handle`, or null when the handle names none.
GdiObject* Lookup(const void* handle);
// The live object behind `handle` if it is a T (T::kKind), else null.
template <class T>
T* LookupAs(const void* handle) {
    GdiObject* object = Lookup(handle);
    return object != nullptr && object->Kind() == T::kKind ? static_cast<T*>(object) : nullptr;
}
// Removes and destroys the object behind `handle`.
void RemoveObject(const void* handle);
// The handle of a live object (reverse lookup), or null.
HGDIOBJ HandleOf(const GdiObject* object);

}  // namespace qxgdi
