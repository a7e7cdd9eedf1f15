#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for tests, on 127.0.0.1 with a port the system picks. Each
// connection is served on its own thread: one request is read, recorded and handed to
// the handler, which writes the response; then the connection closes. Every wait is
// bounded, and the destructor stops everything. With TLS files it speaks HTTPS.

struct TestHTTPRequest
{
    std::string method;
    std::string target;   // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (any case), or "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class TestHTTPConnection
{
public:
    virtual ~TestHTTPConnection() {}
    virtual bool Send(const void* data, size_t length) = 0;
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }
    // Status line, the given headers, "Connection: close", then the body; with
    // contentLength false the length header is left out and the close ends the body.
    bool SendResponse(int status, const std::string& reason, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      bool contentLength = true);
};

// A one-shot signal between a test and a handler thread.
class TestGate
{
public:
    void Open();
    // True when opened within the time.
    bool Wait(double seconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Open = false;
};

struct TestTLSFiles
{
    std::string certificate;
    std::string key;
};

// Makes a self-signed certificate for 127.0.0.1 with the openssl program, in folder.
bool MakeSelfSignedCertificate(const std::string& folder, TestTLSFiles& files, std::string* error);

class TestHTTPServer
{
public:
    typedef std::function<void(const TestHTTPRequest&, TestHTTPConnection&)> Handler;

    explicit TestHTTPServer(Handler handler, const TestTLSFiles* tls = nullptr);
    ~TestHTTPServer();
    TestHTTPServer(const TestHTTPServer&) = delete;
    TestHTTPServer& operator=(const TestHTTPServer&) = delete;

    bool IsRunning() const { return m_ListenSocket >= 0; }
    int Port() const { return m_Port; }
    std::string URL(const std::string& target, const std::string& host = "127.0.0.1") const;
    std::vector<TestHTTPRequest> Requests();
    // Connections accepted (for TLS: handshakes attempted, successful or not).
    int Connections() const { return m_Connections.load(); }

private:
    void AcceptLoop();
    void Serve(int socket);

    Handler m_Handler;
    int m_ListenSocket = -1;
    int m_Port = 0;
    bool m_TLS = false;
    std::string m_Scheme;
    void* m_SSLContext = nullptr;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Connections{0};
    std::thread m_AcceptThread;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Workers;
    std::vector<TestHTTPRequest> m_Requests;
};
