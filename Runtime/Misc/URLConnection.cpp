/*
 * Runs HTTP and HTTPS downloads on one shared libcurl multi handle. Start turns a request into a
 * State with its own easy handle and puts it on the Manager's active list; nothing is sent until
 * PumpURLConnections drives the library. During that drive the header callback works out which
 * response counts and the write callback hands its bytes to the delegate. Ended transfers are
 * collected first and told afterwards by TransferEnded. The Manager is shared without a lock, so
 * calls belong on one thread.
 */
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Utilities/StringUtility.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// No data for this long ends a transfer, as the platform's default request timeout did.
const long kIdleTimeoutSeconds = 60;
const long kMaxRedirects = 10;
}

// What a transfer needs for as long as its easy handle lives. libcurl keeps plain pointers to the
// error buffer, the body and the header list, so these must not move or go away before the handle
// is cleaned up.
struct URLConnection::State
{
    URLConnection* owner = nullptr;
    URLConnectionDelegate* delegate = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<uint8_t> body;
    std::string user;
    std::string password;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool active = false;        // in the multi handle, transfer running
    // Set by Cancel and not cleared again; whatever result the transfer then ends with is told as
    // DidCancel.
    bool cancelled = false;
    bool responseDelivered = false;
    bool hasCredentials = false;
    // Set at the first challenge the credentials can answer, so that a second one counts as the
    // server's final word.
    bool challengeAnswered = false;

    // The response whose headers are being read or whose body is arriving.
    long statusCode = 0;
    std::string statusText;
    bool hasLocation = false;
    // -1 while unknown; passed to the delegate as the expected length.
    int64_t contentLength = -1;
    // Body bytes are dropped until this is set.
    bool finalResponse = false;
    std::string headerLines;

    // What the delegate's response was, kept once delivered.
    int deliveredStatus = 0;
    std::string deliveredStatusText;
    std::string deliveredHeaders;
    std::string deliveredURL;

    ~State()
    {
        // Credentials leave no copy behind in freed memory.
        std::fill(user.begin(), user.end(), '\0');
        std::fill(password.begin(), password.end(), '\0');
        if (easy)
        {
            curl_easy_setopt(easy, CURLOPT_USERNAME, "");
            curl_easy_setopt(easy, CURLOPT_PASSWORD, "");
            curl_easy_cleanup(easy);
        }
        // Freed after the easy handle, which refers to the list. A request without a body has no
        // list, and freeing null is allowed.
        curl_slist_free_all(headers);
    }
};

struct URLConnectionAccess
{
    static URLConnection::State* Get(URLConnection* c) { return c->m_State; }
    static URLConnection* Make() { return new URLConnection; }
};

namespace
{
typedef URLConnection::State State;

// The lists do not own their entries: a State belongs to its URLConnection, whose destructor takes
// it out of them.
struct Manager
{
    CURLM* multi = nullptr;
    std::vector<State*> active;
    // Ended transfers whose delegates are being told, during a pump.
    std::vector<std::pair<State*, CURLcode>> ending;
    // Blocks a nested pump, which would clear the ending list while the outer one is walking it.
    bool pumping = false;
    // Transfers started from a callback of the library, which may not be given new handles
    // then; they join right after.
    bool performing = false;
    std::vector<State*> deferred;

    ~Manager()
    {
        if (multi)
            curl_multi_cleanup(multi);
    }
};

// The first call initialises libcurl. If the multi handle cannot be made it stays null, which
// Start checks before anything else.
Manager& GetManager()
{
    static Manager manager;
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        manager.multi = curl_multi_init();
    });
    return manager;
}

// Does nothing the second time, so both TransferEnded and the destructor can call it. The State
// lives on, because its owner may still read the delivered response.
void RemoveFromMulti(State* state)
{
    if (!state->active)
        return;
    Manager& manager = GetManager();
    curl_multi_remove_handle(manager.multi, state->easy);
    manager.deferred.erase(std::remove(manager.deferred.begin(), manager.deferred.end(), state), manager.deferred.end());
    manager.active.erase(std::remove(manager.active.begin(), manager.active.end(), state), manager.active.end());
    state->active = false;
}

// Tells the delegate at most once, although the end of the headers, the first body bytes and the
// end of the transfer all lead here. The fields are copied before the call so that the delegate
// can already use the getters, and later header lines such as trailers do not change them.
void DeliverResponse(State* state)
{
    if (state->responseDelivered)
        return;
    state->responseDelivered = true;
    state->deliveredStatus = int(state->statusCode);
    state->deliveredStatusText = state->statusText;
    state->deliveredHeaders = state->headerLines;
    char* effective = nullptr;
    if (curl_easy_getinfo(state->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        state->deliveredURL = effective;
    state->delegate->DidReceiveResponse(state->contentLength);
}

bool IsAuthenticationChallenge(long code)
{
    return code == 401 || code == 407;
}

// Decides, once a response's headers are complete, whether it is the one whose body
// the delegate receives, or one that the transfer moves past (an interim answer, a
// redirect that is followed, a challenge that is answered).
void EndOfHeaders(State* state)
{
    const long code = state->statusCode;
    if (code >= 100 && code < 200)
        return;
    if (code >= 300 && code < 400 && state->hasLocation)
        return;
    // With credentials, 401 then 200 moves past the first and delivers the second. With 401 twice,
    // the second becomes final but is kept from the delegate, and TransferEnded reports it as the
    // error.
    if (IsAuthenticationChallenge(code) && state->hasCredentials && !state->challengeAnswered)
    {
        state->challengeAnswered = true;
        return;
    }
    state->finalResponse = true;
    if (!IsAuthenticationChallenge(code))
        DeliverResponse(state);
}

// The line has no terminating zero, so its length is checked before any character is compared.
bool StartsWithNoCase(const char* line, size_t length, const char* prefix)
{
    const size_t n = strlen(prefix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ToLower(line[i]) != ToLower(prefix[i]))
            return false;
    return true;
}

// Receives one header line per call, for interim, redirect and challenge responses too. Returning
// a count other than the one given aborts the transfer, which is how a cancel takes effect here.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    State* state = static_cast<State*>(user);
    const size_t length = size * count;
    if (state->cancelled)
        return 0;

    size_t end = length;
    while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n'))
        --end;
    // A blank line closes the header block. The delegate may cancel while it is told of the
    // response, so the flag is read again afterwards.
    if (end == 0)
    {
        EndOfHeaders(state);
        return state->cancelled ? 0 : length;
    }
    if (StartsWithNoCase(data, end, "HTTP/"))
    {
        // A new response begins: forget what the previous one said.
        std::string line(data, end);
        // "HTTP/1.1 404 Not Found" gives the text "404 Not Found" and the code 404, as strtol
        // stops at the first character that is not a digit.
        const size_t space = line.find(' ');
        state->statusText = space == std::string::npos ? line : line.substr(space + 1);
        state->statusCode = space == std::string::npos ? 0 : strtol(line.c_str() + space + 1, nullptr, 10);
        state->hasLocation = false;
        state->contentLength = -1;
        state->finalResponse = false;
        state->headerLines.clear();
        return length;
    }
    state->headerLines.append(data, end);
    state->headerLines += '\n';
    if (StartsWithNoCase(data, end, "location:"))
        state->hasLocation = true;
    else if (StartsWithNoCase(data, end, "content-length:"))
    {
        // Skips the 15 characters of "content-length:". strtoll passes over the space, so
        // "Content-Length: 1234" gives 1234; a value without digits or below zero leaves the
        // length as it was.
        std::string value(data + 15, end - 15);
        char* parsedEnd = nullptr;
        const long long v = strtoll(value.c_str(), &parsedEnd, 10);
        if (parsedEnd != value.c_str() && v >= 0)
            state->contentLength = v;
    }
    else if (StartsWithNoCase(data, end, "transfer-encoding:"))
        state->contentLength = -1;
    return length;
}

// Dropped bytes are still reported as taken, because a different count would abort the transfer.
size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    State* state = static_cast<State*>(user);
    const size_t length = size * count;
    if (state->cancelled)
        return CURL_WRITEFUNC_ERROR;
    // Bodies of responses the transfer moves past are not the download.
    if (!state->finalResponse || IsAuthenticationChallenge(state->statusCode))
        return length;
    DeliverResponse(state);
    // The delegate may have cancelled on hearing of the response; no data call follows then.
    if (state->cancelled)
        return CURL_WRITEFUNC_ERROR;
    state->delegate->DidReceiveData(reinterpret_cast<const uint8_t*>(data), length);
    return state->cancelled ? CURL_WRITEFUNC_ERROR : length;
}

// Makes the closing delegate call. The transfer leaves the lists first, so a Cancel from the
// delegate has no effect any more, and the connection can be deleted in that closing call because
// the State is not used after it.
void TransferEnded(State* state, CURLcode result)
{
    RemoveFromMulti(state);
    // Tested before the result: a callback that stops a cancelled transfer makes libcurl report a
    // write error, which is not a failure to tell.
    if (state->cancelled)
    {
        state->delegate->DidCancel();
        return;
    }
    if (result != CURLE_OK)
    {
        // The buffer has the more specific text when libcurl filled it; otherwise the general text
        // for the code is used.
        std::string description = state->errorBuffer[0] ? state->errorBuffer : curl_easy_strerror(result);
        state->delegate->DidFailWithError(description);
        return;
    }
    // To libcurl a 401 is a completed transfer, so the status is looked at here. Other error
    // codes, such as 404, finish normally and are left to the delegate to read.
    long code = 0;
    curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
    if (IsAuthenticationChallenge(code))
    {
        // A challenge left unanswered, or an answer refused: nothing more is tried.
        state->delegate->DidFailWithError(state->statusText.empty() ? Format("%ld", code) : state->statusText);
        return;
    }
    DeliverResponse(state);
    state->delegate->DidFinishLoading();
}
}

// "X-Test" is a valid name, "X Test" is not, since a space (32) lies outside the accepted range. A
// line break in a value would end the header and begin another one.
bool IsAllowedRequestHeader(const std::string& name, const std::string& value)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
    {
        const bool token = (c > 32 && c < 127) && !strchr("()<>@,;:\\\"/[]?={}", c);
        if (!token)
            return false;
    }
    for (unsigned char c : value)
    {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    // The body's framing is the transfer's own business.
    return StrICmp(name, "Content-Length") != 0 && StrICmp(name, "Transfer-Encoding") != 0;
}

// On success the caller owns the connection, and the delegate must outlive the transfer because
// only its pointer is kept. On failure the delegate gets no call.
URLConnection* URLConnection::Start(const URLRequest& request, URLConnectionDelegate* delegate, std::string* error)
{
    Manager& manager = GetManager();
    if (manager.multi == nullptr)
    {
        if (error)
            *error = "The network library could not be initialised.";
        return nullptr;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
    {
        if (error)
            *error = "The network library could not be initialised.";
        return nullptr;
    }

    URLConnection* connection = URLConnectionAccess::Make();
    State* state = new State;
    connection->m_State = state;
    state->owner = connection;
    state->delegate = delegate;
    state->easy = easy;

    // libcurl copies string options like this one, so the request need not outlive the call.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Leads the pump from a finished easy handle back to its State.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, state);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect to another scheme fails the transfer instead of being followed.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kIdleTimeoutSeconds);
    // Less than 1 byte per second for 60 seconds ends the transfer; a slow download that keeps
    // moving has no limit on its total time.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state);

    if (!request.user.empty())
    {
        state->user = request.user;
        state->password = request.password;
        state->hasCredentials = true;
        curl_easy_setopt(easy, CURLOPT_USERNAME, state->user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, state->password.c_str());
        // More than one method: the credentials wait for the server's challenge.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }

    if (!request.body.empty())
    {
        // CURLOPT_POSTFIELDS keeps the pointer without copying, so the body sent is the State's
        // own copy.
        state->body = request.body;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, state->body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(state->body.size()));
        // The body goes at once, without waiting for a go-ahead from the server.
        state->headers = curl_slist_append(state->headers, "Expect:");
        for (const auto& header : request.headers)
        {
            // An empty value is sent as an empty header, not taken as a removal.
            const std::string line =
                header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
            state->headers = curl_slist_append(state->headers, line.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state->headers);
    }

    if (manager.performing)
        manager.deferred.push_back(state);
    else if (curl_multi_add_handle(manager.multi, easy) != CURLM_OK)
    {
        if (error)
            *error = "The transfer could not be started.";
        // The transfer is not active yet, so the destructor only frees the State and leaves the
        // multi handle alone.
        delete connection;
        return nullptr;
    }
    // Also set for a deferred transfer, so it can be cancelled and is counted before the library
    // has it.
    state->active = true;
    manager.active.push_back(state);
    return connection;
}

// Also turns a download that has completed, but whose delegate has not been told yet, into a
// cancelled one.
void URLConnection::Cancel()
{
    if (m_State->active)
        m_State->cancelled = true;
}

bool URLConnection::IsActive() const
{
    return m_State->active;
}

int URLConnection::GetStatusCode() const
{
    return m_State->deliveredStatus;
}

const std::string& URLConnection::GetStatusText() const
{
    return m_State->deliveredStatusText;
}

const std::string& URLConnection::GetResponseHeaders() const
{
    return m_State->deliveredHeaders;
}

const std::string& URLConnection::GetFinalURL() const
{
    return m_State->deliveredURL;
}

URLConnection::~URLConnection()
{
    // A delegate may delete another ended connection while the pump is telling them; the blanked
    // entry makes the pump skip it rather than use freed memory.
    for (auto& entry : GetManager().ending)
    {
        if (entry.first == m_State)
            entry.first = nullptr;
    }
    RemoveFromMulti(m_State);
    delete m_State;
}

// Lets the library work, then gathers finished, deferred and cancelled transfers before it tells
// any delegate. The count is taken last, so it includes transfers the delegates have just started.
int PumpURLConnections(double waitSeconds)
{
    Manager& manager = GetManager();
    // A delegate that pumps from inside a delegate call gets nothing: the outer pump
    // is still telling the ended transfers.
    if (manager.active.empty() || manager.pumping)
        return int(manager.active.size());
    manager.pumping = true;
    // The wait is in milliseconds: 0.5 seconds becomes 500.
    if (waitSeconds > 0)
        curl_multi_poll(manager.multi, nullptr, 0, int(waitSeconds * 1000.0), nullptr);
    int running = 0;
    manager.performing = true;
    curl_multi_perform(manager.multi, &running);
    manager.performing = false;

    // Delegates may start, cancel or delete transfers while they are told, so collect first.
    std::vector<std::pair<State*, CURLcode>>& ended = manager.ending;
    ended.clear();
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(manager.multi, &queued))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        // State and result are copied out now, as the message does not survive the removal of its
        // handle.
        State* state = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&state));
        if (state)
            ended.emplace_back(state, message->data.result);
    }
    std::vector<State*> joining;
    joining.swap(manager.deferred);
    for (State* state : joining)
    {
        // A cancelled transfer is not added; the next loop finds it in the active list. One that
        // cannot be added is told as failed in this same pump.
        if (!state->cancelled && curl_multi_add_handle(manager.multi, state->easy) != CURLM_OK)
            ended.emplace_back(state, CURLE_FAILED_INIT);
    }
    for (State* state : manager.active)
    {
        // Catches cancelled transfers for which the library reported no end, such as one still
        // waiting for its server. Those already gathered are passed over so that they are not told
        // twice.
        if (state->cancelled && std::none_of(ended.begin(), ended.end(), [&](auto& e) { return e.first == state; }))
            ended.emplace_back(state, CURLE_ABORTED_BY_CALLBACK);
    }
    for (size_t i = 0; i < ended.size(); ++i)
    {
        if (ended[i].first)
            TransferEnded(ended[i].first, ended[i].second);
    }
    ended.clear();
    manager.pumping = false;
    return int(manager.active.size());
}

int GetActiveURLConnectionCount()
{
    return int(GetManager().active.size());
}
