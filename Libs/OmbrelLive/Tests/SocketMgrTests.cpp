/*
 * Checks how a socket manager sizes, lists, counts and releases its sockets, with real loopback
 * connections where traffic matters. CreateSocket puts a socket in the manager's list, which holds
 * a shared reference, so the object lives until both the list and the test let go. Update prunes
 * that list, SetManager moves a socket to another one, and destroying the manager detaches a
 * socket still held outside. Each test makes its own managers, so no list carries over to the
 * next.
 */
#include "LogCapture.h"
#include "SocketPeer.h"

#include <gtest/gtest.h>

using namespace OmbrelLive;
using namespace OmbrelLiveTest;

namespace SocketMgrTests
{
TEST(SocketMgr, BufferSizesMustBePowersOfTwoOrZero)
{
    auto manager = Win32SocketMgr::Create("sizes", 0x4000, 0x10000);
    EXPECT_TRUE(manager->SetSocketBufferSize(16384).ok);
    // 12000 lies between 8192 and 16384, so it is refused, and the 16384 set before must survive
    // the failed call.
    const Result refused = manager->SetSocketBufferSize(12000);
    EXPECT_FALSE(refused.ok);
    EXPECT_STREQ("Socket Buffer size is not a power of 2", refused.message);
    EXPECT_EQ(16384u, manager->GetSocketBufferSize());
    // 1 counts as a power of two and 0 is let through as well, while 3 is refused and leaves the 1
    // in place.
    EXPECT_TRUE(manager->SetMessageBufferSize(1).ok);
    EXPECT_STREQ("Socket Message Buffer size is not a power of 2", manager->SetMessageBufferSize(3).message);
    EXPECT_EQ(1u, manager->GetMessageBufferSize());
    EXPECT_TRUE(manager->SetMessageBufferSize(0).ok);
}

TEST(SocketMgr, ServerConnectionSizesGiveTheRingScratchAndStaging)
{
    auto manager = Win32SocketMgr::Create("server", 16384, 65536);
    // Passing 0 for both sizes takes the manager's own: the ring gets the 65536 message size, the
    // scratch buffer the 16384 socket size, and staging comes to 131072.
    auto socket = std::static_pointer_cast<Win32TCPSocket>(manager->CreateSocket(SocketMgr::kInvalidHandle, 0, 0));
    EXPECT_EQ(65536u, socket->GetRingSize());
    EXPECT_EQ(16384u, socket->GetScratchSize());
    EXPECT_EQ(131072u, socket->GetStagingSize());
    EXPECT_EQ(std::to_string(socket->GetHandle()), socket->GetName());
}

TEST(SocketMgr, ListOperations)
{
    auto manager = Win32SocketMgr::Create("list", 0x4000, 0x10000);
    auto other = Win32SocketMgr::Create("other", 0x4000, 0x10000);
    auto socket = manager->CreateSocket(SocketMgr::kInvalidHandle, 0, 0);
    // CreateSocket has already listed the socket, so adding it again succeeds without a second
    // entry.
    EXPECT_TRUE(manager->AddSocket(socket).ok);
    EXPECT_EQ(1u, manager->GetSocketCount());
    EXPECT_EQ(socket, manager->CreateSocket(socket->GetHandle(), 0, 0));
    EXPECT_EQ(socket, manager->FindSocket(socket->GetHandle()));
    EXPECT_FALSE(manager->FindSocket(12345));
    EXPECT_STREQ("NULL Socket", manager->RemoveSocket(nullptr).message);
    EXPECT_STREQ("Socket Not Found", other->RemoveSocket(socket).message);

    // Moving takes the socket out of the old list and into the new one. Once removed it has no
    // manager, and a later move is refused even with a valid target.
    EXPECT_TRUE(socket->SetManager(other.get()).ok);
    EXPECT_EQ(0u, manager->GetSocketCount());
    EXPECT_EQ(socket, other->FindSocket(socket->GetHandle()));
    EXPECT_STREQ("NULL manager passed in", socket->SetManager(nullptr).message);
    EXPECT_TRUE(other->RemoveSocket(socket).ok);
    EXPECT_STREQ("No manager", socket->SetManager(manager.get()).message);
}

TEST(SocketMgr, UpdateDropsSocketsNobodyElseHoldsOnceDrained)
{
    SocketPeer peer("noread");
    auto manager = Win32SocketMgr::Create("drop", 4096, 4096);
    auto idle = manager->CreateSocket(SocketMgr::kInvalidHandle, 0, 0);
    auto sending = ConnectTo(*manager, peer.Port());
    ASSERT_TRUE(sending);
    // After the reset below the list holds the last reference, so this raw pointer stays valid
    // only until an Update drops the socket.
    TCPSocket* kept = sending.get();
    // The peer reads nothing and the buffers are small, so this send stays in flight.
    const std::vector<uint8_t> bulk = Pattern(4 << 20);
    ASSERT_TRUE(sending->Send(bulk.data(), uint32_t(bulk.size())).ok);
    SocketStatus status;
    sending->GetStatus(status);
    ASSERT_TRUE(status.sending);
    manager->Update();
    EXPECT_EQ(2u, manager->GetSocketCount());

    idle.reset();
    sending.reset();
    manager->Update();
    EXPECT_EQ(1u, manager->GetSocketCount()) << "the idle socket goes, the sending one stays";
    EXPECT_TRUE(manager->IsAnySending());
    Abort(*kept);
    manager->Update();
    EXPECT_EQ(0u, manager->GetSocketCount()) << "closed, it no longer sends";
}

TEST(SocketMgr, StatsCountLiveLoopbackSockets)
{
    auto manager = Win32SocketMgr::Create("stats", 0x4000, 0x10000);
    std::shared_ptr<TCPSocket> listener;
    ASSERT_TRUE(manager->CreateListenSocket(0, listener).ok);
    uint16_t port = 0;
    ASSERT_TRUE(listener->GetLocalAddress(nullptr, &port).ok);
    auto client = ConnectTo(*manager, port);
    ASSERT_TRUE(client);
    std::shared_ptr<TCPSocket> accepted;
    ASSERT_TRUE(listener->Accept(accepted, 0, 0).ok);
    // Asking for the available bytes starts this socket's receive loop. Nothing asks the accepted
    // socket, which leaves receivingCount at 1; the listener counts as a socket but not as
    // connected.
    EXPECT_EQ(0, client->GetAvailable());
    SocketMgrStats stats;
    manager->GetStats(stats);
    EXPECT_EQ(3u, stats.socketCount);
    EXPECT_EQ(2u, stats.connectedCount);
    EXPECT_EQ(1u, stats.receivingCount);
    EXPECT_EQ(0u, stats.sendingCount);
    EXPECT_EQ(0u, stats.pendingSendBytes);
}

TEST(SocketMgr, DestroyingAManagerWithAHeldSocketWarnsAndLeavesItUsable)
{
    LogCapture log;
    SocketPeer peer("echo");
    std::shared_ptr<TCPSocket> held;
    {
        // The inner block ends the manager's life while held still refers to the socket. The two
        // instances in the warning are held and the list's own reference.
        auto manager = Win32SocketMgr::Create("going", 0x4000, 0x10000);
        held = ConnectTo(*manager, peer.Port());
        ASSERT_TRUE(held);
        held->SetName("held");
    }
    EXPECT_EQ(1u, log->Count("going: Warning - Socket \"held\" has 2 instances active!"));
    EXPECT_EQ(1u, log->Count("going: Warning - There were 1 sockets in use!"));
    EXPECT_EQ(nullptr, static_cast<Win32TCPSocket&>(*held).GetManager());
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(held->Send(bytes, 3).ok);
    EXPECT_TRUE(held->Close().ok);
}

TEST(SocketMgr, HostInfoListsNoLoopbackAdapter)
{
    auto manager = Win32SocketMgr::Create("host", 0x4000, 0x10000);
    std::vector<HostAdapterInfo> adapters;
    ASSERT_TRUE(manager->GetHostInfo(adapters).ok);
    for (const HostAdapterInfo& adapter : adapters)
    {
        EXPECT_NE("lo", adapter.adapterName);
        EXPECT_FALSE(adapter.ipv4Addresses.empty());
        // The top byte is the first octet of the address: 0x7f000001 >> 24 is 127.
        for (uint32_t address : adapter.ipv4Addresses)
            EXPECT_NE(127u, address >> 24);
    }
}
} // namespace SocketMgrTests
