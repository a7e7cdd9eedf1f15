// WWW as scripts see it, against a loopback server the test starts.
#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Runtime/Export/TextureBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingBinding.h"

#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

MonoImage* WebEngineImage();

namespace
{
MonoClass* WWWClass()
{
    return mono_class_from_name(WebEngineImage(), "TolvuEngine", "WWW");
}

MonoString* S(const std::string& text)
{
    return mono_string_new(mono_domain_get(), text.c_str());
}

std::string Text(MonoObject* string)
{
    char* utf8 = string ? mono_string_to_utf8(reinterpret_cast<MonoString*>(string)) : nullptr;
    std::string text = utf8 ? utf8 : "<null>";
    mono_free(utf8);
    return text;
}

struct Outcome
{
    MonoObject* value = nullptr;
    std::string exception;
    std::string message;
};

Outcome Catch(MonoObject* exception)
{
    Outcome o;
    if (!exception)
        return o;
    MonoClass* klass = mono_object_get_class(exception);
    o.exception = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
    MonoProperty* message = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    o.message = Text(mono_property_get_value(message, exception, nullptr, nullptr));
    return o;
}

Outcome Property(MonoObject* www, const char* name)
{
    MonoProperty* p = mono_class_get_property_from_name(WWWClass(), name);
    MonoObject* exception = nullptr;
    MonoObject* value = mono_property_get_value(p, www, nullptr, &exception);
    Outcome o = Catch(exception);
    o.value = value;
    return o;
}

// A constructor with exactly these parameter type names.
Outcome Construct(MonoObject*& www, std::initializer_list<const char*> types, std::vector<void*> args)
{
    www = mono_object_new(mono_domain_get(), WWWClass());
    MonoMethod* constructor = MethodWithParameters(WWWClass(), ".ctor", types);
    if (!constructor)
        return Outcome{};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(constructor, www, args.data(), &exception);
    return Catch(exception);
}

bool Bool(const Outcome& o)
{
    return o.value && *static_cast<MonoBoolean*>(mono_object_unbox(o.value)) != 0;
}

float Float(const Outcome& o)
{
    return o.value ? *static_cast<float*>(mono_object_unbox(o.value)) : -1.0f;
}

std::string BytesText(const Outcome& o)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(o.value);
    if (!array)
        return "<null>";
    return std::string(mono_array_addr_with_size(array, 1, 0), mono_array_length(array));
}

// Every wait is bounded.
bool PumpUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpURLConnections(0.02);
    }
    return true;
}

void Dispose(MonoObject* www)
{
    MonoMethod* dispose = mono_class_get_method_from_name(WWWClass(), "Dispose", 0);
    mono_runtime_invoke(dispose, www, nullptr, nullptr);
}

const std::string kBody = "caf\xC3\xA9 au lait";

// A 2 x 1 RGBA PNG (red, blue), made with Python's zlib and struct from the PNG layout.
const uint8_t kPNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0xff, 0x01, 0x0f, 0xf9, 0x03,
    0xfd, 0x85, 0x11, 0x99, 0x76, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

namespace
{
// A WAV file of 64 frames of 16-bit mono silence at 8000 Hz, from the format's layout.
std::string SilentWav()
{
    std::string b = "RIFF";
    auto put = [&](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(char((v >> (8 * i)) & 0xFF));
    };
    put(36 + 128, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    b += "data";
    put(128, 4);
    b.append(128, '\0');
    return b;
}
}

class ScriptWWW : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.reset(new TestHTTPServer([this](const TestHTTPRequest& r, TestHTTPConnection& c) {
            if (r.target == "/crossdomain.xml")
            {
                const std::string host = r.Header("Host");
                // The server under its other name grants nothing, unless it serves the policy
                // that the redirecting origin points to.
                if (redirectPolicy && host.rfind("localhost", 0) != 0)
                    c.SendResponse(302, "Found", "",
                                   {{"Location", "http://localhost:" + host.substr(host.find(':') + 1) + "/granting.xml"}});
                else if (policy.empty() || host.rfind("localhost", 0) == 0)
                    c.SendResponse(404, "Not Found", "no policy here");
                else
                    c.SendResponse(200, "OK", policy, {{"Content-Type", "text/xml"}});
            }
            else if (r.target == "/granting.xml")
                c.SendResponse(200, "OK", "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>");
            else if (r.target == "/text")
                c.SendResponse(200, "OK", kBody, {{"Content-Type", "text/plain; charset=utf-8"}});
            else if (r.target == "/echo")
                c.SendResponse(200, "OK", r.method + ":" + r.body + ":" + r.Header("X-Test") + ":" + r.Header("X-Odd"));
            else if (r.target == "/latin1")
                c.SendResponse(200, "OK", "caf\xE9", {{"Content-Type", "text/plain; charset=iso-8859-1"}});
            else if (r.target == "/private")
            {
                // "user:secret" in base 64.
                if (r.Header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
                    c.SendResponse(200, "OK", "welcome");
                else
                    c.SendResponse(401, "Unauthorized", "who are you", {{"WWW-Authenticate", "Basic realm=\"test\""}});
            }
            else if (r.target == "/to-localhost-text")
            {
                const std::string host = r.Header("Host");
                c.SendResponse(302, "Found", "",
                               {{"Location", "http://localhost:" + host.substr(host.find(':') + 1) + "/text"}});
            }
            else if (r.target == "/to-localhost")
            {
                const std::string host = r.Header("Host");
                c.SendResponse(302, "Found", "",
                               {{"Location", "http://localhost:" + host.substr(host.find(':') + 1) + "/private"}});
            }
            else if (r.target == "/tone.wav")
                c.SendResponse(200, "OK", SilentWav());
            else if (r.target == "/image.png")
                c.SendResponse(200, "OK", std::string(reinterpret_cast<const char*>(kPNG), sizeof(kPNG)));
            else if (r.target == "/half")
            {
                c.Send(std::string("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\n1234"));
                half.Wait(20.0);
                c.Send(std::string("5678"));
            }
            else
                c.SendResponse(404, "Not Found", "no such page");
        }));
        ASSERT_TRUE(server->IsRunning());
    }
    void TearDown() override
    {
        half.Open();
        EXPECT_TRUE(PumpUntil([] { return GetActiveURLConnectionCount() == 0; }));
        server.reset();
    }

    MonoObject* Get(const std::string& target)
    {
        MonoObject* www = nullptr;
        MonoString* url = S(server->URL(target));
        Outcome o = Construct(www, {"System.String"}, {url});
        EXPECT_EQ("", o.exception) << o.message;
        return www;
    }
    bool Finish(MonoObject* www)
    {
        return PumpUntil([&] { return Bool(Property(www, "isDone")); });
    }

    // Requests that are not the policy's, in order.
    std::vector<TestHTTPRequest> PageRequests()
    {
        std::vector<TestHTTPRequest> pages;
        for (const TestHTTPRequest& r : server->Requests())
            if (r.target != "/crossdomain.xml")
                pages.push_back(r);
        return pages;
    }

    TestGate half;
    // The policy file redirects to one on another origin.
    bool redirectPolicy = false;
    // What the server gives at "/crossdomain.xml"; empty: a 404.
    std::string policy = "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n"
                         "  <allow-access-from domain=\"*\"/>\n</cross-domain-policy>\n";
    std::unique_ptr<TestHTTPServer> server;
};

TEST_F(ScriptWWW, AGetDeliversBytesTextAndSize)
{
    MonoObject* www = Get("/text");
    // Before it is done: no bytes, size 0, and text refuses.
    EXPECT_EQ("", BytesText(Property(www, "bytes")));
    EXPECT_EQ("TolvuEngine.TolvuException", Property(www, "text").exception);
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ(kBody, BytesText(Property(www, "bytes")));
    EXPECT_EQ(kBody, Text(Property(www, "text").value));
    EXPECT_EQ(int(kBody.size()), *static_cast<int*>(mono_object_unbox(Property(www, "size").value)));
    EXPECT_EQ(nullptr, Property(www, "error").value);
    EXPECT_EQ(1.0f, Float(Property(www, "progress")));
    EXPECT_EQ(server->URL("/text"), Text(Property(www, "url").value));
    Dispose(www);
}

TEST_F(ScriptWWW, ProgressIsTheFractionReceived)
{
    MonoObject* www = Get("/half");
    ASSERT_TRUE(PumpUntil([&] { return Float(Property(www, "progress")) > 0.0f; }));
    EXPECT_EQ(0.5f, Float(Property(www, "progress")));
    EXPECT_FALSE(Bool(Property(www, "isDone")));
    half.Open();
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ(1.0f, Float(Property(www, "progress")));
    Dispose(www);
}

TEST_F(ScriptWWW, APostSendsItsBodyAndThePairedHeaders)
{
    MonoArray* body = mono_array_new(mono_domain_get(), mono_get_byte_class(), 3);
    memcpy(mono_array_addr_with_size(body, 1, 0), "a=1", 3);
    MonoClass* hashtable = mono_class_from_name(mono_get_corlib(), "System.Collections", "Hashtable");
    MonoObject* headers = mono_object_new(mono_domain_get(), hashtable);
    mono_runtime_object_init(headers);
    MonoMethod* add = mono_class_get_method_from_name(hashtable, "Add", 2);
    void* pair[] = {S("X-Test"), S("yes")};
    mono_runtime_invoke(add, headers, pair, nullptr);
    MonoObject* www = nullptr;
    Outcome o = Construct(www, {"System.String", "System.Byte[]", "System.Collections.Hashtable"},
                          {S(server->URL("/echo")), body, headers});
    ASSERT_EQ("", o.exception) << o.message;
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ("POST:a=1:yes:", Text(Property(www, "text").value));
    Dispose(www);
}

// Names and values alternate; a trailing name without a value is not sent.
TEST_F(ScriptWWW, AnOddHeaderArrayPairsAllButItsLastElement)
{
    MonoArray* body = mono_array_new(mono_domain_get(), mono_get_byte_class(), 1);
    *mono_array_addr_with_size(body, 1, 0) = 'b';
    MonoArray* headers = mono_array_new(mono_domain_get(), mono_get_string_class(), 3);
    mono_array_setref(headers, 0, S("X-Test"));
    mono_array_setref(headers, 1, S("paired"));
    mono_array_setref(headers, 2, S("X-Odd"));
    MonoObject* www = mono_object_new(mono_domain_get(), WWWClass());
    MonoMethod* init = mono_class_get_method_from_name(WWWClass(), "InitWWW", 3);
    void* args[] = {S(server->URL("/echo")), body, headers};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(init, www, args, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ("POST:b:paired:", Text(Property(www, "text").value));
    ASSERT_EQ(1u, PageRequests().size());
    EXPECT_FALSE(PageRequests()[0].HasHeader("X-Odd"));
    Dispose(www);
}

TEST_F(ScriptWWW, AnEmptyPostBodyIsRefusedInsteadOfBecomingAGet)
{
    MonoArray* empty = mono_array_new(mono_domain_get(), mono_get_byte_class(), 0);
    MonoObject* www = nullptr;
    Outcome o = Construct(www, {"System.String", "System.Byte[]"}, {S(server->URL("/echo")), empty});
    EXPECT_EQ("System.ArgumentException", o.exception);
    EXPECT_EQ("WWW: the post data is empty; a POST needs a body (pass null for a GET)", o.message);
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ("WWW class has already been disposed.", Property(www, "isDone").message);
}

TEST_F(ScriptWWW, ADisposedRequestSaysSo)
{
    MonoObject* www = Get("/text");
    Dispose(www);
    Dispose(www);
    EXPECT_EQ("WWW request was cancelled", Text(Property(www, "error").value));
    for (const char* name : {"isDone", "progress", "bytes", "size", "url"})
    {
        Outcome o = Property(www, name);
        EXPECT_EQ("System.NullReferenceException", o.exception) << name;
        EXPECT_EQ("WWW class has already been disposed.", o.message) << name;
    }
}

// The finalizer runs on the collector's thread; the request is released by the main thread.
TEST_F(ScriptWWW, AFinalizerOffTheMainThreadLeavesTheReleaseToTheMainThread)
{
    // Requests earlier tests left to the collector would otherwise be finalized meanwhile and
    // handed back inside this test: finalize them first; the next request call hands them back.
    mono_gc_collect(mono_gc_max_generation());
    while (mono_gc_pending_finalizers())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MonoObject* www = Get("/text");
    ASSERT_TRUE(Finish(www));
    const int live = WWW::GetLiveCount();
    uint32_t pin = mono_gchandle_new(www, 1);
    std::thread collector([www] {
        MonoThread* attached = mono_thread_attach(mono_get_root_domain());
        MonoMethod* finalize = mono_class_get_method_from_name(WWWClass(), "Finalize", 0);
        mono_runtime_invoke(finalize, www, nullptr, nullptr);
        mono_thread_detach(attached);
    });
    collector.join();
    EXPECT_EQ(live, WWW::GetLiveCount());
    EXPECT_EQ("WWW request was cancelled", Text(Property(www, "error").value));
    // Any request call on the main thread hands it back: here the making of another one.
    MonoObject* other = Get("/text");
    EXPECT_EQ(live, WWW::GetLiveCount());
    Dispose(other);
    EXPECT_TRUE(PumpUntil([live] { return WWW::GetLiveCount() == live - 1; }));
    mono_gchandle_free(pin);
}

TEST_F(ScriptWWW, EveryReadOfTextureMakesANewTextureOfTheImage)
{
    SetUploadTexture2DFunction([](const Texture2DUpload&) {});
    MonoObject* www = Get("/image.png");
    ASSERT_TRUE(Finish(www));
    Outcome first = Property(www, "texture");
    Outcome second = Property(www, "texture");
    ASSERT_EQ("", first.exception) << first.message;
    ASSERT_NE(nullptr, first.value);
    EXPECT_NE(first.value, second.value);
    Texture2D* texture = dynamic_cast<Texture2D*>(ManagedWrapperToObject(first.value));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(2, texture->GetDataWidth());
    EXPECT_EQ(1, texture->GetDataHeight());
    DestroySingleObject(texture);
    DestroySingleObject(ManagedWrapperToObject(second.value));
    Dispose(www);
    SetUploadTexture2DFunction(nullptr);
}

// The status line is the error; the page itself stays readable.
TEST_F(ScriptWWW, AnErrorPageIsAnErrorWithItsBodyStillReadable)
{
    MonoObject* www = Get("/missing");
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ("404 Not Found", Text(Property(www, "error").value));
    EXPECT_EQ("no such page", BytesText(Property(www, "bytes")));
    EXPECT_LT(Float(Property(www, "progress")), 1.0f);
    Dispose(www);
}

TEST_F(ScriptWWW, TextIsDecodedByTheResponsesCharset)
{
    MonoObject* www = Get("/latin1");
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ("caf\xC3\xA9", Text(Property(www, "text").value));
    const std::string headers = Text(Property(www, "responseHeadersString").value);
    EXPECT_NE(std::string::npos, headers.find("Content-Type: text/plain; charset=iso-8859-1\n")) << headers;
    Dispose(www);
}

// Scripts may read another origin's data only when its policy file grants it.
TEST_F(ScriptWWW, WithoutAGrantingPolicyTheDataIsRefusedToScripts)
{
    struct Case
    {
        const char* name;
        std::string policy;
        bool redirected = false;
    } cases[] = {
        {"no policy file", ""},
        {"a granting policy of another origin, reached by a redirect", "granting", true},
        {"another domain only", "<cross-domain-policy><allow-access-from domain=\"*.example.com\"/></cross-domain-policy>"},
        {"policies switched off", "<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
                                  "<allow-access-from domain=\"*\"/></cross-domain-policy>"},
    };
    SetUploadTexture2DFunction([](const Texture2DUpload&) {});
    for (const Case& c : cases)
    {
        // A new server is a new origin, whose policy is asked afresh. The old server goes first:
        // its threads may still be answering the last case with the policy.
        TearDown();
        policy = c.policy;
        redirectPolicy = c.redirected;
        SetUp();
        MonoObject* www = Get("/image.png");
        ASSERT_TRUE(Finish(www)) << c.name;
        EXPECT_EQ(nullptr, Property(www, "error").value) << c.name;
        Outcome bytes = Property(www, "bytes");
        EXPECT_EQ("System.Security.SecurityException", bytes.exception) << c.name;
        EXPECT_EQ("No valid crossdomain policy available to allow access", bytes.message) << c.name;
        // A texture is still made, but scripts may not read its pixels.
        Outcome texture = Property(www, "texture");
        ASSERT_NE(nullptr, texture.value) << c.name;
        Texture2D* made = dynamic_cast<Texture2D*>(ManagedWrapperToObject(texture.value));
        ASSERT_NE(nullptr, made);
        EXPECT_FALSE(made->GetIsReadable()) << c.name;
        EXPECT_FALSE(made->GetReadAllowed()) << c.name;
        // Those pixels may reach the screen: scripts may not copy it for the rest of the run.
        EXPECT_FALSE(IsScreenReadAllowed()) << c.name;
        RestoreScreenReadsForTests();
        DestroySingleObject(made);
        Dispose(www);
    }
    SetUploadTexture2DFunction(nullptr);
}

TEST_F(ScriptWWW, TheRequestIsNotDoneBeforeItsPolicyHasAnswered)
{
    MonoObject* www = Get("/text");
    ASSERT_TRUE(Finish(www));
    // The policy was asked before the page's data was given out.
    const std::vector<TestHTTPRequest> requests = server->Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_TRUE(requests[0].target == "/crossdomain.xml" || requests[1].target == "/crossdomain.xml");
    EXPECT_EQ(kBody, BytesText(Property(www, "bytes")));
    // One policy request per origin.
    MonoObject* again = Get("/text");
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(3u, server->Requests().size());
    Dispose(www);
    Dispose(again);
}

// What a redirect delivers is judged by the policy of the origin it came from.
TEST_F(ScriptWWW, ARedirectToAnotherOriginIsJudgedByThatOriginsPolicy)
{
    MonoObject* www = Get("/to-localhost-text");
    ASSERT_TRUE(Finish(www));
    EXPECT_EQ(nullptr, Property(www, "error").value);
    EXPECT_EQ("System.Security.SecurityException", Property(www, "bytes").exception);
    size_t askedElsewhere = 0;
    for (const TestHTTPRequest& r : server->Requests())
        askedElsewhere += r.target == "/crossdomain.xml" && r.Header("Host").rfind("localhost", 0) == 0;
    EXPECT_EQ(1u, askedElsewhere);
    Dispose(www);
}

// The user information of a script's URL answers its own host's challenge and nobody else's.
TEST_F(ScriptWWW, CredentialsInAScriptsURLGoOnlyToTheirOwnHost)
{
    const std::string port = std::to_string(server->Port());
    MonoObject* own = nullptr;
    Outcome made = Construct(own, {"System.String"}, {S("http://user:secret@127.0.0.1:" + port + "/private")});
    ASSERT_EQ("", made.exception);
    ASSERT_TRUE(Finish(own));
    EXPECT_EQ(server->URL("/private"), Text(Property(own, "url").value));
    EXPECT_EQ(nullptr, Property(own, "error").value);
    EXPECT_EQ("welcome", Text(Property(own, "text").value));
    Dispose(own);

    const size_t before = server->Requests().size();
    MonoObject* moved = nullptr;
    made = Construct(moved, {"System.String"}, {S("http://user:secret@127.0.0.1:" + port + "/to-localhost")});
    ASSERT_EQ("", made.exception);
    ASSERT_TRUE(Finish(moved));
    EXPECT_EQ("401 Unauthorized", Text(Property(moved, "error").value));
    const std::vector<TestHTTPRequest> requests = server->Requests();
    for (size_t i = before; i < requests.size(); ++i)
        EXPECT_FALSE(requests[i].HasHeader("Authorization")) << requests[i].target;
    Dispose(moved);
}

// A cached download is finished with an error at once and gives its data only as a bundle.
TEST_F(ScriptWWW, ACachedDownloadIsDoneAtOnceAndKeepsItsDataToTheBundle)
{
    MonoMethod* cached = mono_class_get_method_from_name(WWWClass(), "CachedDownload", 2);
    ASSERT_NE(nullptr, cached);
    int version = 3;
    void* args[] = {S(server->URL("/text")), &version};
    MonoObject* exception = nullptr;
    MonoObject* www = mono_runtime_invoke(cached, nullptr, args, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, www);
    EXPECT_TRUE(Bool(Property(www, "isDone")));
    EXPECT_EQ("Caching is not supported on this platform.", Text(Property(www, "error").value));
    LogCapture log;
    Outcome bytes = Property(www, "bytes");
    EXPECT_EQ("", bytes.exception);
    EXPECT_EQ(nullptr, bytes.value);
    EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    EXPECT_EQ(nullptr, Property(www, "texture").value);
    EXPECT_TRUE(server->Requests().empty());
    Dispose(www);
}

// A URL without an extension the kit streams gives no clip, and Ogg Vorbis is never streamed.
TEST_F(ScriptWWW, TheAudioMembersRefuseWhatTheKitCannotStream)
{
    MonoObject* www = Get("/text");
    ASSERT_TRUE(Finish(www));
    LogCapture log;
    Outcome clip = Property(www, "audioClip");
    EXPECT_EQ("", clip.exception);
    EXPECT_EQ(nullptr, clip.value);
    EXPECT_TRUE(log.Contains("Streaming of '' on this platform is not supported"));
    Outcome ogg = Property(www, "oggVorbis");
    EXPECT_EQ("", ogg.exception);
    EXPECT_EQ(nullptr, ogg.value);
    EXPECT_TRUE(log.Contains("Streaming of 'ogg' on this platform is not supported"));
    EXPECT_EQ(2u, log.Count());
    Dispose(www);
}

// A WAV download gives a clip at once, which streams from the request.
TEST_F(ScriptWWW, AWavDownloadGivesAClip)
{
    MonoObject* www = Get("/tone.wav");
    Outcome early = Property(www, "audioClip");
    EXPECT_EQ("", early.exception);
    EXPECT_NE(nullptr, early.value);
    ASSERT_TRUE(Finish(www));
    LogCapture log;
    Outcome clip = Property(www, "audioClip");
    EXPECT_EQ("", clip.exception);
    EXPECT_NE(nullptr, clip.value);
    EXPECT_FALSE(log.Contains("Streaming of"));
    Dispose(www);
}

TEST(ScriptWWWHeaders, ParseHeaderTextKeysUpperCaseNamesAndSkipsLinesWithoutTheSeparator)
{
    MonoMethod* parse = mono_class_get_method_from_name(WWWClass(), "ParseHeaderText", 1);
    void* args[] = {S("content-type: text/html\nno separator here\nX-Two: a: b\ncontent-type: text/plain\n")};
    MonoObject* table = mono_runtime_invoke(parse, nullptr, args, nullptr);
    ASSERT_NE(nullptr, table);
    MonoClass* klass = mono_object_get_class(table);
    MonoProperty* count = mono_class_get_property_from_name(klass, "Count");
    EXPECT_EQ(2, *static_cast<int*>(mono_object_unbox(mono_property_get_value(count, table, nullptr, nullptr))));
    MonoProperty* item = mono_class_get_property_from_name(klass, "Item");
    void* key1[] = {S("CONTENT-TYPE")};
    EXPECT_EQ("text/plain", Text(mono_property_get_value(item, table, key1, nullptr)));
    void* key2[] = {S("X-TWO")};
    EXPECT_EQ("a: b", Text(mono_property_get_value(item, table, key2, nullptr)));
}

TEST(ScriptWWWEscapes, EscapeAndUnescapeUrl)
{
    MonoMethod* escape = nullptr;
    MonoMethod* unescape = nullptr;
    void* iterator = nullptr;
    while (MonoMethod* m = mono_class_get_methods(WWWClass(), &iterator))
    {
        if (mono_signature_get_param_count(mono_method_signature(m)) != 1)
            continue;
        if (strcmp(mono_method_get_name(m), "EscapeURL") == 0)
            escape = m;
        if (strcmp(mono_method_get_name(m), "UnescapeURL") == 0)
            unescape = m;
    }
    ASSERT_TRUE(escape && unescape);
    MonoString* plain = S("plain");
    void* a1[] = {plain};
    EXPECT_EQ(reinterpret_cast<MonoObject*>(plain), mono_runtime_invoke(unescape, nullptr, a1, nullptr));
    void* a2[] = {S("a+b")};
    EXPECT_EQ("a b", Text(mono_runtime_invoke(unescape, nullptr, a2, nullptr)));
    void* a3[] = {S("a b&c")};
    EXPECT_EQ("a+b%26c", Text(mono_runtime_invoke(escape, nullptr, a3, nullptr)));
    void* a4[] = {nullptr};
    EXPECT_EQ(nullptr, mono_runtime_invoke(escape, nullptr, a4, nullptr));
}
} // namespace
