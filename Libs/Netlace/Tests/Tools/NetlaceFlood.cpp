// netlace_flood: sends a host of a LAN game what a hostile machine on the network would, for
// scripts/mp-flood (run by hand). The datagrams are shared out over five kinds: random bytes
// to the game port, discovery queries from 600 ports of one address, packets on a link that
// never sends its join record, connects past the waiting limit, and cut or oversized messages
// on a link that did send one. Every ENet packet is flushed on its own, so it is one datagram.
// Prints a JSON summary on stdout.
//
//   --address A.B.C.D:PORT   the game port     --discovery PORT   the discovery port
//   --datagrams N            in all (default 10000)
//   --app-id N               the application id the queries carry (default 1, the stand-in store's)
#include "Netlace/NetAddress.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/Transport/FNetLinkFactoryENet.h"
#include "Netlace/Transport/NetHello.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A link that speaks the transport but not the protocol.
class FloodLink final : public FNetLinkListener
{
public:
    FloodLink() : m_link(*this) {}
    void OnLinkUp(int32_t id) override { m_up.push_back(id); }
    void OnLinkHello(int32_t, const uint8_t*, size_t) override {}
    void OnLinkPacket(int32_t, const uint8_t*, uint32_t, bool) override {}
    void OnLinkClosed(int32_t, bool) override { ++m_closed; }
    // Services until 'count' links are up or closed, at most a few seconds.
    void WaitFor(size_t count)
    {
        for (int i = 0; i < 3000 && m_up.size() + m_closed < count; ++i)
        {
            m_link.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    FNetLinkFactoryENet m_link;
    std::vector<int32_t> m_up;
    size_t m_closed = 0;
};

sockaddr_in ToSocket(uint32_t host, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    return address;
}

std::vector<uint8_t> Serialized(FNetMessage& message)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    FNetMessage::Serialize(message, stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}
} // namespace

int main(int argc, char** argv)
{
    std::string address;
    uint16_t discovery = 0;
    long datagrams = 10000;
    uint32_t appID = 1;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string flag = argv[i];
        if (flag == "--address")
            address = argv[i + 1];
        else if (flag == "--discovery")
            discovery = static_cast<uint16_t>(std::strtol(argv[i + 1], nullptr, 10));
        else if (flag == "--datagrams")
            datagrams = std::strtol(argv[i + 1], nullptr, 10);
        else if (flag == "--app-id")
            appID = static_cast<uint32_t>(std::strtoll(argv[i + 1], nullptr, 10));
    }
    NetAddress::Parsed target;
    if (!NetAddress::Parse(address, target) || !target.m_bHasPort || discovery == 0 || datagrams < 5 ||
        datagrams > 10000000 || !FNetLinkFactoryENet::InitializeOnce())
    {
        std::fprintf(stderr, "netlace_flood: bad arguments (see the head of NetlaceFlood.cpp)\n");
        return 2;
    }
    const long share = datagrams / 5;
    std::mt19937 random(178);

    // Random bytes to the game port.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in game = ToSocket(target.m_uiHost, target.m_usPort);
    std::vector<uint8_t> bytes(1400);
    for (long i = 0; i < share; ++i)
    {
        const size_t size = 1 + random() % bytes.size();
        for (size_t b = 0; b < size; ++b)
            bytes[b] = static_cast<uint8_t>(random());
        sendto(raw, bytes.data(), size, 0, reinterpret_cast<const sockaddr*>(&game), sizeof game);
    }

    // Discovery queries from 600 ports; the answers that come back are counted.
    std::vector<int> queriers;
    for (int i = 0; i < 600; ++i)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (fd >= 0)
            queriers.push_back(fd);
    }
    std::vector<uint8_t> query = {'N', 'L', 'Q', '1'};
    for (int i = 0; i < 4; ++i)
        query.push_back(static_cast<uint8_t>(appID >> (8 * i)));
    const sockaddr_in lobby = ToSocket(target.m_uiHost, discovery);
    long answers = 0, answerBytes = 0;
    auto collect = [&] {
        uint8_t answer[2048];
        for (const int fd : queriers)
            for (ssize_t got; (got = recv(fd, answer, sizeof answer, 0)) >= 0;)
                ++answers, answerBytes += got;
    };
    for (long i = 0; i < share && !queriers.empty(); ++i)
    {
        sendto(queriers[static_cast<size_t>(i) % queriers.size()], query.data(), query.size(), 0,
               reinterpret_cast<const sockaddr*>(&lobby), sizeof lobby);
        if (i % 100 == 99)
            collect();
    }

    const std::vector<uint8_t> cut = {0xE9, 0x03, 0x00};
    auto flood = [&](FloodLink& link, int32_t id, long count, const std::vector<uint8_t>& packet) {
        for (long i = 0; i < count; ++i)
        {
            link.m_link.Send(id, packet.data(), static_cast<uint32_t>(packet.size()), false);
            link.m_link.Service();
        }
    };

    // Packets on a link that never sends its join record.
    FloodLink silent;
    silent.m_link.Start("0.0.0.0", 0);
    silent.m_link.Connect(address, std::string());
    silent.WaitFor(1);
    if (!silent.m_up.empty())
        flood(silent, silent.m_up.front(), share, cut);

    // Connects past the waiting limit, one datagram each, in waves the link table holds.
    long connects = 0;
    while (connects < share)
    {
        FloodLink wave;
        wave.m_link.Start("0.0.0.0", 0);
        const long batch = std::min<long>(share - connects, 60);
        for (long i = 0; i < batch; ++i)
            wave.m_link.Connect(address, std::string());
        wave.m_link.Service();
        wave.WaitFor(static_cast<size_t>(batch));
        connects += batch;
    }

    // Cut and oversized messages on a link that sent its join record.
    FloodLink joined;
    joined.m_link.Start("0.0.0.0", 0);
    joined.m_link.Connect(address, NetHello::Write(nullptr, {}));
    joined.WaitFor(1);
    long rest = datagrams - 4 * share;
    if (!joined.m_up.empty())
    {
        NetWelcome forged(1, 2, 5, 0);
        std::vector<uint8_t> huge = Serialized(forged);
        for (uint32_t b = 0; b < 4; ++b)
            huge[8 + b] = 0xFF; // a chunk count no message may have
        flood(joined, joined.m_up.front(), rest - 1, cut);
        flood(joined, joined.m_up.front(), 1, huge);
    }
    for (int i = 0; i < 200; ++i)
    {
        silent.m_link.Service();
        joined.m_link.Service();
        collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const int fd : queriers)
        close(fd);
    close(raw);
    std::printf("{\"datagrams\": %ld, \"random\": %ld, \"queries\": %ld, \"answers\": %ld, \"answer_bytes\": %ld, "
                "\"early_packets\": %ld, \"connects\": %ld, \"bad_messages\": %ld}\n",
                datagrams, share, share, answers, answerBytes, silent.m_up.empty() ? 0 : share, connects,
                joined.m_up.empty() ? 0 : rest);
    return 0;
}
