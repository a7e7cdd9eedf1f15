/*
 * Holds what web requests have in common: feeding a download to a web stream, tying access to a
 * cross-domain policy and waiting for completion. A derived request calls FeedWebStream as bytes
 * arrive; the first chunk decides whether a stream is made, and later calls pass on only the new
 * bytes. CallWhenDone keeps a request alive with its own reference and checks it through the
 * callbacks given to SetWWWDelayedCalls, which must be set first.
 */
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/CrossDomainPolicy.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<int> g_LiveRequests{0};
WWWDelayedCalls g_DelayedCalls = {nullptr, nullptr};

struct WaitRecord
{
    WWW* request;
    WWWDoneFunction function;
    Object* object;
    void* userData;
    WWWCleanupFunction cleanup;
};

// Gives back the reference CallWhenDone took, which may destroy the request. It does not depend on
// the done function having run.
void WaitRecordCleanup(void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    record->request->Release();
    if (record->cleanup)
        record->cleanup(record->userData);
    delete record;
}

void WaitRecordCheck(Object* object, void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    if (!record->request->IsDone())
        return;
    // Called before the cancellation, since the record and its user data are gone after that.
    record->function(object, record->userData);
    // Cancelling runs WaitRecordCleanup, which frees the record.
    g_DelayedCalls.cancel(object, WaitRecordCheck, record);
}
}

WWW::WWW()
    : m_TolvuWebStream(nullptr)
    , m_WebStreamChecked(false)
    , m_WebStreamBytesFed(0)
    , m_Cached(false)
    , m_CacheVersion(0)
    , m_ThreadPriority(2)
{
    ++g_LiveRequests;
}

WWW::~WWW()
{
    --g_LiveRequests;
    // Pairs with the Retain in FeedWebStream.
    if (m_TolvuWebStream)
        m_TolvuWebStream->Release();
}

int WWW::GetLiveCount()
{
    return g_LiveRequests.load();
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

// A policy that is still pending counts as no access (0).
int WWW::GetSecurityPolicy()
{
    if (!m_CrossDomainPolicy)
        return 1;
    return m_CrossDomainPolicy->GetAnswer() == kCrossDomainAllowed ? 1 : 0;
}

void WWW::RequireCrossDomainPolicy()
{
    m_CrossDomainPolicy = RequestCrossDomainPolicy(GetUrl());
}

// A request without a policy, an empty URL or an unchanged origin leaves things as they are.
// Otherwise the new check replaces the old answer, so the request can become pending again.
void WWW::MoveCrossDomainPolicyTo(const std::string& finalUrl)
{
    if (m_CrossDomainPolicy && !finalUrl.empty() && CrossDomainOrigin(finalUrl) != CrossDomainOrigin(GetUrl()))
        m_CrossDomainPolicy = RequestCrossDomainPolicy(finalUrl);
}

bool WWW::IsCrossDomainPolicyPending() const
{
    return m_CrossDomainPolicy && m_CrossDomainPolicy->GetAnswer() == kCrossDomainPending;
}

TolvuWebStream* WWW::GetTolvuWebStream()
{
    return m_TolvuWebStream;
}

// The level is also stored, because a stream made later takes it over in FeedWebStream.
void WWW::SetThreadPriority(int level)
{
    m_ThreadPriority = level;
    if (m_TolvuWebStream)
        m_TolvuWebStream->SetThreadPriority(level);
}

void WWW::FeedWebStream(bool isLastData)
{
    if (!m_WebStreamChecked)
    {
        // The pointer and size are read and used under the lock, so that both describe the same
        // state of the buffer.
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const size_t size = GetPartialSize();
        // The header must lie in the first chunk, so no more than that is ever examined:
        // a long download is not parsed again from its start at every arrival.
        const size_t examined = std::min<size_t>(size, kWebChunkSize);
        TolvuWebHeader header;
        int result = size == 0 ? kTolvuWebHeaderNeedsMoreData : ParseTolvuWebHeader(header, data, data + examined);
        // A web file whose header does not fit the first chunk: its stream reports it.
        if (result == kTolvuWebHeaderNeedsMoreData && size >= size_t(kWebChunkSize))
            result = kTolvuWebHeaderComplete;
        UnlockPartialData();
        if (result == kTolvuWebHeaderComplete)
        {
            m_TolvuWebStream = new TolvuWebStream;
            m_TolvuWebStream->SetThreadPriority(m_ThreadPriority);
            m_TolvuWebStream->Retain();
            m_WebStreamChecked = true;
        }
        else if (result == kTolvuWebHeaderNotAWebFile)
            m_WebStreamChecked = true;
    }

    if (m_TolvuWebStream)
    {
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const size_t size = GetPartialSize();
        // With 600 bytes fed and 1000 received, 400 are passed on from offset 600. The last call
        // goes through even without new bytes, so the stream learns that its input has ended.
        if (size > m_WebStreamBytesFed || isLastData)
            m_TolvuWebStream->AppendData(data + m_WebStreamBytesFed, size - m_WebStreamBytesFed, isLastData);
        m_WebStreamBytesFed = size;
        UnlockPartialData();
    }
}

void WWW::EndWebStreamInput()
{
    if (m_TolvuWebStream)
        m_TolvuWebStream->AppendData(nullptr, 0, true);
}

void SetWWWDelayedCalls(const WWWDelayedCalls& calls)
{
    g_DelayedCalls = calls;
}

// Without the delayed calls the cleanup still runs, so the user data is not leaked, but the
// function is not called and the request is not retained.
void CallWhenDone(WWW* request, WWWDoneFunction function, Object* object, void* userData, WWWCleanupFunction cleanup)
{
    if (g_DelayedCalls.scheduleEveryFrame == nullptr || g_DelayedCalls.cancel == nullptr)
    {
        ErrorString("CallWhenDone needs the delayed call manager, which is not set up");
        if (cleanup)
            cleanup(userData);
        return;
    }
    WaitRecord* record = new WaitRecord{request, function, object, userData, cleanup};
    request->Retain();
    g_DelayedCalls.scheduleEveryFrame(object, WaitRecordCheck, record, WaitRecordCleanup);
}
