// Web transfers move on between frames, as the platform's run loop would deliver them.
#include "ShellTestSupport.h"

#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Runtime/Misc/URLConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
struct FailureRecorder : URLConnectionDelegate
{
    std::string failure;
    bool ended = false;
    void DidReceiveResponse(int64_t) override {}
    void DidReceiveData(const uint8_t*, size_t) override {}
    void DidFinishLoading() override { ended = true; }
    void DidFailWithError(const std::string& description) override
    {
        failure = description;
        ended = true;
    }
    void DidCancel() override { ended = true; }
};

// A loopback port nobody listens on: one the system gave out and that is closed again.
int ClosedLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}
} // namespace

// Only the frame entry point turns the transfers here, and it does so while the player is
// paused too.
TEST_F(ShellTest, FramesMoveWebTransfersOnEvenWhilePaused)
{
    Shell().pauseState = 1;
    FailureRecorder recorder;
    URLRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
    std::string error;
    std::unique_ptr<URLConnection> connection(URLConnection::Start(request, &recorder, &error));
    ASSERT_NE(nullptr, connection) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!recorder.ended && std::chrono::steady_clock::now() < deadline)
    {
        EngineRunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(recorder.ended);
    EXPECT_NE("", recorder.failure);
    EXPECT_EQ(0, GetActiveURLConnectionCount());
    Shell().pauseState = 0;
}
