/*
 * Drives real loopback TCP connections, with a Python peer at the other end, and checks queue
 * limits, refusals, closes and delivery. The Socket tests start no network thread: they step a
 * socket through Update, Pump or UpdateSockets on the test's own thread, so nothing moves between
 * those calls and exact queue states can be checked. The peer's output lines carry its port and,
 * in several tests, what it received. The last test sends its traffic through the network thread
 * instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Network/Socket.h"
#include "Network/SocketRegistry.h"
#include "PeerProcess.h"

using namespace Network;
using NetworkTests::PeerProcess;
using namespace std::chrono_literals;

namespace
{

// A port nothing listens on right now: bind a throwaway socket to port 0 and close it.
uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    uint16_t port = 0;
    // Port 0 lets the system choose and getsockname tells which it took. The result is 0 when
    // either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string Loopback(const std::string& port)
{
    return "tcp://127.0.0.1:" + port;
}

// Runs socket->Update() (on this thread) until done() or 5 s have passed.
bool Pump(Socket& socket, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    // done runs before each Update and may have effects of its own: tests call Accept, Read and
    // Send in it.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        socket.Update();
        std::this_thread::sleep_for(200us);
    }
    return true;
}

std::shared_ptr<Socket> ConnectTo(PeerProcess& peer)
{
    const std::string port = peer.ReadLine();
    // EXPECT, as an ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_FALSE(port.empty()) << "the Python peer did not start";
    std::shared_ptr<Socket> socket = CreateSocket();
    EXPECT_TRUE(socket->Connect(Loopback(port).c_str()));
    EXPECT_TRUE(Pump(*socket, [&] { return socket->IsConnected(); }));
    return socket;
}

TEST(Socket, SendQueuesUpToOneMebibyte)
{
    std::shared_ptr<Socket> idle = CreateSocket();
    const char byte = 'x';
    EXPECT_FALSE(idle->Send(&byte, 1)); // not connected

    PeerProcess peer("count");
    std::shared_ptr<Socket> socket = ConnectTo(peer);
    ASSERT_TRUE(socket->IsConnected());
    EXPECT_FALSE(socket->Send(nullptr, 1));
    EXPECT_FALSE(socket->Send(&byte, 0));

    const std::vector<char> mebibyte(kMaxQueuedSendBytes, 'm');
    // No Update runs until Pump below, so the queue keeps all that is put in.
    EXPECT_TRUE(socket->Send(mebibyte.data(), kMaxQueuedSendBytes));
    EXPECT_TRUE(socket->IsSendPending());
    EXPECT_TRUE(socket->Send(&byte, 1));  // exactly 1048576 queued: accepted
    EXPECT_FALSE(socket->Send(&byte, 1)); // 1048577 queued: refused

    EXPECT_TRUE(Pump(*socket, [&] { return !socket->IsSendPending(); }));
    socket->Close();
    // 1048576 + 1: the refused byte must not have gone out.
    EXPECT_EQ(peer.ReadLine(), "received 1048577");
}

TEST(Socket, ARefusedConnectIsNeverConnected)
{
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    std::shared_ptr<Socket> socket = CreateSocket();
    socket->Connect(Loopback(std::to_string(port)).c_str()); // may fail at once or later
    // At least 100 x 100 us = 10 ms of chances to take the refusal for a success.
    for (int i = 0; i < 100; ++i)
    {
        socket->Update();
        ASSERT_FALSE(socket->IsConnected());
        std::this_thread::sleep_for(100us);
    }
}

TEST(Socket, BadPortsAreRefused)
{
    // Over 65535, not all digits, negative, and no text at all.
    const char* const uris[] = {"127.0.0.1:70000", "127.0.0.1:12x", "tcp://127.0.0.1:-5", nullptr};
    for (const char* uri : uris)
    {
        EXPECT_FALSE(CreateSocket()->Connect(uri)) << (uri ? uri : "null");
        EXPECT_FALSE(CreateSocket()->Bind(uri)) << (uri ? uri : "null");
    }
}

TEST(Socket, AcceptServesOneClient)
{
    const std::string port = std::to_string(FreePort());
    std::shared_ptr<Socket> server = CreateSocket();
    ASSERT_TRUE(server->Bind((":" + port).c_str())); // empty host: loopback
    ASSERT_TRUE(server->Listen());
    EXPECT_FALSE(server->Accept()); // nobody yet

    PeerProcess client("client " + port);
    // A listening socket is neither connecting nor connected, so Pump's Update leaves it alone
    // while Accept is tried again.
    ASSERT_TRUE(Pump(*server, [&] { return server->Accept(); }));
    ASSERT_TRUE(Pump(*server, [&] { return server->IsConnected(); }));
    EXPECT_FALSE(server->Accept());

    std::string received;
    ASSERT_TRUE(Pump(*server, [&] {
        char buffer[16];
        uint32_t count = 0;
        // BytesAvailable starts the receiving; Read runs only once bytes are there.
        if (server->BytesAvailable() > 0 && server->Read(buffer, sizeof(buffer), &count))
            received.append(buffer, count);
        return received.size() >= 5;
    }));
    EXPECT_EQ(received, "hello");

    ASSERT_TRUE(server->Send("world", 5));
    ASSERT_TRUE(Pump(*server, [&] { return !server->IsSendPending(); }));
    server->Close();
    EXPECT_EQ(client.ReadLine(), "got world");
}

TEST(Socket, APeerCloseClosesTheSocketAtTheNextUpdate)
{
    PeerProcess peer("close");
    std::shared_ptr<Socket> socket = ConnectTo(peer);
    // Without a receive under way, Update never calls recv and would not see the peer close.
    EXPECT_EQ(socket->BytesAvailable(), 0u); // starts receiving
    ASSERT_TRUE(Pump(*socket, [&] { return !socket->IsConnected(); }));
    EXPECT_EQ(socket->BytesAvailable(), 0u);
    // Starts at 1 to show that a failed Read writes 0.
    uint32_t count = 1;
    EXPECT_FALSE(socket->Read(nullptr, 100, &count));
    EXPECT_EQ(count, 0u);
}

TEST(Socket, MoreThanTheRingHoldsUnreadClosesTheSocket)
{
    // 204800 bytes against a ring of 131072: 16 full chunks of 8192 fit, and the next finds no
    // room.
    PeerProcess peer("send 204800");
    std::shared_ptr<Socket> socket = ConnectTo(peer);
    socket->BytesAvailable();
    uint32_t most = 0;
    ASSERT_TRUE(Pump(*socket, [&] {
        most = std::max(most, socket->BytesAvailable());
        return !socket->IsConnected();
    }));
    // One chunk arrives per Update, so the ring was seen nearly full before it overflowed.
    EXPECT_GT(most, kReceiveRingBytes - 2 * kReceiveChunkBytes);
    EXPECT_LE(most, kReceiveRingBytes);
    EXPECT_EQ(socket->BytesAvailable(), 0u);
}

TEST(Socket, APeerResetWhileSendingIsAFailureNotASignal)
{
    PeerProcess peer("reset");
    std::shared_ptr<Socket> socket = ConnectTo(peer);
    const std::vector<char> chunk(65536, 'r');
    uint64_t queued = 0;
    EXPECT_TRUE(Pump(*socket, [&] {
        // At most 4 MiB, or 64 chunks, are queued; a chunk refused because the queue is over its
        // limit is offered again on the next round.
        if (queued < 4u * 1024 * 1024 && socket->Send(chunk.data(), static_cast<uint32_t>(chunk.size())))
            queued += chunk.size();
        // No read is started here, so it must be the send that finds the reset.
        return !socket->IsConnected();
    }));
    EXPECT_GT(queued, 0u);
    EXPECT_FALSE(socket->IsSendPending());
    EXPECT_EQ(peer.ReadLine(), "reset");
}

TEST(Socket, ADroppedSocketStillSendsItsQueue)
{
    // Lets released sockets of earlier tests finish and leave the list, so that the count below is
    // steady.
    while (UpdateSockets())
    {
    }
    const uint32_t before = GetSocketCount();
    PeerProcess peer("count");
    {
        // The block's end drops the user's reference with the bytes still unsent; only the list
        // then holds the socket.
        std::shared_ptr<Socket> socket = ConnectTo(peer);
        const std::vector<char> bytes(300000, 'd');
        ASSERT_TRUE(socket->Send(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    EXPECT_EQ(GetSocketCount(), before + 1);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (GetSocketCount() > before && std::chrono::steady_clock::now() < end)
    {
        UpdateSockets();
        std::this_thread::sleep_for(200us);
    }
    EXPECT_EQ(GetSocketCount(), before);
    EXPECT_EQ(peer.ReadLine(), "received 300000");
}

// The same traffic carried by the network thread, as the program runs it.
TEST(NetworkThread, EchoesTwoHundredKibibytesInOrder)
{
    ASSERT_TRUE(Startup(5));
    EXPECT_FALSE(Startup(5));
    {
        PeerProcess peer("echo");
        const std::string port = peer.ReadLine();
        std::shared_ptr<Socket> socket = CreateSocket();
        ASSERT_TRUE(socket->Connect(Loopback(port).c_str()));

        std::vector<uint8_t> sent(200 * 1024);
        // Neighbouring bytes differ (0, 221, 187 come first), so a stream shifted by one byte
        // cannot compare equal.
        for (size_t i = 0; i < sent.size(); ++i)
            sent[i] = static_cast<uint8_t>((i * 7919) >> 3);
        std::vector<uint8_t> received;
        bool queued = false;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (received.size() < sent.size() && std::chrono::steady_clock::now() < end)
        {
            // Send refuses until connected, so it is tried each round; 204800 bytes fit the 1 MiB
            // limit in one call.
            if (!queued && socket->IsConnected())
                queued = socket->Send(sent.data(), static_cast<uint32_t>(sent.size()));
            uint8_t buffer[20000];
            uint32_t count = 0;
            // The ring holds 131072 bytes and the echo has 204800, so reading must keep pace. The
            // call that starts receiving returns true with count 0 and adds nothing.
            if (socket->Read(buffer, sizeof(buffer), &count))
                received.insert(received.end(), buffer, buffer + count);
            // Saves waiting out the 5 ms interval.
            EXPECT_TRUE(WakeThread());
            std::this_thread::sleep_for(200us);
        }
        ASSERT_TRUE(queued);
        ASSERT_EQ(received.size(), sent.size());
        EXPECT_TRUE(received == sent);
        socket->Close();
        EXPECT_EQ(peer.ReadLine(), "echoed 204800");
    }
    Shutdown();
    EXPECT_FALSE(WakeThread());
}

} // namespace
