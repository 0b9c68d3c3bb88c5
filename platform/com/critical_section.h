// CCritSec and CAutoLock: the base classes' lock and its scope guard. Recursive, as a Win32
// critical section is; a std::recursive_mutex underneath so ThreadSanitizer sees it as a lock.
#pragma once

#include <mutex>

class CCritSec {
  public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

    // For std::lock_guard / std::unique_lock and condition_variable_any.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

  private:
    std::recursive_mutex m_mutex;
};

// Holds the lock for the guard's scope.
class CAutoLock {
  public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

  private:
    CCritSec* m_pLock;
};
