#pragma once
#include "Runtime/Misc/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <string>

// A request for a URL and a version that would come from the download cache. Caching is
// not supported on this platform: the request is finished, with an error, from the
// moment it is made, and never starts a transfer. Its data is meant to be read only as
// an asset bundle.
class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version);

    void Retain() override;
    void Release() override;
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override { m_Done = true; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.0f; }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    bool HasFinishedDownloading() override;
    void BlockUntilDone() override {}
    int GetType() override { return kCachedRequest; }
    void SetThreadPriority(int level) override;

private:
    ~WWWCached() override;
    void LogDataAccess();

    std::string m_Url;
    int m_Counter;
    Mutex m_Mutex;
    bool m_LoadingFromCache;
    bool m_Done;
    WWW* m_Request;
    std::string m_ErrorText;
    bool m_BundleTaken;
};
