#include "LogCapture.h"
#include "SocketPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace OmbrelLive;
using namespace OmbrelLiveTest;

namespace HostilePeerTests
{
// One scripted Python peer per case. We connect, optionally send, and read everything; the
// case ends either closed by us (with its log line) or with the peer gone and our socket still
// reporting connected until Close.
struct HostileCase
{
    const char* name;
    std::string steps;
    uint32_t socketBufferSize;
    uint32_t ringSize;
    uint32_t bytesWeSend;
    // The peer's bytes: what we read is their prefix, all of them when `whole`.
    std::vector<uint8_t> peerBytes;
    bool whole;
    bool closedByUs;
    const char* logLine;
    // The peer reads nothing: our send stays in flight until we close.
    bool neverReads = false;
};

const std::string kCutProxy = "PROXY TCP4 192.168.0.1 10.0.0.2 999 443\r\n";

std::vector<uint8_t> Bytes(const std::string& text, const std::vector<uint8_t>& then = {})
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), then.begin(), then.end());
    return bytes;
}

// Updates keep returning while the send cannot move, the socket stays connected, then we close
// without lingering on the unsent bytes.
void EndStuckSend(SocketMgr& manager, TCPSocket& socket)
{
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < 50; ++n)
    {
        manager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "Update never waits on the peer";
    SocketStatus status;
    socket.GetStatus(status);
    EXPECT_TRUE(status.connected && status.sending);
    EXPECT_TRUE(socket.IsConnected());
    SetNoLinger(socket);
    EXPECT_TRUE(socket.Close().ok);
}

TEST(HostilePeer, EveryCaseEndsClosedWithItsBytesIntact)
{
    const HostileCase cases[] = {
        {"proxy line cut after 20 bytes",
         "send:" + ToHex(reinterpret_cast<const uint8_t*>(kCutProxy.data()), 20) + " close", 0x4000, 0x10000, 0,
         Bytes(kCutProxy.substr(0, 20)), true, false, nullptr},
        {"64 KiB without CR LF", "send:50524f585920544350342031 sendn:65524 sleep:100 close", 0x4000, 0x10000, 0,
         Bytes("PROXY TCP4 1", Pattern(65524)), true, false, nullptr},
        {"1 MiB into a 16 KiB ring", "sendn:1048576", 0x4000, 0x4000, 0, Pattern(1048576), false, true,
         "Buffer too small!"},
        {"reset during our 200,000-byte send", "read:30000 reset", 4096, 4096, 200000, {}, true, true, ": Error "},
        {"close in the middle of the payload", "sendn:30001 close", 0x4000, 0x10000, 0, Pattern(30001), true, false,
         nullptr},
        {"never reads our 2 MiB", "noread", 4096, 4096, 2 << 20, {}, true, true, ": Close", true},
    };
    for (const HostileCase& hostile : cases)
    {
        SCOPED_TRACE(hostile.name);
        LogCapture log;
        SocketPeer peer(hostile.steps);
        auto manager = Win32SocketMgr::Create("hostile", hostile.socketBufferSize, hostile.ringSize);
        std::shared_ptr<TCPSocket> socket = ConnectTo(*manager, peer.Port());
        ASSERT_TRUE(socket);
        if (hostile.bytesWeSend)
        {
            const std::vector<uint8_t> data = Pattern(hostile.bytesWeSend);
            socket->Send(data.data(), hostile.bytesWeSend);
            if (hostile.neverReads)
                EndStuckSend(*manager, *socket);
            ASSERT_TRUE(PumpUntil(*manager, [&] { return socket->GetHandle() < 0; }));
        }
        std::vector<uint8_t> received;
        std::vector<uint8_t> chunk(4096);
        const bool ended = PumpUntil(*manager, [&] {
            uint32_t count = 0;
            if (socket->Receive(chunk.data(), uint32_t(chunk.size()), &count).ok)
                received.insert(received.end(), chunk.begin(), chunk.begin() + count);
            // IsConnected turns false on the peer's close while its last bytes may still wait in
            // the system's buffer, so a peer-closed case ends when all of them arrived.
            return socket->GetHandle() < 0 ||
                   (hostile.whole && received.size() >= hostile.peerBytes.size() && !socket->IsConnected());
        });
        ASSERT_TRUE(ended);
        ASSERT_LE(received.size(), hostile.peerBytes.size());
        EXPECT_TRUE(std::equal(received.begin(), received.end(), hostile.peerBytes.begin())) << "intact and in order";
        if (hostile.whole)
        {
            EXPECT_EQ(hostile.peerBytes.size(), received.size());
        }
        SocketStatus status;
        socket->GetStatus(status);
        if (hostile.closedByUs)
        {
            EXPECT_EQ(-1, socket->GetHandle());
            EXPECT_FALSE(status.connected);
            EXPECT_GE(log->Count(hostile.logLine), 1u);
            EXPECT_EQ(1u, log->Count(": Close"));
        }
        else
        {
            EXPECT_TRUE(status.connected) << "the peer's close shows in IsConnected only";
            EXPECT_FALSE(socket->IsConnected());
            // A closed peer is not asked again: no receive line after the bytes ran out.
            const size_t receives = log->Count("Async recv successfully");
            for (int n = 0; n < 20; ++n)
                manager->Update();
            EXPECT_EQ(receives, log->Count("Async recv successfully"));
            EXPECT_EQ(0u, log->Count("Async recv fail"));
            EXPECT_TRUE(socket->Close().ok);
        }
        socket->GetStatus(status);
        EXPECT_FALSE(status.connected || status.sending || status.receiving || status.pendingSendBytes);
        EXPECT_FALSE(socket->ParseProxyHeader()) << "closed: nothing to peek";
    }
}
} // namespace HostilePeerTests
