// Win32 critical sections and interlocked operations. A critical section is recursive, as on
// Windows, and is a std::recursive_mutex underneath so that ThreadSanitizer sees it as a lock.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include <mutex>
#include <new>

#include "platform/win32/types.h"

struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
    std::recursive_mutex& mutex() {
        return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
    }
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

inline void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    new (cs->storage) std::recursive_mutex;
}
inline void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    using Mutex = std::recursive_mutex;
    cs->mutex().~Mutex();
}
inline void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    cs->mutex().lock();
}
inline void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    cs->mutex().unlock();
}
inline BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return cs->mutex().try_lock() ? TRUE : FALSE;
}

// Interlocked operations on 32-bit counts; each returns the resulting value (or the previous one
// for the exchanges), with full ordering as on Windows.
inline LONG InterlockedIncrement(LONG volatile* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

#endif  // !QX_SYSTEM_DECLARATIONS
