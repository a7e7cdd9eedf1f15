#pragma once
#include "Runtime/Threads/Mutex.h"

class Object;

// A handle for work that finishes later (level and asset loads, unloading unused
// assets). The creator, the loading queue and a script may all hold it, so it is
// reference counted; the count is the only state shared between threads. One optional
// completion callback resumes whoever waits for it, on the main thread.
class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* object, void* userData);
    typedef void CleanupCallback(void* userData);

    // Holds one reference, the creator's.
    AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) {}

    void Retain();
    // Deletes the operation when this was the last reference.
    void Release();
    int GetRetainCount();

    // The object is kept as its instance ID, so one destroyed meanwhile is not called.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData, CleanupCallback* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Main thread, once the operation has finished: the callback when its object still
    // exists, then the clean-up in every case; neither runs twice.
    void InvokeCoroutine();
    // For an operation abandoned at quit: only the clean-up.
    void CleanupCoroutine();

protected:
    virtual ~AsyncOperation();

private:
    int m_RefCount;
    Mutex m_RefCountMutex;
    CoroutineCallback* m_CoroutineCallback;
    CleanupCallback* m_CleanupCoroutine;
    void* m_CoroutineData;
    int m_CoroutineObject;
};
