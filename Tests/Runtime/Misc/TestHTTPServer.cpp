/*
 * Answers one HTTP request per connection on the loopback address, plain or over TLS, by passing
 * it to a handler the test supplies. The constructor does all the setup and starts the accept
 * thread; if a step fails it returns early with m_ListenSocket still -1, which IsRunning reports.
 * The accept thread starts one worker per client, and the worker reads the request, records a copy
 * and runs the handler. m_Mutex guards the lists of requests and workers, which several threads
 * touch. Shutdown depends on order: accept thread first, then workers, then the TLS context they
 * use.
 */
#include "TestHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Set on every accepted socket for both directions, so a silent client holds up a single receive
// or send, and with it the destructor's join, only this long.
const int kIOTimeoutSeconds = 10;
// Tested before each receive, so the gathered data can pass the limit by up to one 4096-byte
// buffer.
const size_t kMaxHeaderBytes = 65536;
const size_t kMaxBodyBytes = 16 << 20;

class PlainConnection : public TestHTTPConnection
{
public:
    explicit PlainConnection(int socket) : m_Socket(socket) {}
    bool Send(const void* data, size_t length) override
    {
        const char* p = static_cast<const char*>(data);
        while (length > 0)
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
            // the client has closed into an error return instead of a SIGPIPE that would end the
            // test program.
            const ssize_t n = ::send(m_Socket, p, length, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            p += n;
            length -= size_t(n);
        }
        return true;
    }
    // Not part of the interface handlers see; ReadRequest reaches it through its template
    // parameter.
    ssize_t Receive(void* buffer, size_t length) { return ::recv(m_Socket, buffer, length, 0); }

private:
    int m_Socket;
};

class TLSConnection : public TestHTTPConnection
{
public:
    // Borrows the SSL object; Serve creates and frees it.
    explicit TLSConnection(SSL* ssl) : m_SSL(ssl) {}
    bool Send(const void* data, size_t length) override
    {
        const char* p = static_cast<const char*>(data);
        // A zero length skips the loop, so an empty body succeeds without calling SSL_write.
        while (length > 0)
        {
            const int n = SSL_write(m_SSL, p, int(length));
            if (n <= 0)
                return false;
            p += n;
            length -= size_t(n);
        }
        return true;
    }
    ssize_t Receive(void* buffer, size_t length) { return SSL_read(m_SSL, buffer, int(length)); }

private:
    SSL* m_SSL;
};

template <class Connection>
bool ReadRequest(Connection& connection, TestHTTPRequest& request)
{
    std::string data;
    char buffer[4096];
    size_t headerEnd;
    // The whole text is searched again after each receive, because the blank line can be split
    // across two of them.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        if (data.size() > kMaxHeaderBytes)
            return false;
        const ssize_t n = connection.Receive(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        data.append(buffer, size_t(n));
    }
    const std::string head = data.substr(0, headerEnd);
    // What follows the blank line is the start of the body, which often arrives together with the
    // headers.
    std::string rest = data.substr(headerEnd + 4);

    // Without header lines this is npos: the request line is then the whole head and the header
    // loop does not run.
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    // If there is no first space, space1 + 1 wraps to 0 and this search is harmless; the check
    // below then refuses the request.
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = requestLine.substr(0, space1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from index 4.
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos)
    {
        const size_t start = lineEnd + 2;
        // On the last header line this becomes npos, which ends the loop after that line is
        // handled. It is updated before the colon check, so a skipped line still moves the loop
        // on.
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        request.headers.emplace_back(line.substr(0, colon), value);
    }

    // An absent header gives "", which strtoull turns into 0, so such a request has an empty body.
    const size_t length = size_t(strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
    if (length > kMaxBodyBytes)
        return false;
    while (rest.size() < length)
    {
        const ssize_t n = connection.Receive(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        rest.append(buffer, size_t(n));
    }
    // Bytes beyond the announced length are dropped, as a connection carries only one request.
    request.body = rest.substr(0, length);
    return true;
}
}

std::string TestHTTPRequest::Header(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    return "";
}

// Tells an absent header from one with an empty value, which Header answers alike.
bool TestHTTPRequest::HasHeader(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

bool TestHTTPConnection::SendResponse(int status, const std::string& reason, const std::string& body,
                                      const std::vector<std::pair<std::string, std::string>>& headers,
                                      bool contentLength)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& h : headers)
        head += h.first + ": " + h.second + "\r\n";
    if (contentLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return Send(head) && Send(body);
}

void TestGate::Open()
{
    {
        // The flag changes under the mutex, so a waiter cannot test it, miss the notification and
        // then sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
    }
    m_Condition.notify_all();
}

bool TestGate::Wait(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate lets a Wait that starts after Open return at once and ignores spurious
    // wake-ups. The gate never closes again.
    return m_Condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Open; });
}

bool MakeSelfSignedCertificate(const std::string& folder, TestTLSFiles& files, std::string* error)
{
    files.certificate = folder + "/cert.pem";
    files.key = folder + "/key.pem";
    // The address is also given as subjectAltName, where clients look when they check an IP
    // address. -nodes leaves the key without a passphrase, so the server can load it unattended.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                files.key + "' -out '" + files.certificate + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        if (error)
            *error = "openssl could not make a certificate";
        return false;
    }
    return true;
}

TestHTTPServer::TestHTTPServer(Handler handler, const TestTLSFiles* tls)
    : m_Handler(std::move(handler))
    , m_TLS(tls != nullptr)
    , m_Scheme(tls ? "https" : "http")
{
    if (tls)
    {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_file(context, tls->certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls->key.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            // Freed here because m_SSLContext, which the destructor frees, is set only once both
            // files have loaded.
            if (context)
                SSL_CTX_free(context);
            return;
        }
        m_SSLContext = context;
    }

    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return;
    const int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname below replaces this zero with the port actually bound, which URL needs.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(s);
        return;
    }
    // Set before the thread starts, since AcceptLoop reads it at once.
    m_ListenSocket = s;
    m_Port = ntohs(address.sin_port);
    m_AcceptThread = std::thread([this] { AcceptLoop(); });
}

TestHTTPServer::~TestHTTPServer()
{
    // Once the accept thread has been joined, no worker can be added and nothing polls the
    // listening socket, so it can be closed and the worker list is final.
    m_Stop = true;
    if (m_AcceptThread.joinable())
        m_AcceptThread.join();
    if (m_ListenSocket >= 0)
        ::close(m_ListenSocket);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The workers are moved out and joined without the lock, because a worker still reading
        // needs the mutex to record its request and would otherwise deadlock with the join.
        workers.swap(m_Workers);
    }
    for (std::thread& t : workers)
        t.join();
    if (m_SSLContext)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_SSLContext));
}

std::string TestHTTPServer::URL(const std::string& target, const std::string& host) const
{
    return m_Scheme + "://" + host + ":" + std::to_string(m_Port) + target;
}

std::vector<TestHTTPRequest> TestHTTPServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void TestHTTPServer::AcceptLoop()
{
    while (!m_Stop)
    {
        pollfd fd = {m_ListenSocket, POLLIN, 0};
        // The 50 ms limit is how soon the loop notices m_Stop when no client comes.
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_ListenSocket, nullptr, nullptr);
        if (client < 0)
            continue;
        timeval timeout = {kIOTimeoutSeconds, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        ++m_Connections;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Workers.emplace_back([this, client] { Serve(client); });
    }
}

void TestHTTPServer::Serve(int socket)
{
    TestHTTPRequest request;
    if (m_TLS)
    {
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_SSLContext));
        SSL_set_fd(ssl, socket);
        if (SSL_accept(ssl) == 1)
        {
            TLSConnection connection(ssl);
            if (ReadRequest(connection, request))
            {
                {
                    // Recorded before the handler runs, so a client that has its response finds
                    // its request in Requests(). The lock is released before the handler, which
                    // may block or call Requests() itself.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Requests.push_back(request);
                }
                m_Handler(request, connection);
            }
            SSL_shutdown(ssl);
        }
        // SSL_free leaves the descriptor given to SSL_set_fd open; the close at the end of the
        // function handles both kinds of connection.
        SSL_free(ssl);
    }
    else
    {
        PlainConnection connection(socket);
        if (ReadRequest(connection, request))
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            m_Handler(request, connection);
        }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}
