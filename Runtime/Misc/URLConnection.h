#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// HTTP and HTTPS transfers over libcurl, in place of the platform's URL connections.
// Nothing runs on its own: PumpURLConnections, called on the main thread between
// frames, moves every transfer on and makes every delegate call, so delegates only
// ever run on the main thread.
//
// Server certificates are checked against the system's trust store; a rejected one
// fails the transfer. Credentials answer a server's challenge only: they are never sent
// before one, only to the host they were given for, and only once (a refusal ends the
// transfer with the server's answer as the error).

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() {}
    // The final response arrived; expectedLength is -1 when the server gave none.
    virtual void DidReceiveResponse(int64_t expectedLength) = 0;
    virtual void DidReceiveData(const uint8_t* data, size_t length) = 0;
    virtual void DidFinishLoading() = 0;
    virtual void DidFailWithError(const std::string& description) = 0;
    // The transfer was cancelled (URLConnection::Cancel); no other call follows.
    virtual void DidCancel() = 0;
};

struct URLRequest
{
    std::string url;
    // Sent as a POST when not empty; a GET otherwise.
    std::vector<uint8_t> body;
    // Sent in this order; only with a body.
    std::vector<std::pair<std::string, std::string>> headers;
    // Answer for a challenge of the URL's own host; empty user means none.
    std::string user;
    std::string password;
};

class URLConnection
{
public:
    // Starts the transfer; the first delegate call comes from a later pump. Null (with
    // the reason) when the request cannot be made at all.
    static URLConnection* Start(const URLRequest& request, URLConnectionDelegate* delegate, std::string* error);
    // Stops the transfer at the next pump; the delegate then receives DidCancel. Nothing
    // happens once the transfer has ended.
    void Cancel();
    bool IsActive() const;
    // The final response's status code (0 before it arrived), its status line after the
    // version ("404 Not Found") and its header lines, one "Name: value" a line.
    int GetStatusCode() const;
    const std::string& GetStatusText() const;
    const std::string& GetResponseHeaders() const;
    // The URL the final response came from, after redirects ("" before it arrived).
    const std::string& GetFinalURL() const;
    // Only after the transfer has ended (finished, failed or cancelled); the owner deletes.
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    struct State;   // the transfer's own record, private to the implementation

private:
    URLConnection() = default;
    friend struct URLConnectionAccess;
    State* m_State = nullptr;
};

// Moves every transfer on, waiting up to waitSeconds for network activity first (0:
// no wait). Returns the number of transfers still running.
int PumpURLConnections(double waitSeconds = 0.0);
int GetActiveURLConnectionCount();

// Headers a script may not set: those that would break the framing of the request
// (names or values holding control characters, the body length).
bool IsAllowedRequestHeader(const std::string& name, const std::string& value);
