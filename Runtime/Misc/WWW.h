#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CrossDomainPolicyCheck;
class Object;
class TolvuWebStream;

// A web request: downloads one URL without blocking the frame and exposes its bytes,
// progress, error and, when the download is a web file, a web stream that decodes it
// while it arrives. Reference counted; a new request has a count of 0 and its creator
// retains it.
class WWW
{
public:
    typedef std::map<std::string, std::string> WWWHeaders;

    enum Type
    {
        kPlatformRequest = 1,
        kCachedRequest = 2
    };

    // The platform request. postData may be null; postLength is -1 without a body.
    static WWW* Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers);

    virtual ~WWW();

    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    // Estimated seconds to completion.
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    virtual const char* GetError() = 0;
    // The URL without user information.
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    // Callers test this before using the data or the web stream.
    virtual bool HasFinishedDownloading() = 0;
    virtual void BlockUntilDone() = 0;
    // 1: access allowed. A request without a policy check (one the engine made for itself)
    // is always allowed; one made for a script answers what its origin's policy grants.
    virtual int GetSecurityPolicy();
    // Makes scripts' access to the data depend on the origin's cross-domain policy; the
    // request is not done before that policy has answered.
    void RequireCrossDomainPolicy();
    bool IsCrossDomainPolicyPending() const;
    // A redirect to another origin: that origin's policy decides instead.
    void MoveCrossDomainPolicyTo(const std::string& finalUrl);
    virtual int GetType() = 0;
    virtual TolvuWebStream* GetTolvuWebStream();
    // 0 low, 1 below normal, 2 normal, 4 high; passed on to the web stream's thread.
    virtual void SetThreadPriority(int level);
    int GetThreadPriority() const { return m_ThreadPriority; }

    // Requests alive in the process (kept-alive ones included).
    static int GetLiveCount();

    bool IsCached() const { return m_Cached; }
    int GetCacheVersion() const { return m_CacheVersion; }
    bool IsWebStreamChecked() const { return m_WebStreamChecked; }

protected:
    WWW();
    // Hands the data received so far to the web stream, making one when the first bytes
    // turn out to be a web file. Called whenever data arrived and when the transfer ended.
    void FeedWebStream(bool isLastData);
    // Ends the web stream's input without more data (the transfer failed or stopped).
    void EndWebStreamInput();

    TolvuWebStream* m_TolvuWebStream;
    bool m_WebStreamChecked;
    size_t m_WebStreamBytesFed;
    bool m_Cached;
    int m_CacheVersion;
    int m_ThreadPriority;
    std::string m_ResponseHeaders;
    std::shared_ptr<CrossDomainPolicyCheck> m_CrossDomainPolicy;
};

// Calls function (object, userData) once the request is done, checking once per frame
// from the next frame on; then the request is released and cleanup (userData) runs.
// Used by coroutines that wait for a request.
typedef void (*WWWDoneFunction)(Object* object, void* userData);
typedef void (*WWWCleanupFunction)(void* userData);
void CallWhenDone(WWW* request, WWWDoneFunction function, Object* object, void* userData,
                  WWWCleanupFunction cleanup);

// What CallWhenDone needs of the delayed call manager: a call on an object (null for
// none) repeated every frame from the next one on, and the cancellation of the calls of
// that object and callback with that user data, which runs their clean-up.
struct WWWDelayedCalls
{
    typedef void (*Callback)(Object* object, void* userData);
    typedef void (*Cleanup)(void* userData);
    void (*scheduleEveryFrame)(Object* object, Callback callback, void* userData, Cleanup cleanup);
    void (*cancel)(Object* object, Callback callback, void* userData);
};
void SetWWWDelayedCalls(const WWWDelayedCalls& calls);
