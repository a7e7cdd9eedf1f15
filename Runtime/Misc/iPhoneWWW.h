#pragma once
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <string>

class iPhoneWWW;

// Splits the user information off a URL. Only the authority (after "scheme://", or from
// the start when there is no scheme, up to the first '/', '?' or '#') can carry it, so
// an '@' in a path or query never changes the host. Returns the URL without it.
std::string RemoveURLUserInfo(const std::string& url, std::string* user, std::string* password);

// Receives the connection's calls for one platform request.
class ConnectionDelegate : public URLConnectionDelegate
{
public:
    // Downloads are held in memory, addressed by the scripting API with 32-bit sizes.
    static constexpr size_t kMaxDownloadSize = 0x7FFFFFFF;

    ConnectionDelegate();
    ~ConnectionDelegate() override;

    void DidReceiveResponse(int64_t expectedLength) override;
    void DidReceiveData(const uint8_t* bytes, size_t length) override;
    void DidFinishLoading() override;
    void DidFailWithError(const std::string& description) override;
    void DidCancel() override;
    // Takes the user name and password from the URL's user information.
    void ParseUserAndPassword(const std::string& url);

    bool finished;
    bool uploadFinished;
    bool aborted;
    uint8_t* data;
    char* error;
    std::string user;
    std::string passwd;
    double eta;
    uint64_t estimated_size;
    size_t alloc_size;
    size_t size;
    double startTime;
    int statusCode;          // of the final response; 0 before it
    std::string statusText;  // "404 Not Found"
    iPhoneWWW* www;
    URLConnection* connection;

private:
    void SetError(const char* text);
    void Ended();
};

// The platform request, over the host's URL connections.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers);

    void Retain() override;
    void Release() override;
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override;
    bool HasFinishedDownloading() override;
    void BlockUntilDone() override;
    int GetType() override { return kPlatformRequest; }

    int GetRefCount();

private:
    friend class ConnectionDelegate;
    ~iPhoneWWW() override;
    // Keeps the request alive until its connection has stopped, then lets it go.
    void AbortAndKeepAlive();
    void ReleaseKeptReference();

    ConnectionDelegate* m_Delegate;
    std::string m_Url;
    int m_Counter;
    bool m_KeptAlive;
    Mutex m_Mutex;
};
