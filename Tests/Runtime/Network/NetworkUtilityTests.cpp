/*
 * Checks address queries and pings by swapping the layer beneath them: a fake interface list for
 * addresses, and doubles for the ping socket. Address tests fill FakeInterfaces() and compare what
 * the query functions return. Ping tests hand PingTime records to the manager, pump NetworkUpdate
 * until the records are done, then read the time and the journal that the doubles wrote on the
 * ping thread. The seams and lists are process-wide, so the fixtures' destructors put them back.
 * Two tests use the real system instead, and skip themselves where it does not allow that.
 */
#include "Common/LogCapture.h"
#include "NetworkTestSupport.h"
#include "Runtime/Network/NetworkUtility.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

// The device's own sockets: the address list behind its seam, public addresses, the
// outgoing address, and pings on the ping thread, real and through socket doubles.
namespace
{
uint32_t Ip(const char* text)
{
    in_addr address = {};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

std::vector<InterfaceAddress>& FakeInterfaces()
{
    static std::vector<InterfaceAddress> list;
    return list;
}

bool FakeInterfaceSource(std::vector<InterfaceAddress>& addresses, std::string&)
{
    // The list is copied out, so the code under test may change its own without touching the fake
    // one.
    addresses = FakeInterfaces();
    return true;
}

InterfaceAddress Up(const char* name, const char* ip)
{
    // Everything the filter looks for is switched on here; a test then turns off one flag to see
    // that this flag alone excludes the interface.
    InterfaceAddress address;
    address.name = name;
    address.up = true;
    address.ipv4 = true;
    address.hasAddress = true;
    address.address = Ip(ip);
    return address;
}

class FakeInterfaceTest : public ::testing::Test
{
protected:
    FakeInterfaceTest() { SetInterfaceListSource(&FakeInterfaceSource); }
    ~FakeInterfaceTest() override
    {
        // A destructor also runs after a failed assertion, so a changed source or outside address
        // cannot leak into the next test.
        SetInterfaceListSource(nullptr);
        SetOutsideAddress("203.0.113.1");
        FakeInterfaces().clear();
    }
    void Use(std::vector<InterfaceAddress> list) { FakeInterfaces() = std::move(list); }
    std::vector<std::string> Listed()
    {
        char slots[kMaxLocalAddresses][kAddressSlotBytes];
        const int count = GetIPs(slots);
        std::vector<std::string> texts;
        // The length is capped at the slot size, so a text that fills its slot without a closing
        // zero is still read within bounds.
        for (int i = 0; i < count; ++i)
            texts.push_back(std::string(slots[i], strnlen(slots[i], kAddressSlotBytes)));
        return texts;
    }
};
}

TEST(NetworkUtilityTest, OnlyTheHostsOfThePrivateRangesAndLoopbackAreNotPublic)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"10.0.0.0", true},        {"10.0.0.1", false},        {"10.255.255.254", false}, {"10.255.255.255", true},
        {"172.15.255.254", true},  {"172.16.0.0", true},       {"172.16.0.1", false},     {"172.31.255.254", false},
        {"172.31.255.255", true},  {"172.32.0.1", true},       {"192.168.0.0", true},     {"192.168.0.1", false},
        {"192.168.255.254", false}, {"192.168.255.255", true}, {"169.254.0.1", false},    {"169.254.255.254", false},
        {"169.254.255.255", true}, {"127.0.0.1", false},       {"127.0.0.2", true},       {"198.51.100.7", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPublicAddress(Ip(c.address)), c.isPublic) << c.address;
}

TEST_F(FakeInterfaceTest, TheListSkipsLoopbackDownAndOtherFamiliesAndHoldsTen)
{
    InterfaceAddress down = Up("eth1", "10.0.0.5");
    down.up = false;
    InterfaceAddress ipv6 = Up("eth2", "0.0.0.0");
    ipv6.ipv4 = false;
    InterfaceAddress none = Up("tun0", "0.0.0.0");
    none.hasAddress = false;
    // The first four entries each fail for a different reason, so eth0 is the first to be listed
    // although it stands fifth.
    std::vector<InterfaceAddress> list = {Up("lo", "127.0.0.1"), down, ipv6, none, Up("eth0", "192.168.1.20")};
    for (int i = 0; i < 12; ++i)
        list.push_back(Up("wlan", ("10.9.0." + std::to_string(i + 1)).c_str()));
    Use(list);
    const std::vector<std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[0], "192.168.1.20");
    EXPECT_EQ(listed[1], "10.9.0.1");
    EXPECT_EQ(listed[9], "10.9.0.9");
}

TEST_F(FakeInterfaceTest, ThePublicAddressIsTheLastListedOne)
{
    struct Case
    {
        std::vector<InterfaceAddress> list;
        bool expected;
    };
    // The second and third rows hold the same two interfaces in opposite order and expect opposite
    // answers, so position decides, not the mere presence of a public address. A list left empty
    // after loopback is skipped gives false.
    const Case cases[] = {
        {{Up("lo", "127.0.0.1"), Up("eth0", "192.168.1.20")}, false},
        {{Up("eth0", "192.168.1.20"), Up("eth1", "198.51.100.7")}, true},
        {{Up("eth1", "198.51.100.7"), Up("eth0", "192.168.1.20")}, false},
        {{Up("lo", "127.0.0.1")}, false},
        {{}, false},
    };
    for (const Case& c : cases)
    {
        Use(c.list);
        EXPECT_EQ(HasPublicAddress(), c.expected) << c.list.size() << " interfaces";
    }
}

TEST_F(FakeInterfaceTest, AnOutgoingAddressThatCannotBeReachedFallsBackToTheFirstListedOne)
{
    // Without SO_BROADCAST the system refuses to connect a UDP socket to the broadcast address.
    SetOutsideAddress("255.255.255.255");
    Use({Up("eth0", "198.51.100.7"), Up("eth1", "10.0.0.5")});
    EXPECT_EQ(GetLocalIP(), "198.51.100.7");
    // With no interface to fall back on, the result is the all-zero address, not an empty string.
    Use({});
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
    // The interface list is still empty here, so an outside address that does not parse ends in
    // the same all-zero result.
    SetOutsideAddress("not an address");
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
}

TEST(NetworkUtilityTest, WithoutAnyNetworkTheLocalAddressIsAllZero)
{
    // A child in a network namespace of its own has only a loopback interface that is down,
    // and no route at all.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // unshare changes the process that calls it, so it is done in a child and the test program
    // keeps its own network. The pipe carries the answer back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(channel[0]);
        // A refused unshare is sent back with a prefix that no address can have, which lets the
        // parent tell it from a wrong answer.
        std::string answer = unshare(CLONE_NEWNET) == 0 ? GetLocalIP() : "unshare: " + std::string(std::strerror(errno));
        if (write(channel[1], answer.data(), answer.size()) < 0)
            _exit(2);
        // _exit leaves without running exit handlers or flushing buffers copied from the parent,
        // so the child cannot print or tidy up on the test program's behalf.
        _exit(0);
    }
    // While the parent held a write end, its read would not see the end of the pipe if the child
    // died without answering.
    close(channel[1]);
    char buffer[256] = {};
    // One byte stays unused so that the zero-filled buffer remains terminated. The answer is short
    // and written in one call, so one read gets it whole.
    const ssize_t count = read(channel[0], buffer, sizeof buffer - 1);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A failed or empty read gives an empty answer, which then fails the comparison instead of
    // being taken for a skip.
    const std::string answer(buffer, count > 0 ? size_t(count) : 0);
    if (answer.rfind("unshare: ", 0) == 0)
        GTEST_SKIP() << "no network namespace of its own here (" << answer << ")";
    EXPECT_EQ(answer, "0.0.0.0");
}

TEST(NetworkUtilityTest, TheEchoRequestCarriesTheChecksumComputedByHand)
{
    // Words in memory order (little-endian here): 0x0008, the identifier, three zero words,
    // 27 words of "XX" (0x5858) and the last "X" with the zero byte (0x0058).
    // Identifier 0: 0x0008 + 27 * 0x5858 + 0x0058 = 0x951A8 -> 0x51A8 + 0x9 = 0x51B1 -> ~ = 0xAE4E.
    // Identifier 0x1234 adds 0x1234: 0x963DC -> 0x63DC + 0x9 = 0x63E5 -> ~ = 0x9C1A.
    struct Case
    {
        uint16_t identifier;
        uint8_t checksumLow, checksumHigh;
    };
    const Case cases[] = {{0, 0x4E, 0xAE}, {0x1234, 0x1A, 0x9C}};
    for (const Case& c : cases)
    {
        uint8_t request[kEchoRequestBytes];
        BuildEchoRequest(request, c.identifier);
        // Type 8 with code 0 is an ICMP echo request.
        EXPECT_EQ(request[0], 8);
        EXPECT_EQ(request[1], 0);
        EXPECT_EQ(request[2], c.checksumLow) << c.identifier;
        EXPECT_EQ(request[3], c.checksumHigh) << c.identifier;
        uint16_t identifier = 0;
        // The identifier is copied out as raw bytes because the request stores it in the host's
        // order, the same order in which the checksum words above are added.
        std::memcpy(&identifier, request + 4, 2);
        EXPECT_EQ(identifier, c.identifier);
        EXPECT_EQ(request[6], 0);
        EXPECT_EQ(request[7], 0);
        // After the 8-byte header come 55 bytes of 'X', at 8 to 62, and a closing zero at 63,
        // which makes 64 in all.
        for (size_t i = 8; i < 63; ++i)
            EXPECT_EQ(request[i], 'X') << i;
        EXPECT_EQ(request[63], 0);
    }
    // An odd length leaves 0x03 without a partner; it counts as the low byte of a last word whose
    // high byte is zero.
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    // 0x0201 + 0x03 = 0x0204 -> ~ = 0xFDFB.
    EXPECT_EQ(InternetChecksum(odd, sizeof odd), 0xFDFB);
}

// --- pings over the network manager ----------------------------------------------------------

namespace
{
// What the socket doubles did, in order, from every ping thread.
struct PingJournal
{
    // The ping thread appends while the test's thread is pumping, so appends take the lock. Tests
    // choose the reply before starting a ping and read the events after the pings report done.
    std::mutex mutex;
    std::vector<std::string> events;
    int timeout = 0;
    enum class Reply
    {
        kAnswer,
        kNever,
        kEmpty
    } reply = Reply::kAnswer;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
};

PingJournal& Journal()
{
    static PingJournal journal;
    return journal;
}

class DoublePingSocket final : public PingSocket
{
public:
    bool SetReceiveTimeout(int milliseconds) override
    {
        Journal().timeout = milliseconds;
        // Kept in the socket as well as in the journal: the journal shows which timeout was asked
        // for, and the silent reply below sleeps for it.
        m_Timeout = milliseconds;
        return true;
    }
    bool Connect(const sockaddr_in& address) override
    {
        char text[INET_ADDRSTRLEN];
        // The host is written from the address that was passed in, so the journal shows where the
        // socket was really pointed.
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        m_Host = text;
        Journal().Add("start " + m_Host);
        return true;
    }
    long Send(const uint8_t*, size_t size) override { return long(size); }
    long ReceiveReply(uint8_t* buffer, size_t size) override
    {
        switch (Journal().reply)
        {
        case PingJournal::Reply::kAnswer:
            // The short delay keeps a ping open long enough for overlapping ones to show up as two
            // "start" events in a row.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::memset(buffer, 0, size);
            return long(size);
        case PingJournal::Reply::kEmpty:
            return 0;
        case PingJournal::Reply::kNever:
            // As a socket whose receive timeout runs out.
            std::this_thread::sleep_for(std::chrono::milliseconds(m_Timeout));
            // errno is set after the sleep, which could itself change it, and right before the
            // return where the caller reads it.
            errno = EAGAIN;
            return -1;
        }
        return -1;
    }
    bool Close() override
    {
        // Connect and Close write the two ends of a ping, so a "start" followed by its own "end"
        // means the socket was closed before the next one was connected.
        Journal().Add("end " + m_Host);
        return true;
    }
    uint16_t Identifier() const override { return 0; }

private:
    std::string m_Host;
    int m_Timeout = 0;
};

std::unique_ptr<PingSocket> OpenDouble(std::string&)
{
    return std::make_unique<DoublePingSocket>();
}

std::unique_ptr<PingSocket> OpenNothing(std::string& reason)
{
    reason = "no ICMP socket in this test";
    return nullptr;
}

class PingTest : public ::testing::Test
{
protected:
    ~PingTest() override
    {
        SetPingSocketOpener(nullptr);
        Journal().events.clear();
        Journal().reply = PingJournal::Reply::kAnswer;
    }
    NetworkManager& Manager() { return *m_Environment.manager; }
    // Runs frames until every ping is done or the time is up.
    bool PumpUntilDone(const std::vector<PingTime*>& pings, int milliseconds)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        for (;;)
        {
            // The records are checked before the clock, so pings that finish right at the deadline
            // still count, and an empty list succeeds at once.
            bool all = true;
            for (PingTime* ping : pings)
                all = all && ping->GetIsDone();
            if (all)
                return true;
            if (GetKitTime() >= end)
                return false;
            Manager().NetworkUpdate();
            // The pause gives the ping thread time to run instead of spinning on frames.
            usleep(1000);
        }
    }

    NetworkTestEnvironment m_Environment;
    LogCapture m_Log{true};
};
}

TEST_F(PingTest, APingOfLoopbackMeasuresATime)
{
    PingTime* ping = new PingTime("127.0.0.1");
    Manager().StartPing(ping);
    ASSERT_TRUE(PumpUntilDone({ping}, 3000));
    // Opening an ICMP socket needs a permission that some machines withhold. That is no fault of
    // the ping code, so the test is skipped, after giving back its reference.
    if (m_Log.Contains("Ping: Error creating socket"))
    {
        ping->Release();
        GTEST_SKIP() << m_Log.Entries()[0].message;
    }
    EXPECT_GE(ping->GetTime(), 0) << m_Log.Console();
    EXPECT_EQ(ping->GetIP(), "127.0.0.1");
    ping->Release();
}

TEST_F(PingTest, ThreePingsAskedInOneFrameRunOneAfterAnother)
{
    SetPingSocketOpener(&OpenDouble);
    std::vector<PingTime*> pings = {new PingTime("127.0.0.1"), new PingTime("127.0.0.2"), new PingTime("127.0.0.3")};
    for (PingTime* ping : pings)
        Manager().StartPing(ping);
    ASSERT_TRUE(PumpUntilDone(pings, 3000));
    const std::vector<std::string> expected = {"start 127.0.0.1", "end 127.0.0.1", "start 127.0.0.2",
                                               "end 127.0.0.2",   "start 127.0.0.3", "end 127.0.0.3"};
    EXPECT_EQ(Journal().events, expected);
    for (PingTime* ping : pings)
    {
        EXPECT_GE(ping->GetTime(), 0);
        ping->Release();
    }
}

TEST_F(PingTest, AHostThatNeverAnswersGivesMinusOneAfterTheOneSecondTimeout)
{
    SetPingSocketOpener(&OpenDouble);
    Journal().reply = PingJournal::Reply::kNever;
    PingTime* ping = new PingTime("127.0.0.1");
    const uint64_t start = GetKitTime();
    Manager().StartPing(ping);
    ASSERT_TRUE(PumpUntilDone({ping}, 3000));
    const uint64_t elapsed = GetKitTime() - start;
    EXPECT_EQ(Journal().timeout, 1000);
    EXPECT_EQ(ping->GetTime(), -1);
    // The lower bound shows that the full 1000 ms timeout ran before the record was done; the
    // upper one leaves 1500 ms for a slow machine.
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LT(elapsed, 2500u);
    // This message is looked for in the console text, not among the log entries.
    EXPECT_TRUE(m_Log.Console().find("Ping: Error receiving ICMP packet response. Possibly a timeout.") !=
                std::string::npos);
    ping->Release();
}

TEST_F(PingTest, PingsThatCannotBeMeasuredEndDoneWithMinusOne)
{
    struct Case
    {
        const char* ip;
        PingSocketOpener opener;
        PingJournal::Reply reply;
        const char* logged;
        const char* printed;
    };
    // The rows end at different stages: an empty reply, no socket, no address, and a name that
    // does not resolve. All but the first set kAnswer, so their -1 must come from a stage before
    // the reply. A row expects its message either in the log or on the console, and the other
    // field is null.
    const Case cases[] = {
        {"127.0.0.1", &OpenDouble, PingJournal::Reply::kEmpty, nullptr, "Ping: Nothing to receive"},
        {"127.0.0.1", &OpenNothing, PingJournal::Reply::kAnswer, "Ping: Error creating socket: no ICMP socket in this test",
         nullptr},
        {"", &OpenDouble, PingJournal::Reply::kAnswer, "No IP present in PingTime structure.", nullptr},
        {"no.such.host", &OpenDouble, PingJournal::Reply::kAnswer, nullptr, "Ping: Error during connect"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the count of one below refers to this ping alone.
        m_Log.Clear();
        SetPingSocketOpener(c.opener);
        // Set before StartPing, because the ping thread may ask the double for its reply at once.
        Journal().reply = c.reply;
        PingTime* ping = new PingTime(c.ip);
        Manager().StartPing(ping);
        ASSERT_TRUE(PumpUntilDone({ping}, 3000)) << c.ip;
        EXPECT_EQ(ping->GetTime(), -1) << c.ip;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(m_Log.CountContaining(c.logged), 1u) << c.logged;
        }
        if (c.printed != nullptr)
        {
            EXPECT_NE(m_Log.Console().find(c.printed), std::string::npos) << c.printed;
        }
        ping->Release();
    }
}

TEST_F(PingTest, ARecordOutlivesItsScriptWhileTheWorkerHoldsIt)
{
    SetPingSocketOpener(&OpenDouble);
    PingTime* ping = new PingTime("127.0.0.1");
    // The new record starts with one reference and this adds a second. The first Release below
    // leaves the test's own plus what the worker holds, so the polling reads a live record, and
    // the final Release gives up the test's share.
    ping->Retain();
    Manager().StartPing(ping);
    // The script's reference goes at once; the test's own stays to watch it finish.
    ping->Release();
    ASSERT_TRUE(PumpUntilDone({ping}, 3000));
    EXPECT_GE(ping->GetTime(), 0);
    ping->Release();
}
