// The connection layer's record of the final response, and transfers started from inside a
// delegate call.
#include "Runtime/Misc/URLConnection.h"

#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Copies what the connection reports at the moment DidReceiveResponse runs, so the tests compare
// the values a delegate sees in that call. Finishing, failing and cancelling all set ended; only a
// failure also fills in the text.
struct Recorder : URLConnectionDelegate
{
    std::function<void()> onResponse;
    // Assigned only after URLConnection::Start has returned. DidReceiveResponse dereferences it,
    // so no response may be delivered from inside that call.
    URLConnection* connection = nullptr;
    bool ended = false;
    std::string body, failure;
    int status = -1;
    std::string statusText, headers, finalURL;

    void DidReceiveResponse(int64_t) override
    {
        status = connection->GetStatusCode();
        statusText = connection->GetStatusText();
        headers = connection->GetResponseHeaders();
        finalURL = connection->GetFinalURL();
        // The hook runs after the four values are copied, so a transfer it starts cannot disturb
        // what was recorded.
        if (onResponse)
            onResponse();
    }
    void DidReceiveData(const uint8_t* data, size_t length) override { body.append(reinterpret_cast<const char*>(data), length); }
    void DidFinishLoading() override { ended = true; }
    void DidFailWithError(const std::string& description) override
    {
        failure = description;
        ended = true;
    }
    void DidCancel() override { ended = true; }
};

// The caller owns the returned connection and puts it in a unique_ptr. A null result only records
// a test failure and is still returned.
URLConnection* Start(const std::string& url, Recorder& recorder)
{
    URLRequest request;
    request.url = url;
    std::string error;
    recorder.connection = URLConnection::Start(request, &recorder, &error);
    EXPECT_NE(nullptr, recorder.connection) << error;
    return recorder.connection;
}

bool PumpConnectionUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition comes before the deadline check, so one that already holds returns true
    // without a pump. The deadline keeps a stuck transfer from hanging the run.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpURLConnections(0.02);
    }
    return true;
}

class URLConnectionResponse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.reset(new TestHTTPServer([](const TestHTTPRequest& r, TestHTTPConnection& c) {
            if (r.target == "/moved")
                c.SendResponse(301, "Moved Permanently", "", {{"Location", "/gone"}});
            else if (r.target == "/gone")
                c.SendResponse(410, "Gone", "it went", {{"X-Reason", "retired"}});
            else
                c.SendResponse(200, "OK", "second");
        }));
        ASSERT_TRUE(server->IsRunning());
    }
    std::unique_ptr<TestHTTPServer> server;
};

// The redirect's own status and headers are not the response's.
TEST_F(URLConnectionResponse, TheFinalResponsesStatusHeadersAndURLAreKept)
{
    Recorder r;
    std::unique_ptr<URLConnection> connection(Start(server->URL("/moved"), r));
    // Nothing has been pumped yet, so there is no response and the status is still 0.
    EXPECT_EQ(0, connection->GetStatusCode());
    ASSERT_TRUE(PumpConnectionUntil([&] { return r.ended; }));
    EXPECT_EQ("", r.failure);
    EXPECT_EQ(410, r.status);
    EXPECT_EQ("410 Gone", r.statusText);
    // Each header is expected on its own line ending in a plain newline, without a carriage
    // return.
    EXPECT_NE(std::string::npos, r.headers.find("X-Reason: retired\n")) << r.headers;
    EXPECT_EQ(std::string::npos, r.headers.find("Location:")) << r.headers;
    EXPECT_EQ(server->URL("/gone"), r.finalURL);
    EXPECT_EQ("it went", r.body);
}

// A delegate told of a response may start another transfer at once; it runs to its end.
TEST_F(URLConnectionResponse, ATransferStartedFromADelegateCallRuns)
{
    Recorder first, second;
    std::unique_ptr<URLConnection> inner;
    // This runs inside the pump that delivers the outer response, so the second connection joins
    // while the first is still being served.
    first.onResponse = [&] { inner.reset(Start(server->URL("/second"), second)); };
    std::unique_ptr<URLConnection> outer(Start(server->URL("/gone"), first));
    ASSERT_TRUE(PumpConnectionUntil([&] { return first.ended && second.ended; }));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("", second.failure);
    EXPECT_EQ(200, second.status);
    EXPECT_EQ("second", second.body);
    // Both connection objects still exist here, so the count must fall when a transfer ends, not
    // when its object is deleted.
    EXPECT_EQ(0, GetActiveURLConnectionCount());
}
} // namespace
