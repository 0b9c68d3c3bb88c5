// CBaseObject: counts every live object built on the base classes (filters, pins, allocators,
// samples' owners, enumerators, class factories), so a module can tell whether it may be unloaded.
#pragma once

#include <atomic>

#include "platform/win32/tchar.h"
#include "platform/win32/types.h"

// A debug name for an object; the string is not copied and must outlive the object.
#define NAME(x) (x)

class CBaseObject {
  public:
    explicit CBaseObject(LPCTSTR pName);
    // A copy is one more live object.
    CBaseObject(const CBaseObject& other);
    CBaseObject& operator=(const CBaseObject&) = default;
    // Not virtual: CUnknown declares the virtual destructor, after its three unknown methods.
    ~CBaseObject();

    // Objects alive in this module right now (interlocked; any thread).
    static LONG ObjectsActive() { return s_cActiveObjects.load(); }

    LPCTSTR Name() const { return m_pName; }

  private:
    LPCTSTR m_pName;
    static std::atomic<LONG> s_cActiveObjects;
};
