/*
 * Runs WWW downloads against a small HTTP server in the test process and checks progress, body,
 * error text, sent headers and reference counts. Routes scripts the server's answers, Request
 * keeps one reference to the download, and PumpWWWUntil drives the connections until a condition
 * holds. Two gates in Routes stop a response halfway, so a running transfer can be examined; they
 * have to be opened before the server goes away. The last tests need no server: they feed bytes to
 * a MemoryRequest by hand, or run CallWhenDone through a recorded call slot.
 */
#include "Common/LogCapture.h"
#include "Common/WebFileTestData.h"
#include "MemoryRequest.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Misc/iPhoneWWW.h"
#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
// Pumps the connections, as the player does between frames, until the condition holds
// or the time is up.
bool PumpWWWUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested first, so one that already holds succeeds without a pump, even when
    // no time is allowed.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpURLConnections(0.02);
    }
    return true;
}

// Turns three bytes into four characters of six bits each, as Basic authentication needs. "Man" is
// 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
std::string Base64(const std::string& in)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3)
    {
        // The casts to uint8_t keep bytes above 127 from being sign-extended over their
        // neighbours.
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += table[(v >> k) & 63];
    }
    // One byte is left over: its 8 bits are filled up with zeros to 12, giving two characters and
    // two pads. "M" becomes "TQ==".
    if (i + 1 == in.size())
    {
        const uint32_t v = uint8_t(in[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == in.size())
    {
        // Two bytes are left over: 16 bits filled up to 18 give three characters and one pad. "Ma"
        // becomes "TWE=".
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A request held by the test, released at the end of the scope.
struct Request
{
    WWW* www;
    // An empty post is passed as a null pointer with length -1, which means no post at all, so
    // this helper cannot ask for a post of zero bytes.
    explicit Request(const std::string& url, const std::string& post = "", const WWW::WWWHeaders& headers = {})
        : www(WWW::Create(url.c_str(), post.empty() ? nullptr : post.data(), post.empty() ? -1 : int(post.size()),
                          headers))
    {
        www->Retain();
    }
    ~Request() { www->Release(); }
    WWW* operator->() { return www; }
    // Built from pointer and size, so zero bytes in the body are kept and no terminator is needed.
    std::string Text() { return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()); }
    // GetError returns null while there is no error; mapping that to an empty string lets the
    // tests compare text directly.
    std::string Error() { return www->GetError() ? www->GetError() : ""; }
    bool Finish(double seconds = 20.0) { return PumpWWWUntil([this] { return www->IsDone(); }, seconds); }
};

const std::string kBody = "The quick brown fox jumps over the lazy dog. 0123456789";

// The routes of the test server.
struct Routes
{
    // Holds /drip between its first 250 bytes and the remaining 750, so a test can look at the
    // download when exactly a quarter has arrived.
    TestGate drip;
    TestGate hang;
    std::string webFile;
    std::string realm = "Basic realm=\"tolvu\"";
    std::string user = "player";
    // The colon is deliberate: user and password have to be split at the first colon of the user
    // info, and a split at the last one would fail the login.
    std::string password = "s3cret:pw";

    void operator()(const TestHTTPRequest& r, TestHTTPConnection& c)
    {
        const std::string& t = r.target;
        if (t == "/length")
            c.SendResponse(200, "OK", kBody);
        else if (t == "/nolength")
            c.SendResponse(200, "OK", kBody, {}, false);
        else if (t == "/drip")
        {
            // Sent raw instead of through SendResponse, so that the header, the first part and the
            // rest can leave at different times. The announced 1000 is the sum of the 250 and 750
            // bytes below.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
            c.Send(std::string(250, 'a'));
            // The wait is limited, so a test that fails before opening the gate does not block the
            // server for good.
            drip.Wait(20.0);
            c.Send(std::string(750, 'b'));
        }
        else if (t == "/cut")
        {
            // Promises 1000 bytes but sends 400 and ends, so the client sees the connection close
            // in the middle of the body.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
            c.Send(std::string(400, 'c'));
        }
        else if (t == "/huge")
        {
            // Announces one byte more than a download may hold (2^31 - 1), then sends some.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\n");
            c.Send(std::string(4096, 'x'));
        }
        else if (t == "/largest")
        {
            // Exactly 2^31 - 1, the largest length that is accepted. Only 400 bytes follow, so the
            // download still ends in an error, but a different one.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\nConnection: close\r\n\r\n");
            c.Send(std::string(400, 'l'));
        }
        else if (t == "/hang")
        {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
            c.Send(std::string(10, 'h'));
            hang.Wait(20.0);
        }
        else if (t == "/echo" || t.rfind("/echo?", 0) == 0)
            c.SendResponse(200, "OK", r.method + " " + r.body);
        else if (t == "/protected")
        {
            // The expected header is computed from the same fields the tests put in their URLs, so
            // changing user or password here keeps both sides in step.
            if (r.Header("Authorization") == "Basic " + Base64(user + ":" + password))
                c.SendResponse(200, "OK", "welcome");
            else
                c.SendResponse(401, "Unauthorized", "go away", {{"WWW-Authenticate", realm}});
        }
        else if (t == "/to-localhost")
            c.SendResponse(302, "Found", "", {{"Location", "http://localhost:" + Port(r) + "/protected"}});
        else if (t == "/redirect")
            c.SendResponse(302, "Found", "moved", {{"Location", "/target"}});
        else if (t == "/target")
            c.SendResponse(200, "OK", "arrived");
        else if (t == "/to-file")
            c.SendResponse(302, "Found", "", {{"Location", "file:///etc/hostname"}});
        else if (t == "/web")
        {
            // The length is taken from webFile as it is now, so a test must fill webFile before it
            // starts the request.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(webFile.size()) +
                   "\r\nConnection: close\r\n\r\n");
            // In pieces, so the stream is fed while the download runs.
            for (size_t at = 0; at < webFile.size(); at += 10000)
                c.Send(webFile.data() + at, std::min<size_t>(10000, webFile.size() - at));
        }
        else
            c.SendResponse(404, "Not Found", "no such page");
    }

    static std::string Port(const TestHTTPRequest& r)
    {
        const std::string host = r.Header("Host");
        return host.substr(host.find(':') + 1);
    }
};

class WWWTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server gets a reference, not a copy, so a test can fill webFile or open a gate on
        // the very object the handler uses.
        server.reset(new TestHTTPServer(std::ref(routes)));
        ASSERT_TRUE(server->IsRunning());
        // Counts are compared with this starting value, so requests that were alive before the
        // test do not matter.
        liveBefore = WWW::GetLiveCount();
    }
    void TearDown() override
    {
        // The gates open first: a handler still waiting on one would otherwise hold up the end of
        // its transfer, and the server's shutdown, until its wait runs out.
        routes.drip.Open();
        routes.hang.Open();
        // Nothing the test made outlives it.
        EXPECT_TRUE(PumpWWWUntil([] { return GetActiveURLConnectionCount() == 0; }));
        // The test's own Request objects are gone by now, so a higher count means something else
        // still holds a reference. It is checked after the pump because a running transfer keeps
        // its request alive.
        EXPECT_EQ(WWW::GetLiveCount(), liveBefore);
        server.reset();
    }

    // Declared before the server, so it is destroyed after it; the server's handler refers to it.
    Routes routes;
    std::unique_ptr<TestHTTPServer> server;
    int liveBefore = 0;
};
}

TEST_F(WWWTest, GetWithAndWithoutContentLength)
{
    struct Case
    {
        const char* target;
        float progress;
    };
    // Without a length the progress cannot be known and stays 0.
    for (const Case& c : {Case{"/length", 1.0f}, Case{"/nolength", 0.0f}})
    {
        SCOPED_TRACE(c.target);
        Request r(server->URL(c.target));
        // No pump has run since the request was created, so it cannot be done and nothing has been
        // uploaded.
        EXPECT_FALSE(r->IsDone());
        EXPECT_EQ(r->GetUploadProgress(), 0.0f);
        ASSERT_TRUE(r.Finish());
        EXPECT_EQ(r.Error(), "");
        EXPECT_EQ(r.Text(), kBody);
        EXPECT_TRUE(r->HasFinishedDownloading());
        EXPECT_EQ(r->GetProgress(), c.progress);
        EXPECT_EQ(r->GetUploadProgress(), 1.0f);
        EXPECT_EQ(r->GetETA(), 0.0);
        EXPECT_EQ(r->GetTolvuWebStream(), nullptr);
        EXPECT_EQ(r->GetType(), 1);
        EXPECT_EQ(r->GetUrl(), server->URL(c.target));
    }
}

TEST_F(WWWTest, SlowDripShowsProgress)
{
    Request r(server->URL("/drip"));
    // The size stops at exactly 250 because the gate holds back the rest, so the equality cannot
    // be missed by a pump that reads more.
    ASSERT_TRUE(PumpWWWUntil([&] { return r->GetSize() == 250; }));
    EXPECT_FALSE(r->IsDone());
    // 250 of the announced 1000 bytes.
    EXPECT_FLOAT_EQ(r->GetProgress(), 0.25f);
    EXPECT_EQ(r->GetUploadProgress(), 1.0f);
    EXPECT_GT(r->GetETA(), 0.0);
    routes.drip.Open();
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.Text(), std::string(250, 'a') + std::string(750, 'b'));
    EXPECT_FLOAT_EQ(r->GetProgress(), 1.0f);
}

TEST_F(WWWTest, BodyCutOffKeepsWhatArrived)
{
    Request r(server->URL("/cut"));
    ASSERT_TRUE(r.Finish());
    // The exact wording is not checked, only that there is an error: a short body must not pass
    // for a complete one, even though its bytes stay readable.
    EXPECT_NE(r.Error(), "");
    EXPECT_EQ(r.Text(), std::string(400, 'c'));
    EXPECT_TRUE(r->IsDone());
}

// A body announced larger than a download may hold is refused when its header arrives,
// before any of it is kept; the largest allowed length is accepted (and then cut here).
TEST_F(WWWTest, ABodyAnnouncedOverTheLimitIsRefusedAtItsHeader)
{
    Request huge(server->URL("/huge"));
    ASSERT_TRUE(huge.Finish());
    EXPECT_EQ(huge.Error(), "The download is too large to be held in memory.");
    EXPECT_EQ(huge->GetSize(), 0u);
    EXPECT_EQ(huge->GetProgress(), 0.0f);

    Request largest(server->URL("/largest"));
    ASSERT_TRUE(largest.Finish());
    // It fails too, since only 400 bytes come, but not for its size. That places the limit between
    // the two announced lengths.
    EXPECT_NE(largest.Error(), "The download is too large to be held in memory.");
    EXPECT_EQ(largest.Text(), std::string(400, 'l'));
}

// Progress 1 means the whole body arrived: a failed request reports what it received.
TEST_F(WWWTest, AFailedRequestDoesNotReportProgressOne)
{
    Request cut(server->URL("/cut"));
    ASSERT_TRUE(cut.Finish());
    EXPECT_NE(cut.Error(), "");
    // 400 of the 1000 announced bytes; being done does not raise it to 1.
    EXPECT_FLOAT_EQ(cut->GetProgress(), 0.4f);
}

TEST_F(WWWTest, PostSendsFormDataAndHeaders)
{
    LogCapture log;
    const std::string form = "name=tolvu&score=10";
    // Five headers cover the cases: two ordinary ones and an empty one are sent, while the
    // script's length and the value with a line break are dropped, each with one log message
    // naming the header.
    Request r(server->URL("/echo"), form,
              {{"Content-Type", "application/x-www-form-urlencoded"},
               {"X-Game", "tolvu"},
               {"X-Empty", ""},
               {"Content-Length", "3"},
               {"X-Injected", "a\r\nX-Evil: 1"}});
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.Text(), "POST " + form);

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TestHTTPRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, form);
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.Header("X-Game"), "tolvu");
    EXPECT_TRUE(sent.HasHeader("X-Empty"));
    // The script's length would have cut the body: the real one is sent.
    EXPECT_EQ(sent.Header("Content-Length"), std::to_string(form.size()));
    // A line break in a value would end the header and begin another one, so the whole header is
    // left out. Neither its own name nor the one hidden in its value may reach the server.
    EXPECT_FALSE(sent.HasHeader("X-Injected"));
    EXPECT_FALSE(sent.HasHeader("X-Evil"));
    EXPECT_FALSE(sent.HasHeader("Expect"));
    EXPECT_EQ(log.CountContaining("'Content-Length'"), 1u);
    EXPECT_EQ(log.CountContaining("'X-Injected'"), 1u);
}

TEST_F(WWWTest, EmptyPostIsSentAsGetWithoutTheHeaders)
{
    Request r(server->URL("/echo"), "", {{"X-Game", "tolvu"}});
    ASSERT_TRUE(r.Finish());
    // The echo is the method, a space and the body, so the trailing space shows that the body was
    // empty.
    EXPECT_EQ(r.Text(), "GET ");
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].HasHeader("X-Game"));
}

TEST_F(WWWTest, ChallengeIsAnsweredWithTheURLsUserAndPassword)
{
    LogCapture log(true);
    const std::string url = "http://" + routes.user + ":" + routes.password + "@127.0.0.1:" +
                            std::to_string(server->Port()) + "/protected";
    Request r(url);
    // The user info is already removed from the reported URL before anything is pumped.
    EXPECT_EQ(r->GetUrl(), server->URL("/protected"));
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.Text(), "welcome");

    // Nothing is sent before the server asks.
    const auto requests = server->Requests();
    // The first request is answered with 401, and the second repeats it with the credentials.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[0].target, "/protected");
    EXPECT_EQ(requests[1].Header("Authorization"), "Basic " + Base64(routes.user + ":" + routes.password));
    // The password must not show up in the console output either.
    EXPECT_EQ(log.Console().find(routes.password), std::string::npos);
}

TEST_F(WWWTest, RefusedCredentialsAreNotOfferedAgain)
{
    LogCapture log(true);
    const std::string url = "http://" + routes.user + ":wrong@127.0.0.1:" + std::to_string(server->Port()) + "/protected";
    Request r(url);
    ASSERT_TRUE(r.Finish());
    // For an HTTP error status the error text is the code and the reason, as in the server's
    // status line.
    EXPECT_EQ(r.Error(), "401 Unauthorized");
    // One unanswered request, one answer, and no more.
    EXPECT_EQ(server->Requests().size(), 2u);
    EXPECT_EQ(log.Console().find("wrong"), std::string::npos);
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message.find("wrong"), std::string::npos);

    // Without any credentials the challenge is not answered at all.
    Request anonymous(server->URL("/protected"));
    ASSERT_TRUE(anonymous.Finish());
    EXPECT_EQ(anonymous.Error(), "401 Unauthorized");
    // The server's list keeps growing through the test: two requests from the first download and
    // one from this one.
    EXPECT_EQ(server->Requests().size(), 3u);
}

TEST_F(WWWTest, CredentialsGoOnlyToTheirOwnHost)
{
    const std::string url =
        "http://" + routes.user + ":" + routes.password + "@127.0.0.1:" + std::to_string(server->Port()) + "/to-localhost";
    Request r(url);
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "401 Unauthorized");
    for (const auto& sent : server->Requests())
        EXPECT_FALSE(sent.HasHeader("Authorization")) << sent.target;
}

TEST_F(WWWTest, AtSignOutsideTheAuthorityKeepsTheHost)
{
    const std::string url = server->URL("/echo?mail=someone@example.com");
    Request r(url);
    EXPECT_EQ(r->GetUrl(), url);
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "");
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].target, "/echo?mail=someone@example.com");

    struct Case
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    };
    // User info can only stand before the first '/', '?' or '#' after the scheme. There the last
    // '@' ends it and the first ':' splits it: "u:p@ss@host:8080" gives user "u", password "p@ss"
    // and host "host:8080". The scheme may be absent, and a "://" inside a query does not count as
    // one.
    const Case cases[] = {
        {"http://u:p@host/x", "http://host/x", "u", "p"},
        {"http://u@host", "http://host", "u", ""},
        {"https://u:p@ss@host:8080/a?b=c@d", "https://host:8080/a?b=c@d", "u", "p@ss"},
        {"http://host/path@elsewhere", "http://host/path@elsewhere", "", ""},
        {"http://host?q=a@b", "http://host?q=a@b", "", ""},
        {"http://host#frag@x", "http://host#frag@x", "", ""},
        {"u:p@host/x", "host/x", "u", "p"},
        {"host/x?u=http://a@b", "host/x?u=http://a@b", "", ""},
    };
    for (const Case& c : cases)
    {
        // Fresh strings for each case, so a value left from the case before cannot satisfy the
        // checks.
        std::string user, password;
        EXPECT_EQ(RemoveURLUserInfo(c.url, &user, &password), c.stripped) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

TEST_F(WWWTest, RedirectsAreFollowedOverHTTPOnly)
{
    Request r(server->URL("/redirect"));
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.Text(), "arrived");
    // The redirect has a body of its own, "moved"; neither the text nor the progress may include
    // it.
    EXPECT_FLOAT_EQ(r->GetProgress(), 1.0f);

    Request toFile(server->URL("/to-file"));
    ASSERT_TRUE(toFile.Finish());
    EXPECT_NE(toFile.Error(), "");
    EXPECT_EQ(toFile->GetSize(), 0u);
}

TEST_F(WWWTest, HTTPSWithASelfSignedCertificateFails)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char folder[] = "/tmp/tolvu-tls-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    TestTLSFiles files;
    std::string error;
    ASSERT_TRUE(MakeSelfSignedCertificate(folder, files, &error)) << error;
    {
        // The inner block ends the request and the server before the certificate and key files
        // they were started with are deleted.
        TestHTTPServer secure(std::ref(routes), &files);
        ASSERT_TRUE(secure.IsRunning());
        EXPECT_EQ(secure.URL("/length").rfind("https://", 0), 0u);
        Request r(secure.URL("/length"));
        ASSERT_TRUE(r.Finish());
        std::string text = r.Error();
        // Lower-cased because the capitals in the message depend on the TLS library.
        for (char& ch : text)
            ch = char(tolower(ch));
        EXPECT_NE(text.find("certificate"), std::string::npos) << r.Error();
        EXPECT_EQ(r->GetSize(), 0u);
        // The server saw a connection but no request, so the download was refused during the
        // handshake, before its URL or headers were sent.
        EXPECT_TRUE(secure.Requests().empty());
        EXPECT_GE(secure.Connections(), 1);
    }
    // Both files go first, since rmdir removes only an empty folder.
    unlink(files.certificate.c_str());
    unlink(files.key.c_str());
    rmdir(folder);
}

TEST_F(WWWTest, ReleasedRunningRequestIsCancelledAndFreed)
{
    // Held without the Request helper, because this test gives up its reference halfway and must
    // not release it a second time.
    WWW* www = WWW::Create(server->URL("/hang").c_str(), nullptr, -1, {});
    www->Retain();
    ASSERT_TRUE(PumpWWWUntil([&] { return www->GetSize() == 10; }));
    const int live = WWW::GetLiveCount();
    // The last reference goes while the transfer runs: it stays alive with one of its own.
    www->Release();
    // Reading the pointer after Release is valid only because the running transfer still holds a
    // reference. After the next pump it must not be used again.
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetRefCount(), 1);
    EXPECT_EQ(WWW::GetLiveCount(), live);
    // The connection stops at the next pump, and then the request is freed.
    ASSERT_TRUE(PumpWWWUntil([&] { return WWW::GetLiveCount() == live - 1; }));
    EXPECT_EQ(GetActiveURLConnectionCount(), 0);
}

TEST_F(WWWTest, CancelEndsTheRequestWithAnError)
{
    Request r(server->URL("/hang"));
    ASSERT_TRUE(PumpWWWUntil([&] { return r->GetSize() == 10; }));
    r->Cancel();
    // The second Cancel must change nothing. The count of 2 below is this test's reference plus
    // the transfer's, and it falls to 1 once the transfer has ended.
    r->Cancel();
    EXPECT_EQ(static_cast<iPhoneWWW*>(r.www)->GetRefCount(), 2);
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r.Error(), "WWW request was cancelled");
    EXPECT_EQ(r.Text(), std::string(10, 'h'));
    EXPECT_EQ(static_cast<iPhoneWWW*>(r.www)->GetRefCount(), 1);
}

TEST_F(WWWTest, WebFileDownloadGetsAWebStream)
{
    // Random bytes hardly shrink when compressed, so the web file stays large and /web sends it in
    // many pieces.
    std::vector<TolvuWebWriterFile> files = {{"CustomAssetBundle-dl", webtest::RandomBytes(300000, 21), 0}};
    std::vector<uint8_t> web;
    ASSERT_TRUE(WriteTolvuWebFile(files, TolvuWebWriterOptions(), web));
    routes.webFile.assign(web.begin(), web.end());

    Request r(server->URL("/web"));
    // Set before any data has arrived, so before there is a stream; the request has to remember it
    // and pass it on when the stream is made.
    r->SetThreadPriority(1);
    ASSERT_TRUE(r.Finish());
    ASSERT_EQ(r.Error(), "");
    TolvuWebStream* stream = r->GetTolvuWebStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetThreadPriority(), 1);
    // The stream's error, readiness and contents are read only after this call, so the checks do
    // not depend on how far decoding had come when the download ended.
    r->BlockUntilDone();
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_TRUE(stream->IsReadyForUse());
    const auto& table = stream->GetDecompressor().GetFiles();
    ASSERT_EQ(table.count("CustomAssetBundle-dl"), 1u);
    const CompressedFileEntry& entry = table.at("CustomAssetBundle-dl");
    // The entry's start and end are offsets in the decoded data, so their difference is the file's
    // size.
    std::vector<uint8_t> bytes(entry.end - entry.start);
    ASSERT_TRUE(stream->GetDecompressor().CopyDecoded(entry.start, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, files[0].data);

    Request plain(server->URL("/length"));
    ASSERT_TRUE(plain.Finish());
    EXPECT_EQ(plain->GetTolvuWebStream(), nullptr);
    // Checked without a stream is a final answer: the data was examined and is not a web file.
    EXPECT_TRUE(plain->IsWebStreamChecked());
}

TEST(WWWWebStreamCheck, WebFileIsRecognisedOnceItsHeaderIsComplete)
{
    const std::vector<uint8_t> header = webtest::MakeHeader(2, 1, {{0, 100}});
    MemoryRequest request;
    // Feeds all but the last byte one at a time. Every shorter prefix must leave the question
    // open: no stream, but no refusal either.
    for (size_t i = 0; i + 1 < header.size(); ++i)
    {
        request.Feed({header[i]}, false);
        ASSERT_FALSE(request.IsWebStreamChecked()) << i;
        ASSERT_EQ(request.GetTolvuWebStream(), nullptr);
    }
    request.Feed({header.back()}, false);
    EXPECT_TRUE(request.IsWebStreamChecked());
    ASSERT_NE(request.GetTolvuWebStream(), nullptr);
    // The request holds the only reference; GetTolvuWebStream does not add one for its caller.
    EXPECT_EQ(request.GetTolvuWebStream()->GetRefCount(), 1);
    request.Feed({}, true);
}

TEST(WWWWebStreamCheck, OtherDataIsJudgedByItsFirstBytes)
{
    const std::string html = "<html><body>";
    MemoryRequest withoutNul;
    // Three bytes are enough: '<' already differs from the 'T' that starts a web file's signature,
    // so there is no need to wait for more.
    withoutNul.Feed(std::vector<uint8_t>(html.begin(), html.begin() + 3), false);
    EXPECT_TRUE(withoutNul.IsWebStreamChecked());
    EXPECT_EQ(withoutNul.GetTolvuWebStream(), nullptr);

    // A web file's signature, then a header cut short by the end of the download.
    MemoryRequest incomplete;
    const std::vector<uint8_t> header = webtest::MakeHeader(2, 1, {{0, 100}});
    incomplete.Feed(std::vector<uint8_t>(header.begin(), header.begin() + 12), true);
    // The end of the download does not settle the question: twelve bytes match as far as they go,
    // so the request stays unchecked and gets no stream.
    EXPECT_FALSE(incomplete.IsWebStreamChecked());
    EXPECT_EQ(incomplete.GetTolvuWebStream(), nullptr);
}

TEST(WWWWebStreamCheck, HeaderBeyondTheFirstChunkFailsInItsStream)
{
    std::vector<uint8_t> bytes = {'T', 'o', 'l', 'v', 'u', 'W', 'e', 'b', 0};
    bytes.resize(200000, 'x');   // the first text never ends
    MemoryRequest request;
    // Half of the data still leaves the header open, because the text after the signature has no
    // terminating zero. With the second half the request makes a stream anyway, and the stream
    // reports the parse error, unlike the twelve-byte case above, which gets none.
    request.Feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100000), false);
    EXPECT_FALSE(request.IsWebStreamChecked());
    request.Feed(std::vector<uint8_t>(bytes.begin() + 100000, bytes.end()), true);
    ASSERT_NE(request.GetTolvuWebStream(), nullptr);
    // The error is read only after waiting, when the stream has finished with its data.
    request.GetTolvuWebStream()->WaitForDecompression();
    EXPECT_STREQ(request.GetTolvuWebStream()->GetError(), "Invalid Tolvu Web File (Can't parse header).");
}

namespace
{
// Retain and Release only count and never delete, so the request can live on the stack and its
// count can still be read after the last release.
class DoneAfterRequest : public MemoryRequest
{
public:
    int refs = 0;
    bool done = false;
    void Retain() override { ++refs; }
    void Release() override { --refs; }
    bool IsDone() override { return done; }
};

// A recording stand-in for the delayed call manager: one call slot, run by the test.
struct RecordedCalls
{
    // All static, because Schedule and Cancel are handed over as plain functions and have no
    // object to keep state in. A second Schedule overwrites the slot.
    static WWWDelayedCalls::Callback callback;
    static void* userData;
    static WWWDelayedCalls::Cleanup cleanup;
    static Object* object;
    static int cancels;
    static void Schedule(Object* o, WWWDelayedCalls::Callback c, void* u, WWWDelayedCalls::Cleanup k)
    {
        object = o;
        callback = c;
        userData = u;
        cleanup = k;
    }
    static void Cancel(Object* o, WWWDelayedCalls::Callback c, void* u)
    {
        ++cancels;
        // Only a call with the same object, function and data is cancelled. The slot is emptied
        // before the cleanup runs, and the cleanup gets the user data so that it can free it.
        if (o == object && c == callback && u == userData)
        {
            callback = nullptr;
            cleanup(u);
        }
    }
};
WWWDelayedCalls::Callback RecordedCalls::callback;
void* RecordedCalls::userData;
WWWDelayedCalls::Cleanup RecordedCalls::cleanup;
Object* RecordedCalls::object;
int RecordedCalls::cancels;
}

TEST(WWWCallWhenDone, CallsOnceTheRequestIsDoneThenReleasesIt)
{
    SetWWWDelayedCalls({RecordedCalls::Schedule, RecordedCalls::Cancel});
    DoneAfterRequest request;
    // Static so that the lambdas can use them without capturing; a capturing lambda would not
    // convert to a function pointer. They are reset on the next line because statics keep their
    // values if the test is repeated.
    static int calls, cleanups;
    calls = cleanups = 0;
    // A made-up address that is only passed along and compared; nothing here may dereference it.
    Object* object = reinterpret_cast<Object*>(0x1234);
    CallWhenDone(
        &request, [](Object*, void* data) { ++calls; EXPECT_EQ(data, &calls); }, object, &calls,
        [](void* data) { ++cleanups; EXPECT_EQ(data, &calls); });
    // CallWhenDone takes its own reference, so the request cannot disappear while the call is
    // waiting.
    EXPECT_EQ(request.refs, 1);
    ASSERT_NE(RecordedCalls::callback, nullptr);
    EXPECT_EQ(RecordedCalls::object, object);

    // Frames pass while the request runs: nothing happens.
    for (int frame = 0; frame < 3; ++frame)
        RecordedCalls::callback(object, RecordedCalls::userData);
    EXPECT_EQ(calls, 0);
    request.done = true;
    // This one call runs the callback, the cleanup and the release. The slot is emptied only by a
    // matching Cancel, so finding it null below shows that the finished call removed itself and
    // will not run again next frame.
    RecordedCalls::callback(object, RecordedCalls::userData);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(request.refs, 0);
    EXPECT_EQ(RecordedCalls::callback, nullptr);
    // Takes the recorder's functions out again, so later tests do not schedule into this slot.
    SetWWWDelayedCalls({nullptr, nullptr});
}
