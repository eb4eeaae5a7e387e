/*
 * Sends real bytes between loopback sockets and checks what arrives, what is refused and when a
 * connection is dropped. The far end is either our own listener, through MakePair, or a scripted
 * peer process. A send goes out through staging, later ones queue behind the one in flight, and
 * received bytes wait in a ring until Receive copies them out. The receive loop starts with the
 * first Receive or GetAvailable call, and the tests then pump the manager's Update until a
 * condition holds or two seconds pass.
 */
#include "LogCapture.h"
#include "OmbrelLive/Core/Log.h"
#include "Platform/Time.h"
#include "SocketPeer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace OmbrelLive;
using namespace OmbrelLiveTest;

namespace TCPSocketLoopbackTests
{
// Members are destroyed in reverse order, so the three socket pointers are released before the
// manager, which then finds none of them held from outside.
struct Pair
{
    std::shared_ptr<Win32SocketMgr> manager = Win32SocketMgr::Create("pair", 0x4000, 0x10000);
    std::shared_ptr<TCPSocket> listener, client, accepted;
};

// Builds the pair on one thread: the system completes the client's connect from the listen
// backlog, so Accept can follow it. The result goes into a reference because ASSERT macros return
// without a value and need a void function.
void MakePair(Pair& pair)
{
    // Port 0 lets the system choose a free port, which is read back below for the client.
    ASSERT_TRUE(pair.manager->CreateListenSocket(0, pair.listener).ok);
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_TRUE(pair.listener->GetLocalAddress(&ip, &port).ok);
    EXPECT_EQ(kLoopback, ip) << "an empty bind name listens on loopback";
    pair.client = ConnectTo(*pair.manager, port);
    ASSERT_TRUE(pair.client);
    ASSERT_TRUE(pair.listener->Accept(pair.accepted, 0, 0).ok);
    ASSERT_TRUE(pair.accepted);
}

TEST(TCPSocket, OurListenerAcceptsOurClient)
{
    Pair pair;
    MakePair(pair);
    // The array holds a sixth byte, the terminator; only the 5 letters are sent and compared.
    const uint8_t hello[] = "hello";
    ASSERT_TRUE(pair.client->Send(hello, 5).ok);
    const std::vector<uint8_t> got = ReceiveAll(*pair.manager, *pair.accepted, 5);
    EXPECT_EQ(std::vector<uint8_t>(hello, hello + 5), got);
    uint32_t peerIp = 0;
    EXPECT_TRUE(pair.accepted->GetPeerAddress(&peerIp, nullptr).ok);
    EXPECT_EQ(kLoopback, peerIp);
    EXPECT_STREQ("No Proxy Data", pair.accepted->GetProxyAddress(&peerIp, nullptr).message);
    // One of the two outputs may be null, as in the call for peerIp above, but not both.
    EXPECT_STREQ("Invalid Paramaters", pair.accepted->GetPeerAddress(nullptr, nullptr).message);
}

TEST(TCPSocket, RefusalsOfClosedAndUnconnectedSockets)
{
    auto manager = Win32SocketMgr::Create("refuse", 0x4000, 0x10000);
    auto socket = manager->CreateSocket(SocketMgr::kInvalidHandle, 0, 0);
    uint8_t byte = 0;
    uint32_t count = 9;
    // Arguments are checked before the connection: a null buffer or a zero size is reported as
    // such even though this socket is not connected either.
    EXPECT_STREQ("Invalid Parameters", socket->Send(nullptr, 1).message);
    EXPECT_STREQ("Invalid Parameters", socket->Send(&byte, 0).message);
    EXPECT_STREQ("Not Connected", socket->Send(&byte, 1).message);
    EXPECT_STREQ("Not Connected", socket->Receive(&byte, 1, &count).message);
    EXPECT_STREQ("Host Name can't be NULL", socket->Bind(nullptr, 0).message);
    EXPECT_STREQ("Invalid host name", socket->Connect(nullptr, 1).message);
    EXPECT_TRUE(socket->Close().ok);
    EXPECT_EQ(-1, socket->GetHandle());
    EXPECT_STREQ("Invalid Socket", socket->Listen().message);
    EXPECT_STREQ("Invalid Socket", socket->ConnectIPv4(kLoopback, 1).message);
    // The socket is already closed here, yet the answer names the option, so its access is checked
    // before the handle.
    SocketOption readOnly(SOL_SOCKET, SO_RCVBUF, 0, SocketOption::kRead);
    EXPECT_STREQ("Option does not have Write ability", socket->SetOption(readOnly).message);
    EXPECT_EQ(0, socket->GetAvailable());
}

TEST(TCPSocket, LargeSendGrowsStagingAndEchoesIntact)
{
    LogCapture log;
    SocketPeer peer("echo");
    auto manager = Win32SocketMgr::Create("echo", 16384, 65536);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    // The pattern repeats every 251 bytes, which divides no power-of-two block, so a lost or
    // doubled block would shift the values. 200000 bytes exceed the 131072 of staging, which must
    // grow, and also the 65536 of the ring, so the echo has to be drained while it arrives.
    const std::vector<uint8_t> data = Pattern(200000);
    ASSERT_TRUE(socket->Send(data.data(), uint32_t(data.size())).ok);
    EXPECT_EQ(1u, log->Count("WARNING Increasing size of send buffer from 131072 bytes to 200000 bytes!"));
    EXPECT_EQ(data, ReceiveAll(*manager, *socket, data.size()));
}

TEST(TCPSocket, SendsWhileOneIsInFlightArriveInOrderAsOneQueuedBlock)
{
    SocketPeer peer("sleep:300 drain");
    auto manager = Win32SocketMgr::Create("queue", 4096, 4096);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    const std::vector<uint8_t> data = Pattern(3 << 20);
    // The 3145728 bytes go out as 2097152, 600000 and 448576. The first part is in flight and not
    // counted as pending, so the two queued ones must add up to 1048576.
    const uint32_t first = 2 << 20, second = 600000;
    ASSERT_TRUE(socket->Send(data.data(), first).ok);
    SocketStatus status;
    socket->GetStatus(status);
    ASSERT_TRUE(status.sending);
    ASSERT_TRUE(socket->Send(data.data() + first, second).ok);
    ASSERT_TRUE(socket->Send(data.data() + first + second, uint32_t(data.size()) - first - second).ok);
    socket->GetStatus(status);
    EXPECT_EQ(data.size() - first, status.pendingSendBytes);
    // Both conditions are needed: pending can reach 0 when the queued block moves into flight,
    // while its bytes are still being sent.
    ASSERT_TRUE(PumpUntil(*manager, [&] {
        socket->GetStatus(status);
        return !status.sending && status.pendingSendBytes == 0;
    }));
    // Closing comes before ReadLine, which blocks until the peer prints a line: the peer sees the
    // end of the stream only once this side is closed.
    socket->Close();
    const std::string drained = peer.ReadLine();
    std::string expected = "drained " + std::to_string(data.size());
    EXPECT_EQ(0u, drained.find(expected)) << drained;
}

TEST(TCPSocket, EmptyRingPeekAndReceive)
{
    Pair pair;
    MakePair(pair);
    uint8_t buffer[16];
    // Starting at 9 shows that the 0 checked below was really written by the calls.
    uint32_t count = 9;
    EXPECT_TRUE(pair.accepted->Receive(buffer, sizeof(buffer), &count).ok) << "the first call starts the receive loop";
    const Result empty = pair.accepted->Receive(buffer, sizeof(buffer), &count);
    EXPECT_STREQ("Buffer Empty", empty.message);
    EXPECT_EQ(0u, count);
    const uint8_t bytes[] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(pair.client->Send(bytes, 5).ok);
    ASSERT_TRUE(PumpUntil(*pair.manager, [&] { return pair.accepted->GetAvailable() == 5; }));
    uint8_t peeked[16] = {}, received[16] = {};
    uint32_t peekCount = 0, receiveCount = 0;
    // Peek copies without consuming, so all 5 bytes are still there for the Receive, which asks
    // for 16 and gets what there is.
    ASSERT_TRUE(pair.accepted->Peek(peeked, 3, &peekCount).ok);
    EXPECT_EQ(3u, peekCount);
    EXPECT_EQ(5, pair.accepted->GetAvailable());
    ASSERT_TRUE(pair.accepted->Receive(received, sizeof(received), &receiveCount).ok);
    EXPECT_EQ(5u, receiveCount);
    EXPECT_EQ(0, std::memcmp(peeked, received, 3));
    EXPECT_EQ(0, std::memcmp(bytes, received, 5));
}

TEST(TCPSocket, SixteenByteRingWraps)
{
    auto manager = Win32SocketMgr::Create("wrap", 16, 16);
    // Built directly rather than by CreateSocket, so the ring can be filled and read by hand
    // without any traffic.
    Win32TCPSocket socket(manager.get(), SocketMgr::kInvalidHandle, 16, 16);
    uint8_t first[10], second[10], out[16];
    for (uint8_t n = 0; n < 10; ++n)
        first[n] = n, second[n] = uint8_t(100 + n);
    uint32_t count = 0;
    ASSERT_TRUE(socket.WriteToBuffer(first, 10).ok);
    // The read asks for 16 and gets the 10 stored, which moves the start to position 10. The next
    // write then fills 10 to 15 and wraps round.
    ASSERT_TRUE(socket.ReadFromBuffer(out, 16, &count, true).ok);
    ASSERT_TRUE(socket.WriteToBuffer(second, 10).ok);
    // Bytes 7 to 10 of the second write sit at positions 0 to 3.
    uint8_t head[4];
    ASSERT_TRUE(socket.ReadFromBuffer(out, 6, &count, true).ok);
    // The final false reads without consuming; the true above moved the start past the 6 bytes at
    // the end of the ring.
    ASSERT_TRUE(socket.ReadFromBuffer(head, 4, &count, false).ok);
    EXPECT_EQ(0, std::memcmp(head, second + 6, 4));
    EXPECT_EQ(4u, count);

    Win32TCPSocket again(manager.get(), SocketMgr::kInvalidHandle, 16, 16);
    ASSERT_TRUE(again.WriteToBuffer(first, 10).ok);
    ASSERT_TRUE(again.ReadFromBuffer(out, 16, &count, true).ok);
    ASSERT_TRUE(again.WriteToBuffer(second, 10).ok);
    // Here a single read crosses the wrap: 6 bytes from the end and 4 from the beginning have to
    // be joined in order.
    ASSERT_TRUE(again.ReadFromBuffer(out, 16, &count, true).ok);
    EXPECT_EQ(10u, count);
    EXPECT_EQ(0, std::memcmp(out, second, 10));
    EXPECT_STREQ("Buffer Full", again.WriteToBuffer(out, 17).message);
    // The full 16 bytes fit, so no slot is held back to tell a full ring from an empty one.
    EXPECT_TRUE(again.WriteToBuffer(out, 16).ok);
}

TEST(TCPSocket, ReceiveLargerThanTheRingClosesTheSocket)
{
    LogCapture log;
    SocketPeer peer("sendn:40000 sleep:200");
    auto manager = Win32SocketMgr::Create("small", 16384, 4096);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    // Starts the receive loop. One receive can bring up to 16384 bytes into scratch, four times
    // what the 4096-byte ring can take, and an overflow closes the socket.
    EXPECT_EQ(0, socket->GetAvailable());
    EXPECT_TRUE(PumpUntil(*manager, [&] { return socket->GetHandle() < 0; }));
    EXPECT_GE(log->Count("Buffer too small! Bytes attempted/Space left/Size:"), 1u);
    SocketStatus status;
    socket->GetStatus(status);
    EXPECT_FALSE(status.connected);
}

TEST(TCPSocket, PeerCloseShowsInIsConnectedButNotInStatus)
{
    SocketPeer peer("send:616263 close");
    auto manager = Win32SocketMgr::Create("closed", 0x4000, 0x10000);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    EXPECT_EQ(0, socket->GetAvailable());
    // IsConnected notices the peer's close by itself, while the status flag stays set until our
    // own Close below.
    EXPECT_TRUE(PumpUntil(*manager, [&] { return !socket->IsConnected(); }));
    const std::vector<uint8_t> got = ReceiveAll(*manager, *socket, 3);
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), got) << "bytes before the close are kept";
    SocketStatus status;
    socket->GetStatus(status);
    EXPECT_TRUE(status.connected);
    EXPECT_TRUE(socket->Close().ok);
    socket->GetStatus(status);
    EXPECT_FALSE(status.connected);
}

// The idle rule of a full queue, with the project's fixed test clock (seconds).
TEST(TCPSocket, FullQueueIdleFiveMinutesDropsTheConnection)
{
    LogCapture log;
    SocketPeer peer("noread");
    auto manager = Win32SocketMgr::Create("idle", 4096, 4096);
    constexpr int64_t kStart = 1800000000;
    Platform::SetFixedTimeForTests(kStart);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    // One byte over 16 MiB (16777216), enough to put the queue past the size limit of the idle
    // rule. The 1 MiB sent first must stay in flight, or this block would not queue.
    const std::vector<uint8_t> data = Pattern(16777217);
    ASSERT_TRUE(socket->Send(data.data(), 1 << 20).ok);
    SocketStatus status;
    socket->GetStatus(status);
    ASSERT_TRUE(status.sending);
    ASSERT_TRUE(socket->Send(data.data(), uint32_t(data.size())).ok);
    Platform::SetFixedTimeForTests(kStart + 300);
    EXPECT_TRUE(socket->Send(data.data(), 1).ok) << "exactly 300,000 ms still queues";
    // One second more makes 301,000 ms without progress, past the limit of 300,000. The clock is
    // fixed, so the idle time is exact however long the test takes.
    Platform::SetFixedTimeForTests(kStart + 301);
    // The refused Send below closes the socket itself, so the linger option has to be set
    // beforehand.
    SetNoLinger(*socket);
    const Result dropped = socket->Send(data.data(), 1);
    Platform::ClearFixedTimeForTests();
    EXPECT_STREQ("Buffer Too Large and Inactive", dropped.message);
    EXPECT_EQ(-1, socket->GetHandle());
    EXPECT_EQ(1u, log->Count("Send buffer is > 16MB and has been inactive for 5 minutes!"));
}

TEST(TCPSocket, QueueCeilingClosesWithoutTheIdleRule)
{
    LogCapture log;
    SocketPeer peer("noread");
    auto manager = Win32SocketMgr::Create("ceiling", 4096, 4096);
    auto socket = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(socket);
    std::vector<uint8_t> block(64 << 20, 7);
    // This 1 MiB goes into flight and does not count towards the queue, so exactly four blocks fit
    // (4 x 67108864 = 268435456) and the fifth is refused.
    ASSERT_TRUE(socket->Send(block.data(), 1 << 20).ok);
    SetNoLinger(*socket);
    Result result = Result::kOK;
    int sends = 0;
    // The bound of 10 ends the loop should the ceiling never be reached.
    while (result.ok && sends < 10)
        result = socket->Send(block.data(), uint32_t(block.size())), ++sends;
    EXPECT_EQ(5, sends) << "four 64 MiB blocks fill the 256 MiB ceiling";
    EXPECT_STREQ("Buffer Too Large", result.message);
    EXPECT_EQ(-1, socket->GetHandle());
    EXPECT_EQ(1u, log->Count("Dropping connection!"));
}

// A loopback port nobody listens on: bound, read back, then closed.
uint16_t ClosedPort(SocketMgr& manager)
{
    auto probe = manager.CreateSocket(SocketMgr::kInvalidHandle, 0, 0);
    uint16_t port = 0;
    // A function that returns a value can't use ASSERT macros, so a failure here is recorded and
    // the function goes on.
    EXPECT_TRUE(probe->Bind("127.0.0.1", 0).ok);
    EXPECT_TRUE(probe->GetLocalAddress(nullptr, &port).ok);
    probe->Close();
    return port;
}

TEST(TCPSocket, NonBlockingConnectEndsOnlyWhenTheSocketErrorSaysSo)
{
    struct Case
    {
        bool listening;
        const char* failure;
    };
    // A null failure marks the case that must connect; the other text is what the log must give as
    // the reason.
    const Case cases[] = {{true, nullptr}, {false, "Connection refused"}};
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.listening ? "listening port" : "closed port");
        // Made anew for each case, so the counts below see the lines of one connect only.
        LogCapture log;
        auto manager = Win32SocketMgr::Create("nonblocking", 0x4000, 0x10000);
        std::shared_ptr<TCPSocket> listener;
        uint16_t port = 0;
        if (item.listening)
        {
            ASSERT_TRUE(manager->CreateListenSocket(0, listener).ok);
            ASSERT_TRUE(listener->GetLocalAddress(nullptr, &port).ok);
        }
        else
            port = ClosedPort(*manager);
        auto socket = manager->CreateSocket(SocketMgr::kInvalidHandle, 0, 0);
        // Set before connecting, so ConnectIPv4 can return while the attempt is still open. Its ok
        // says nothing about the outcome, which shows only once the status has left connecting.
        ASSERT_TRUE(socket->SetNonBlocking(true).ok);
        ASSERT_TRUE(socket->ConnectIPv4(kLoopback, port).ok) << "a connect in progress is no failure";
        SocketStatus status;
        ASSERT_TRUE(PumpUntil(*manager, [&] {
            socket->GetStatus(status);
            return !status.connecting;
        }));
        EXPECT_EQ(item.failure == nullptr, status.connected);
        EXPECT_EQ(item.failure == nullptr, socket->IsConnected());
        if (item.failure)
        {
            EXPECT_EQ(1u, log->Count("Could not connect to 127.0.0.1:" + std::to_string(port) + ": " + item.failure));
            EXPECT_STREQ("Not Connected", socket->Send("x", 1).message);
            continue;
        }
        EXPECT_EQ(1u, log->Count("Connected to 127.0.0.1:" + std::to_string(port)));
        std::shared_ptr<TCPSocket> accepted;
        ASSERT_TRUE(listener->Accept(accepted, 0, 0).ok);
        const uint8_t hello[] = "hi";
        ASSERT_TRUE(socket->Send(hello, 2).ok);
        EXPECT_EQ(std::vector<uint8_t>(hello, hello + 2), ReceiveAll(*manager, *accepted, 2));
    }
}
} // namespace TCPSocketLoopbackTests
