/*
 * A cached request that is over as soon as it is constructed: it is marked done with an error
 * text, and its data getters log an error and return null or zero. The reference count starts at 0
 * and changes under the mutex.
 */
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

WWWCached::WWWCached(const char* url, int version)
    : m_Url(url ? url : "")
    , m_Counter(0)
    , m_LoadingFromCache(false)
    , m_Done(false)
    , m_Request(nullptr)
    , m_BundleTaken(false)
{
    // Set in the body because a base class's members cannot appear in this initialiser list.
    m_CacheVersion = version;
    m_ThreadPriority = 2;
    m_ErrorText = "Caching is not supported on this platform.";
    m_Done = true;
}

WWWCached::~WWWCached()
{
    if (m_Request)
        m_Request->Release();
}

void WWWCached::Retain()
{
    MutexAutoLock lock(m_Mutex);
    ++m_Counter;
}

void WWWCached::Release()
{
    {
        // The inner block unlocks the mutex before the deletion, as the mutex is a member and must
        // not be destroyed while held.
        MutexAutoLock lock(m_Mutex);
        if (--m_Counter >= 1)
            return;
    }
    delete this;
}

void WWWCached::LogDataAccess()
{
    ErrorString("WWWCached data can only be accessed using the assetBundle property!");
}

const uint8_t* WWWCached::GetData()
{
    LogDataAccess();
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    LogDataAccess();
    return nullptr;
}

size_t WWWCached::GetSize()
{
    LogDataAccess();
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    LogDataAccess();
    return 0;
}

const char* WWWCached::GetError()
{
    return m_ErrorText.empty() ? nullptr : m_ErrorText.c_str();
}

bool WWWCached::HasFinishedDownloading()
{
    // An error wins over m_Done: with the constructor's text in place the answer is false,
    // although the request is done.
    if (const char* error = GetError())
    {
        ErrorString(Format("You are trying to load data from a www stream which had the following error when "
                           "downloading.\n%s",
                           error));
        return false;
    }
    return m_Done;
}

void WWWCached::SetThreadPriority(int level)
{
    if (m_Request)
        m_Request->SetThreadPriority(level);
}
