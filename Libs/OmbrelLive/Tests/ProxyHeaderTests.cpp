#include "LogCapture.h"
#include "SocketPeer.h"

#include <gtest/gtest.h>

#include <random>

using namespace OmbrelLive;
using namespace OmbrelLiveTest;

namespace ProxyHeaderTests
{
const std::string kGood = "PROXY TCP4 192.168.0.1 10.0.0.2 999 443\r\n";
const std::string kPayload = "payload-after-the-header";

std::string Hex(const std::string& text)
{
    return ToHex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// An accepted connection whose Python client writes the steps' bytes.
struct Accepted
{
    explicit Accepted(const std::string& steps)
    {
        if (!manager->CreateListenSocket(0, listener).ok)
            return;
        uint16_t port = 0;
        listener->GetLocalAddress(nullptr, &port);
        listener->SetNonBlocking(true);
        peer = std::make_unique<SocketPeer>("connect:" + std::to_string(port) + " " + steps);
        PumpUntil(*manager, [&] { return listener->Accept(socket, 0, 0).ok; });
    }
    // Starts the receive loop and waits for `count` bytes.
    bool WaitFor(int32_t count)
    {
        return socket && PumpUntil(*manager, [&] { return socket->GetAvailable() >= count; });
    }
    std::string Rest()
    {
        std::vector<uint8_t> bytes = ReceiveAll(*manager, *socket, size_t(socket->GetAvailable()));
        return std::string(bytes.begin(), bytes.end());
    }
    std::shared_ptr<Win32SocketMgr> manager = Win32SocketMgr::Create("proxy", 0x4000, 0x10000);
    std::shared_ptr<TCPSocket> listener, socket;
    std::unique_ptr<SocketPeer> peer;
};

// A listener of our own; each Stream is a fresh accepted connection whose client wrote `bytes`.
struct OwnLoopback
{
    OwnLoopback()
    {
        manager->CreateListenSocket(0, listener);
        listener->GetLocalAddress(nullptr, &port);
    }
    std::shared_ptr<TCPSocket> Stream(const std::string& bytes)
    {
        client = ConnectTo(*manager, port);
        std::shared_ptr<TCPSocket> accepted;
        if (!client || !listener->Accept(accepted, 0, 0).ok || !client->Send(bytes.data(), uint32_t(bytes.size())).ok)
            return nullptr;
        if (!PumpUntil(*manager, [&] { return accepted->GetAvailable() == int32_t(bytes.size()); }))
            return nullptr;
        return accepted;
    }
    // The accepted side first: its FIN carries the ACK the client's lingering close waits for.
    void Done(TCPSocket& accepted)
    {
        accepted.Close();
        client->Close();
        manager->Update();
    }
    std::shared_ptr<Win32SocketMgr> manager = Win32SocketMgr::Create("proxy", 0x4000, 0x10000);
    std::shared_ptr<TCPSocket> listener, client;
    uint16_t port = 0;
};

void ExpectNothingStored(TCPSocket& socket)
{
    uint32_t ip = 0;
    EXPECT_STREQ("No Proxy Data", socket.GetProxyAddress(&ip, nullptr).message);
    ASSERT_TRUE(socket.GetPeerAddress(&ip, nullptr).ok);
    EXPECT_EQ(kLoopback, ip);
}

TEST(ProxyHeader, GoodHeaderSetsPeerAndProxyAndLeavesThePayload)
{
    LogCapture log;
    Accepted connection("send:" + Hex(kGood + kPayload));
    ASSERT_TRUE(connection.WaitFor(int32_t(kGood.size() + kPayload.size())));
    EXPECT_TRUE(connection.socket->ParseProxyHeader());
    EXPECT_TRUE(connection.socket->IsProxyChecked());
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_TRUE(connection.socket->GetPeerAddress(&ip, &port).ok);
    EXPECT_EQ(0xc0a80001u, ip);
    EXPECT_EQ(999, port);
    ASSERT_TRUE(connection.socket->GetProxyAddress(&ip, &port).ok);
    EXPECT_EQ(0x0a000002u, ip);
    EXPECT_EQ(443, port);
    std::string text;
    ASSERT_TRUE(connection.socket->GetProxyAddressText(text).ok);
    EXPECT_EQ("10.0.0.2:443", text);
    EXPECT_EQ(1u, log->Count("Proxy Recieved Peer=192.168.0.1:999 Proxy=10.0.0.2:443"));
    EXPECT_EQ(kPayload, connection.Rest());
    EXPECT_FALSE(connection.socket->ParseProxyHeader()) << "read once only";
}

TEST(ProxyHeader, OtherFirstBytesStayAndAreNotExaminedAgain)
{
    const std::string stream = "GET / HTTP/1.1\r\nHost: example\r\n\r\n" + kGood;
    Accepted connection("send:" + Hex(stream));
    ASSERT_TRUE(connection.WaitFor(int32_t(stream.size())));
    EXPECT_FALSE(connection.socket->ParseProxyHeader());
    EXPECT_TRUE(connection.socket->IsProxyChecked());
    EXPECT_FALSE(connection.socket->ParseProxyHeader());
    ExpectNothingStored(*connection.socket);
    EXPECT_EQ(stream, connection.Rest());
}

TEST(ProxyHeader, TooFewBytesWaitForMore)
{
    Accepted connection("send:" + Hex(kGood.substr(0, 20)) + " sleep:300 send:" + Hex(kGood.substr(20) + kPayload));
    ASSERT_TRUE(connection.WaitFor(20));
    ASSERT_EQ(20, connection.socket->GetAvailable());
    EXPECT_FALSE(connection.socket->ParseProxyHeader());
    EXPECT_FALSE(connection.socket->IsProxyChecked());
    ASSERT_TRUE(connection.WaitFor(int32_t(kGood.size() + kPayload.size())));
    EXPECT_TRUE(connection.socket->ParseProxyHeader());
    EXPECT_EQ(kPayload, connection.Rest());
}

struct BadHeader
{
    const char* name;
    std::string header;
    bool consumed;
};

TEST(ProxyHeader, BadHeadersStoreNothing)
{
    const BadHeader cases[] = {
        {"port 70000", "PROXY TCP4 192.168.0.1 10.0.0.2 70000 443\r\n", true},
        {"part 256", "PROXY TCP4 192.168.0.256 10.0.0.2 999 443\r\n", true},
        {"three fields", "PROXY TCP4 192.168.0.1 10.0.0.2 999\r\n", true},
        {"five fields", "PROXY TCP4 192.168.0.1 10.0.0.2 999 443 7\r\n", true},
        {"sign", "PROXY TCP4 192.168.0.1 10.0.0.2 -1 443\r\n", true},
        {"exponent", "PROXY TCP4 192.168.0.1 10.0.0.2 1e3 443\r\n", true},
        {"plus sign", "PROXY TCP4 192.168.0.1 10.0.0.2 +99 443\r\n", true},
        {"three dots only", "PROXY TCP4 192.168.0 10.0.0.2 999 443\r\n", true},
        {"empty part", "PROXY TCP4 192..168.1 10.0.0.2 999 443\r\n", true},
        {"tab inside", "PROXY TCP4 192.168.0.1\t10.0.0.2 999 443\r\n", true},
        {"port 0 digits 7", "PROXY TCP4 192.168.0.1 10.0.0.2 0000999 443\r\n", true},
        {"no CR LF within 56", "PROXY TCP4 255.255.255.255 255.255.255.255 065535 65535\r\n", false},
        {"LF only", "PROXY TCP4 192.168.0.1 10.0.0.2 999 443\n" + std::string(20, 'x'), false},
    };
    OwnLoopback loopback;
    for (const BadHeader& bad : cases)
    {
        SCOPED_TRACE(bad.name);
        std::shared_ptr<TCPSocket> socket = loopback.Stream(bad.header + kPayload);
        ASSERT_TRUE(socket);
        EXPECT_FALSE(socket->ParseProxyHeader());
        EXPECT_TRUE(socket->IsProxyChecked());
        ExpectNothingStored(*socket);
        const std::string rest = bad.header.substr(bad.header.find("\r\n") + 2) + kPayload;
        const std::vector<uint8_t> left = ReceiveAll(*loopback.manager, *socket, size_t(socket->GetAvailable()));
        EXPECT_EQ(bad.consumed ? rest : bad.header + kPayload, std::string(left.begin(), left.end()));
        loopback.Done(*socket);
    }
}

TEST(ProxyHeader, MaximalFiftySixByteHeaderIsRead)
{
    const std::string longest = "PROXY TCP4 255.255.255.255 255.255.255.255 65535 65535\r\n";
    ASSERT_EQ(56u, longest.size());
    Accepted connection("send:" + Hex(longest + kPayload));
    ASSERT_TRUE(connection.WaitFor(int32_t(longest.size() + kPayload.size())));
    EXPECT_TRUE(connection.socket->ParseProxyHeader());
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_TRUE(connection.socket->GetProxyAddress(&ip, &port).ok);
    EXPECT_EQ(0xffffffffu, ip);
    EXPECT_EQ(65535, port);
    EXPECT_EQ(kPayload, connection.Rest());
}

// Corrupted good headers through a loopback pair of our own: the header is consumed exactly
// when it starts with the prefix and has a CR LF within the peek, and a refused one stores nothing.
TEST(ProxyHeader, SeededCorruptionsNeverOverreadOrStoreHalfAHeader)
{
    OwnLoopback loopback;
    std::mt19937 random(227);
    const char alphabet[] = "0123456789. \r\n-+e\"\tPROXYTCP4";
    for (int round = 0; round < 300; ++round)
    {
        std::string header = kGood;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % header.size();
            switch (random() % 3)
            {
            case 0:
                header[at] = alphabet[random() % (sizeof(alphabet) - 1)];
                break;
            case 1:
                header.erase(at, 1);
                break;
            default:
                header.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]);
                break;
            }
        }
        SCOPED_TRACE(header);
        const std::string stream = header + kPayload;
        std::shared_ptr<TCPSocket> accepted = loopback.Stream(stream);
        ASSERT_TRUE(accepted);
        const bool read = accepted->ParseProxyHeader();
        const size_t lineEnd = stream.substr(0, 56).find("\r\n", 1);
        const bool consumed = stream.compare(0, 11, "PROXY TCP4 ") == 0 && lineEnd != std::string::npos;
        EXPECT_EQ(int32_t(consumed ? stream.size() - lineEnd - 2 : stream.size()), accepted->GetAvailable());
        uint32_t ip = 0;
        if (read)
            EXPECT_TRUE(consumed && accepted->GetProxyAddress(&ip, nullptr).ok);
        else
            EXPECT_STREQ("No Proxy Data", accepted->GetProxyAddress(&ip, nullptr).message);
        loopback.Done(*accepted);
    }
}
} // namespace ProxyHeaderTests
