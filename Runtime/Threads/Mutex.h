#pragma once
#include <pthread.h>

// Recursive mutex: the holder may lock again; every lock needs its unlock.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();
    // True only when another thread holds the mutex; the holder itself is told false.
    bool IsLocked();

    // BasicLockable, so std::lock_guard and std::scoped_lock work.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    pthread_mutex_t m_Mutex;
};


struct MutexAutoLock
{
    explicit MutexAutoLock(Mutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~MutexAutoLock() { m_Mutex.Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;
private:
    Mutex& m_Mutex;
};
