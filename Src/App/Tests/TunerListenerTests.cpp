#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "App/Tuner/Kitvault_Listener.h"
#include "App/Tuner/Tuner2Listener.h"
#include "Network/SocketRegistry.h"

namespace
{

uint16_t TlFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string TlFrame(uint32_t length, int32_t tag, const std::string& payload)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = char((length >> (8 * i)) & 0xFF);
        bytes[4 + i] = char((uint32_t(tag) >> (8 * i)) & 0xFF);
    }
    return bytes + payload;
}

std::string TlRequest(int32_t tag, const std::string& payload)
{
    return TlFrame(uint32_t(payload.size()), tag, payload);
}

// A blocking client of the listener under test; the listener and the sockets are stepped on
// this thread while it waits.
struct TlClient
{
    int fd = -1;
    bool closed = false;
    std::string received;

    // Connects, stepping the listener between attempts: after its last peer left it listens
    // again only on its next frame.
    TlClient(uint16_t port, TunerListenerBase& listener)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;)
        {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
                return;
            ::close(fd);
            fd = -1;
            if (std::chrono::steady_clock::now() > end)
                break;
            Network::UpdateSockets();
            listener.Update(0.05f);
            ::usleep(1000);
        }
        ADD_FAILURE() << "the listener did not accept a connection";
    }
    ~TlClient() { ::close(fd); }

    // Sends without blocking, stepping the listener while the socket buffers are full.
    void Send(const std::string& bytes, TunerListenerBase& listener)
    {
        size_t sent = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (sent < bytes.size() && std::chrono::steady_clock::now() < end)
        {
            const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0)
                sent += size_t(count);
            else
                Step(listener, 0.0f);
        }
        ASSERT_EQ(sent, bytes.size());
    }

    // One frame of sockets and listener, then whatever arrived.
    void Step(TunerListenerBase& listener, float frame)
    {
        Network::UpdateSockets();
        listener.Update(frame);
        Network::UpdateSockets();
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 1) > 0)
        {
            char buffer[65536];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0)
                closed = true;
            else if (got > 0)
                received.append(buffer, size_t(got));
        }
    }

    // Steps until `count` bytes arrived, the peer closed, or 3 s passed.
    void Pump(TunerListenerBase& listener, size_t count, float frame = 0.05f)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (received.size() < count && !closed && std::chrono::steady_clock::now() < end)
            Step(listener, frame);
    }
    // A few frames: anything that should not come in that time.
    void Settle(TunerListenerBase& listener)
    {
        for (int i = 0; i < 20 && !closed; ++i)
            Step(listener, 0.0f);
    }
};

struct TlListenerFixture : ::testing::Test
{
    uint16_t port = TlFreePort();
    Tuner2Listener tuner;
    KitvaultListener kitvault;

    void Start(TunerListenerBase& listener)
    {
        listener.Start(("127.0.0.1:" + std::to_string(port)).c_str());
        listener.SetInitialised(true);
        Tuner2Listener::SetTunerActive(false);
    }
    void TearDown() override
    {
        tuner.Shutdown();
        kitvault.Shutdown();
        Network::UpdateSockets();
        Tuner2Listener::SetTunerActive(false);
    }
};

TEST_F(TlListenerFixture, FramingAnswersEachCompleteRequestOnceWithItsTag)
{
    const std::string big = "X:" + std::string(100000, 'a');
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces; // sent a frame apart
        std::string replies;
        bool tunerActive;
    };
    const Case cases[] = {
        {"header in two pieces", {TlRequest(7, "LSQ:").substr(0, 3), TlRequest(7, "LSQ:").substr(3)},
         TlFrame(0, 7, ""), true},
        {"two in one segment", {TlRequest(1, "A:") + TlRequest(2, "B:")}, TlFrame(0, 1, "") + TlFrame(0, 2, ""), true},
        {"empty payload", {TlRequest(9, "")}, TlFrame(0, 9, ""), false},
        {"100,000 bytes", {TlRequest(3, big)}, TlFrame(0, 3, ""), true},
        {"no colon", {TlRequest(4, "LSQ")}, TlFrame(0, 4, ""), false},
    };
    Start(tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tuner2Listener::SetTunerActive(false);
        TlClient client(port, tuner);
        for (size_t i = 0; i < c.pieces.size(); ++i)
        {
            client.Send(c.pieces[i], tuner);
            if (i + 1 < c.pieces.size())
                client.Settle(tuner); // nothing for the incomplete part
            if (i + 1 < c.pieces.size())
                EXPECT_EQ(client.received, "");
        }
        client.Pump(tuner, c.replies.size());
        client.Settle(tuner);
        EXPECT_EQ(client.received, c.replies);
        EXPECT_EQ(Tuner2Listener::IsTunerActive(), c.tunerActive);
    }
}

TEST_F(TlListenerFixture, OversizedRequestDropsThePeerAndTheNextIsServed)
{
    Start(kitvault);
    for (const uint32_t length : {0xFFFFFFF0u, 2u * 1024 * 1024})
    {
        SCOPED_TRACE(length);
        TlClient refused(port, kitvault);
        refused.Send(TlFrame(length, 1, "abc"), kitvault);
        refused.Pump(kitvault, 1);
        EXPECT_TRUE(refused.closed);
        EXPECT_EQ(refused.received, "");

        TlClient next(port, kitvault);
        next.Send(TlRequest(4, "ARTDEF:A"), kitvault);
        next.Pump(kitvault, 8);
        EXPECT_EQ(next.received, TlFrame(0, 4, ""));
    }
}

TEST_F(TlListenerFixture, CloseRequestEndsThePeerSilentlyAndListensAgain)
{
    for (TunerListenerBase* listener : {static_cast<TunerListenerBase*>(&tuner), static_cast<TunerListenerBase*>(&kitvault)})
    {
        port = TlFreePort();
        Start(*listener);
        {
            TlClient client(port, tuner);
            client.Send(TlRequest(5, "CLOSE:"), *listener);
            client.Pump(*listener, 1);
            EXPECT_TRUE(client.closed);
            EXPECT_EQ(client.received, "");
        }
        EXPECT_TRUE(listener->IsListening());
        TlClient again(port, *listener);
        again.Send(TlRequest(6, "X:"), *listener);
        again.Pump(*listener, 8, 0.3f);
        EXPECT_EQ(again.received, TlFrame(0, 6, ""));
        listener->Shutdown();
    }
}

TEST_F(TlListenerFixture, ShutdownSaysClosingToTheConnectedPeer)
{
    Start(tuner);
    TlClient client(port, tuner);
    client.Send(TlRequest(2, "X:"), tuner);
    client.Pump(tuner, 8);
    tuner.Shutdown();
    EXPECT_FALSE(tuner.IsListening());
    client.Pump(tuner, 8 + 16);
    EXPECT_EQ(client.received, TlFrame(0, 2, "") + TlFrame(8, -1, std::string("Closing", 8)));
}

TEST_F(TlListenerFixture, RemotePeersMustAuthenticateBeforeAnyCommand)
{
    const std::string token = "0123456789abcdef";
    struct Case
    {
        const char* name;
        std::string first;
        std::string reply; // to the first request
        bool served;       // a later command is answered
    };
    const Case cases[] = {
        {"right token", "AUTH:" + token, TlFrame(8, 11, std::string("AUTH:OK", 8)), true},
        {"wrong token", "AUTH:0123456789abcdeX", "", false},
        {"command first", "LSQ:", "", false},
    };
    tuner.SetPolicyForTests(TunerPeerPolicy(token), true);
    Start(tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tuner2Listener::SetTunerActive(false);
        TlClient client(port, tuner);
        client.Send(TlRequest(11, c.first), tuner);
        client.Pump(tuner, c.reply.empty() ? 1 : c.reply.size());
        EXPECT_EQ(client.received, c.reply);
        EXPECT_EQ(client.closed, !c.served);
        EXPECT_FALSE(Tuner2Listener::IsTunerActive()); // nothing ran
        if (!c.served)
            continue;
        client.Send(TlRequest(12, "LSQ:"), tuner);
        client.Pump(tuner, c.reply.size() + 8);
        EXPECT_EQ(client.received, c.reply + TlFrame(0, 12, ""));
        EXPECT_TRUE(Tuner2Listener::IsTunerActive());
    }
}

} // namespace

namespace
{
std::string TlReply(int32_t tag, const std::string& payload)
{
    return TlFrame(uint32_t(payload.size()), tag, payload);
}

std::string TlTrackerValue(void*)
{
    return "v";
}
}  // namespace

TEST_F(TlListenerFixture, CommandsAnswerFromTheCommandTable)
{
    using namespace std::string_literals;
    tuner.AddTracker("Speed", nullptr, &TlTrackerValue);
    struct Case
    {
        const char* request;
        std::string payload;
    };
    const Case cases[] = {
        {"LSQ:", ""},  // no Lua state announced
        {"CMD:7:x", "ERR:Invalid Lua State\0"s},
        {"CMD:-1:x", "ERR:Invalid Lua State\0"s},
        {"CMD:x", "ERR:Invalid Lua State\0"s},
        {"TREE:-1", "-1\0"s},
        {"TREE:0", ""},
        {"STRACKERS:", "TrackerList\0Speed\0"s},
        {"HOTLOAD:ARTDEF:Rock", "ArtDef reload queued\0"s},
        {"HOTLOAD:UI:Panel", "UI reload queued\0"s},
        {"HOTLOAD:BLP:x:Pack", "BLP reload queued\0"s},
        {"HOTLOAD:BLP:Pack", ""},
        {"HOTLOAD:ARTDEF", ""},
        {"LOAD:test", ""},
        {"NOPE:0:x", ""},
        {"cmd:0:x", ""},  // case matters
    };
    Start(tuner);
    TlClient client(port, tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        client.received.clear();
        client.Send(TlRequest(11, c.request), tuner);
        const std::string expected = TlReply(11, c.payload);
        client.Pump(tuner, expected.size());
        EXPECT_EQ(client.received, expected);
    }

    client.received.clear();
    client.Send(TlRequest(12, "APP:"), tuner);
    client.Pump(tuner, 8 + 32 + 2);
    client.Settle(tuner);
    ASSERT_GT(client.received.size(), 8u + 32u);
    const std::string block = client.received.substr(8, 32);
    EXPECT_EQ(block, "Vlq6\0Aurevant VI"s + std::string(32 - 16, '\0'));
    const std::string path = client.received.substr(40);
    EXPECT_EQ(path.back(), '\0');
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(path.size() > 7 && path.compare(path.size() - 7, 6, "/Debug") == 0) << path;
}

TEST_F(TlListenerFixture, StartedTrackerSendsEveryFrameUntilStoppedWithItsTag)
{
    tuner.AddTracker("Speed", nullptr, &TlTrackerValue);
    Start(tuner);
    TlClient client(port, tuner);
    client.Send(TlRequest(5, "START_TRACKER:0"), tuner);
    client.Send(TlRequest(8, "START_TRACKER:9"), tuner);  // beyond the table: never sends
    const std::string value = TlReply(5, std::string("v", 2));
    const std::string expected = TlReply(5, "") + TlReply(8, "") + value + value;
    client.Pump(tuner, expected.size());
    // The two empty START replies, then one value with tag 5 per frame.
    EXPECT_EQ(client.received.substr(0, expected.size()), expected);

    client.Send(TlRequest(6, "STOP_TRACKER:"), tuner);  // another tag leaves it running
    client.received.clear();
    client.Pump(tuner, 3 * value.size());
    EXPECT_NE(client.received.find(value), std::string::npos);

    client.Send(TlRequest(5, "STOP_TRACKER:"), tuner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (client.received.find(TlReply(5, "")) == std::string::npos && std::chrono::steady_clock::now() < end)
        client.Step(tuner, 0.05f);  // drain until the stop reply has been seen
    client.received.clear();
    client.Settle(tuner);
    EXPECT_EQ(client.received, "");
}
