/*
 * Runs one web request over a host connection and gathers the body in a single growing memory
 * block. The request owns a delegate and the delegate owns the connection; callbacks write the
 * delegate's fields, and the request's getters read them back. Each of the three closing callbacks
 * records its outcome, sets finished, closes the web stream's input and only then lets go of a
 * kept reference. That order matters, because a request dropped during a transfer stays alive
 * until the closing callback, which may delete it.
 */
#include "Runtime/Misc/iPhoneWWW.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>

namespace
{
const char* const kCancelledMessage = "WWW request was cancelled";
const char* const kTooLargeMessage = "The download is too large to be held in memory.";

bool IsSchemeName(const std::string& url, size_t length)
{
    if (length == 0 || !isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        // The cast matters: the ctype functions are undefined for negative values, which a plain
        // char can hold for non-ASCII bytes.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}
}

std::string RemoveURLUserInfo(const std::string& url, std::string* user, std::string* password)
{
    if (user)
        user->clear();
    if (password)
        password->clear();
    size_t authorityStart = 0;
    const size_t separator = url.find("://");
    if (separator != std::string::npos && IsSchemeName(url, separator))
        authorityStart = separator + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    // The host follows the last '@' of the authority; an '@' further on is not user
    // information.
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart || at >= authorityEnd)
        return url;

    const std::string userInfo = url.substr(authorityStart, at - authorityStart);
    // The first colon splits, so "bob:a:b" gives the password "a:b". Without a colon, the whole
    // text is the user name.
    const size_t colon = userInfo.find(':');
    if (user)
        *user = userInfo.substr(0, colon);
    if (password && colon != std::string::npos)
        *password = userInfo.substr(colon + 1);
    return url.substr(0, authorityStart) + url.substr(at + 1);
}

ConnectionDelegate::ConnectionDelegate()
    : finished(false)
    , uploadFinished(false)
    , aborted(false)
    , data(static_cast<uint8_t*>(calloc(2, 1)))
    , error(nullptr)
    , eta(std::numeric_limits<double>::infinity())
    , estimated_size(0)
    , alloc_size(2)
    , size(0)
    , startTime(GetTimeSinceStartup())
    , statusCode(0)
    , www(nullptr)
    , connection(nullptr)
{
}

ConnectionDelegate::~ConnectionDelegate()
{
    // Deletes the connection while the buffers and strings its callbacks use still exist. The data
    // comes from calloc or realloc and the error from strdup, hence free for both.
    delete connection;
    free(data);
    free(error);
    std::fill(user.begin(), user.end(), '\0');
    std::fill(passwd.begin(), passwd.end(), '\0');
}

void ConnectionDelegate::ParseUserAndPassword(const std::string& url)
{
    RemoveURLUserInfo(url, &user, &passwd);
}

void ConnectionDelegate::SetError(const char* text)
{
    // The first error wins. When a download is refused for its size, the cancel that follows
    // reports through DidCancel, whose message must not replace the real reason.
    if (error == nullptr)
        error = strdup(text);
}

void ConnectionDelegate::DidReceiveResponse(int64_t expectedLength)
{
    // An unknown length (-1) counts as none, so progress stays 0 rather than tiny.
    estimated_size = expectedLength > 0 ? uint64_t(expectedLength) : 0;
    uploadFinished = true;
    statusCode = connection->GetStatusCode();
    statusText = connection->GetStatusText();
    www->m_ResponseHeaders = connection->GetResponseHeaders();
    www->MoveCrossDomainPolicyTo(connection->GetFinalURL());
    // Refused now rather than after buffering up to the limit for nothing.
    if (expectedLength > int64_t(kMaxDownloadSize))
    {
        SetError(kTooLargeMessage);
        estimated_size = 0;
        connection->Cancel();
    }
}

void ConnectionDelegate::DidReceiveData(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || finished)
        return;
    // Since size never exceeds the limit, this subtraction cannot wrap, whereas size + length
    // could.
    if (length > kMaxDownloadSize - size)
    {
        SetError(kTooLargeMessage);
        connection->Cancel();
        return;
    }
    if (size + length > alloc_size)
    {
        // Geometric growth, capped where the size limit lies; neither sum can wrap, as
        // both terms stay below the limit.
        const size_t grown = std::min<size_t>(length + 2 * alloc_size, kMaxDownloadSize);
        // With 2 bytes allocated, a first chunk of 1000 grows the block to 1004, and a second to
        // 3008. The block may move, so a pointer from GetData or GetPartialData can go stale with
        // the next chunk. If realloc fails, the old block is still valid and stays owned by data.
        uint8_t* bigger = static_cast<uint8_t*>(realloc(data, grown));
        if (bigger == nullptr)
        {
            SetError(kTooLargeMessage);
            connection->Cancel();
            return;
        }
        data = bigger;
        alloc_size = grown;
    }
    memcpy(data + size, bytes, length);
    size += length;

    // Time counts from the delegate's construction, with a floor of 0.1 seconds so that an early
    // chunk does not divide by almost nothing. With 1 MB of 4 MB after 2 seconds, the rate is 0.5
    // MB/s and the estimate 6 seconds. An unknown total leaves nothing to subtract from and gives
    // 0.
    const double elapsed = std::max(GetTimeSinceStartup() - startTime, 0.1);
    const double rate = double(size) / elapsed;
    const double left = estimated_size > size ? double(estimated_size - size) : 0.0;
    eta = float(left) / float(rate);

    www->FeedWebStream(false);
    if (aborted)
        connection->Cancel();
}

// An error page arrives as a whole response; its status says it failed, and its body stays
// readable as data.
void ConnectionDelegate::DidFinishLoading()
{
    if (statusCode >= 400)
        SetError(statusText.empty() ? Format("%d", statusCode).c_str() : statusText.c_str());
    // Must be set before Ended: Release deletes the request only once finished is true, and
    // otherwise would keep it for a callback that has already come.
    finished = true;
    www->FeedWebStream(true);
    Ended();
}

void ConnectionDelegate::DidFailWithError(const std::string& description)
{
    SetError(description.c_str());
    finished = true;
    www->EndWebStreamInput();
    Ended();
}

void ConnectionDelegate::DidCancel()
{
    SetError(kCancelledMessage);
    finished = true;
    www->EndWebStreamInput();
    Ended();
}

// Last thing a delegate call does: the request may go away with it.
void ConnectionDelegate::Ended()
{
    if (www->m_KeptAlive)
        www->ReleaseKeptReference();
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers)
{
    return new iPhoneWWW(url, postData, postLength, headers);
}

// The count starts at 0, so the creator must call Retain before any Release. The stored URL has no
// user information; the credentials travel separately in the request.
iPhoneWWW::iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers)
    : m_Delegate(new ConnectionDelegate)
    , m_Counter(0)
    , m_KeptAlive(false)
{
    m_Delegate->www = this;
    const std::string given = url ? url : "";
    m_Url = RemoveURLUserInfo(given, &m_Delegate->user, &m_Delegate->passwd);

    URLRequest request;
    request.url = m_Url;
    request.user = m_Delegate->user;
    request.password = m_Delegate->passwd;
    // The caller's headers are considered only when there is a body; a request without post data
    // sends none of them.
    if (postData != nullptr && postLength > 0)
    {
        request.body.assign(postData, postData + postLength);
        for (const auto& header : headers)
        {
            if (IsAllowedRequestHeader(header.first, header.second))
                request.headers.emplace_back(header.first, header.second);
            else if (StrICmp(header.first, "Content-Length") == 0 || StrICmp(header.first, "Transfer-Encoding") == 0)
                WarningString(Format("The header '%s' is set by the request itself; the given value is not sent (%s).",
                                     header.first.c_str(), m_Url.c_str()));
            else
                ErrorString(Format("The header '%s' holds characters a header cannot hold; it is not sent (%s).",
                                   header.first.c_str(), m_Url.c_str()));
        }
    }

    std::string failure;
    m_Delegate->connection = URLConnection::Start(request, m_Delegate, &failure);
    std::fill(request.password.begin(), request.password.end(), '\0');
    if (m_Delegate->connection == nullptr)
    {
        // Ends the request through the same path as a later failure. No reference is kept yet, so
        // Ended releases nothing and the object survives its own constructor.
        m_Delegate->DidFailWithError(failure);
    }
}

iPhoneWWW::~iPhoneWWW()
{
    delete m_Delegate;
}

void iPhoneWWW::Retain()
{
    MutexAutoLock lock(m_Mutex);
    ++m_Counter;
}

void iPhoneWWW::Release()
{
    {
        // The lock's scope closes before the delete below, because the mutex is a member and must
        // not be destroyed while held.
        MutexAutoLock lock(m_Mutex);
        if (--m_Counter > 0)
            return;
        if (!m_Delegate->finished)
        {
            // The transfer still runs and will call back: stay alive until it has stopped.
            if (!m_KeptAlive)
            {
                // Restores one reference, now owned by the running transfer. The closing callback
                // drops it through ReleaseKeptReference, and that second Release reaches the
                // delete.
                m_Counter = 1;
                m_KeptAlive = true;
                m_Delegate->aborted = true;
                m_Delegate->connection->Cancel();
            }
            return;
        }
    }
    delete this;
}

int iPhoneWWW::GetRefCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Counter;
}

void iPhoneWWW::AbortAndKeepAlive()
{
    if (m_Delegate->finished || m_KeptAlive)
        return;
    // With one outside reference the count goes to 2 here; the owner's Release brings it to 1 and
    // the closing callback's to 0, in either order. The reference is taken before Cancel so that
    // it is already held whenever the callback arrives.
    Retain();
    m_KeptAlive = true;
    m_Delegate->aborted = true;
    m_Delegate->connection->Cancel();
}

void iPhoneWWW::ReleaseKeptReference()
{
    // Cleared first, since Release may delete the object and no member can be touched after it.
    m_KeptAlive = false;
    Release();
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Delegate->data;
}

const uint8_t* iPhoneWWW::GetPartialData()
{
    return m_Delegate->data;
}

size_t iPhoneWWW::GetSize()
{
    return m_Delegate->size;
}

size_t iPhoneWWW::GetPartialSize()
{
    return m_Delegate->size;
}

double iPhoneWWW::GetETA()
{
    // Infinity until the first chunk arrives, as the delegate starts with that value.
    return m_Delegate->finished ? 0.0 : m_Delegate->eta;
}

void iPhoneWWW::Cancel()
{
    AbortAndKeepAlive();
}

bool iPhoneWWW::IsDone()
{
    // A finished transfer is not yet done while the cross-domain policy is pending;
    // HasFinishedDownloading reports the transfer alone.
    return m_Delegate->finished && !IsCrossDomainPolicyPending();
}

float iPhoneWWW::GetProgress()
{
    // Without a known length, progress stays 0 even after the whole body has arrived.
    if (m_Delegate->estimated_size == 0)
        return 0.0f;
    const float fraction = float(double(m_Delegate->size) / double(m_Delegate->estimated_size));
    // 1 tells a script the whole body is there; a request that failed never says so.
    if (m_Delegate->error != nullptr)
        return std::min(fraction, std::nextafter(1.0f, 0.0f));
    return fraction;
}

float iPhoneWWW::GetUploadProgress()
{
    return m_Delegate->uploadFinished ? 1.0f : 0.0f;
}

const char* iPhoneWWW::GetError()
{
    // Null while there is no error. The text belongs to the delegate and, once set, stays
    // unchanged until the request is destroyed.
    return m_Delegate->error;
}

const char* iPhoneWWW::GetUrl()
{
    return m_Url.c_str();
}

bool iPhoneWWW::HasFinishedDownloading()
{
    return m_Delegate->finished;
}

void iPhoneWWW::BlockUntilDone()
{
    // Waits for the stream's decompression, not for the transfer; without a web stream it returns
    // at once.
    if (m_TolvuWebStream)
        m_TolvuWebStream->WaitForDecompression();
}
