/*
 * Implements the reference count and the one-shot completion callback of an asynchronous
 * operation. The count starts at one for the creator and has its own mutex; the callback fields
 * are not locked. A callback that has been set is consumed by InvokeCoroutine or CleanupCoroutine,
 * whichever comes first.
 */
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/BaseClasses/BaseObject.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(0), m_CoroutineCallback(nullptr), m_CleanupCoroutine(nullptr), m_CoroutineData(nullptr), m_CoroutineObject(0)
{
    Retain();
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    MutexAutoLock lock(m_RefCountMutex);
    ++m_RefCount;
}

void AsyncOperation::Release()
{
    bool last;
    {
        MutexAutoLock lock(m_RefCountMutex);
        // The comparison is made under the lock, so exactly one thread sees the count reach zero
        // and deletes the operation.
        last = --m_RefCount == 0;
    }
    // The lock is gone before the mutex it lives in is destroyed.
    if (last)
        delete this;
}

int AsyncOperation::GetRetainCount()
{
    MutexAutoLock lock(m_RefCountMutex);
    return m_RefCount;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData, CleanupCallback* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineObject = object != nullptr ? object->GetInstanceID() : 0;
    m_CoroutineData = userData;
    m_CleanupCoroutine = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared first: the callback may set a new one or reach this operation again.
    CoroutineCallback* callback = m_CoroutineCallback;
    CleanupCallback* cleanup = m_CleanupCoroutine;
    void* userData = m_CoroutineData;
    // The ID is resolved only now, so an object destroyed since the callback was set gives null
    // and just the clean-up runs.
    Object* object = PPtr<Object>::FromInstanceID(m_CoroutineObject);
    m_CoroutineCallback = nullptr;
    m_CleanupCoroutine = nullptr;
    m_CoroutineData = nullptr;
    m_CoroutineObject = 0;
    if (object != nullptr)
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    // A null callback means that nothing is pending or that InvokeCoroutine has already taken it.
    if (m_CoroutineCallback == nullptr)
        return;
    CleanupCallback* cleanup = m_CleanupCoroutine;
    void* userData = m_CoroutineData;
    m_CoroutineCallback = nullptr;
    m_CleanupCoroutine = nullptr;
    m_CoroutineData = nullptr;
    m_CoroutineObject = 0;
    if (cleanup != nullptr)
        cleanup(userData);
}
