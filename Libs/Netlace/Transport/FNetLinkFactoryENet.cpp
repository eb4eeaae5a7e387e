#include "Netlace/Transport/FNetLinkFactoryENet.h"

#include "Netlace/NetAddress.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Time.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <vector>

namespace
{
constexpr uint8_t kMessageChannel = 0;
constexpr uint8_t kRecordChannel = 1;
constexpr size_t kChannels = 2;
// A whole 1450-byte chunk in one UDP datagram: ENet cuts any packet longer than the MTU
// less 28 bytes (its header and a fragment command) into fragments, so a full chunk needs
// 1478; at ENet's default of 1400, or at 1472, every full chunk went out as two datagrams.
// A datagram that also carries an acknowledgement may pass a 1500-byte link's 1472 and is
// then split by IP, which costs no more than the two datagrams did.
constexpr uint32_t kLinkMtu = 1478;
// Loop-back has no 1500-byte frames: ENet's largest MTU carries almost three chunks per
// datagram, which is what bounds a snapshot's speed between processes of one machine.
constexpr uint32_t kLoopbackMtu = ENET_PROTOCOL_MAXIMUM_MTU;
// Nothing we send is larger than a join record; ENet would otherwise gather packets of
// up to 32 MiB for a peer.
constexpr size_t kMaxPacketBytes = 16 * 1024;

int32_t LinkIdOf(const ENetPeer* peer)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(peer->data));
}

std::string AddressText(const ENetAddress& address)
{
    return NetAddress::Format(ntohl(address.host), address.port);
}
} // namespace

FNetLinkFactoryENet::FNetLinkFactoryENet(FNetLinkListener& listener) : m_listener(listener)
{
}

FNetLinkFactoryENet::~FNetLinkFactoryENet()
{
    if (!m_pHost)
        return;
    // Tell the peers at once; nothing is serviced after this.
    for (auto& [id, link] : m_links)
        if (link.m_pPeer)
            enet_peer_disconnect_now(link.m_pPeer, 0);
    enet_host_destroy(m_pHost);
}

bool FNetLinkFactoryENet::InitializeOnce()
{
    static const bool started = enet_initialize() == 0;
    return started;
}

bool FNetLinkFactoryENet::Start(const std::string& address, uint16_t port)
{
    NetAddress::Parsed parsed;
    if (m_pHost || !InitializeOnce() || !NetAddress::Parse(address, parsed) || parsed.m_bHasPort)
    {
        NetLog::Connection(" Network transport could not start on \"%s\"\r\n", address.c_str());
        return false;
    }
    ENetAddress bind;
    bind.host = htonl(parsed.m_uiHost);
    bind.port = port;
    m_pHost = enet_host_create(&bind, kMaxLinks, kChannels, 0, 0);
    if (!m_pHost)
    {
        NetLog::Connection(" Network transport could not bind %s:%u\r\n", address.c_str(), port);
        return false;
    }
    // The peers take the host's MTU when they are reset, which enet_host_create has done.
    m_pHost->mtu = kLinkMtu;
    for (size_t i = 0; i < m_pHost->peerCount; ++i)
        m_pHost->peers[i].mtu = kLinkMtu;
    m_pHost->maximumPacketSize = kMaxPacketBytes;
    ENetAddress bound;
    m_usPort = enet_socket_get_address(m_pHost->socket, &bound) == 0 ? bound.port : port;
    m_strBindAddress = address;
    NetLog::Connection(" Network transport bound to %s:%u\r\n", address.c_str(), m_usPort);
    return true;
}

int32_t FNetLinkFactoryENet::AddLink(ENetPeer* peer, bool outgoing)
{
    const int32_t id = m_iNextConnectionID++;
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    Link& link = m_links[id];
    link.m_pPeer = peer;
    link.m_bOutgoing = outgoing;
    link.m_fSince = Platform::GetSeconds();
    const uint32_t timeout = Netlace::GetTransportSettings().m_uiPeerTimeoutMs;
    if (timeout)
        enet_peer_timeout(peer, 0, timeout, timeout);
    return id;
}

FNetLinkFactoryENet::Link* FNetLinkFactoryENet::FindLink(int32_t connectionID)
{
    const auto found = m_links.find(connectionID);
    return found == m_links.end() ? nullptr : &found->second;
}

int32_t FNetLinkFactoryENet::Connect(const std::string& address, const std::string& joinRecord)
{
    NetAddress::Parsed parsed;
    if (!m_pHost || !NetAddress::Parse(address, parsed) || !parsed.m_bHasPort || parsed.m_usPort == 0 ||
        parsed.m_uiHost == 0)
    {
        NetLog::Connection(" Connection attempt to \"%.80s\" failed: not an IPv4 address with a port\r\n",
                           address.c_str());
        return -1;
    }
    ENetAddress target;
    target.host = htonl(parsed.m_uiHost);
    target.port = parsed.m_usPort;
    // The connection offers the MTU of the peer enet_host_connect takes (its first free
    // one); the other side answers with it.
    const bool loopback = (parsed.m_uiHost >> 24) == 127;
    for (size_t i = 0; i < m_pHost->peerCount; ++i)
        if (m_pHost->peers[i].state == ENET_PEER_STATE_DISCONNECTED)
        {
            m_pHost->peers[i].mtu = loopback ? kLoopbackMtu : kLinkMtu;
            break;
        }
    ENetPeer* peer = enet_host_connect(m_pHost, &target, kChannels, 0);
    if (!peer)
    {
        NetLog::Connection(" Connection attempt to %s failed: no free link\r\n", address.c_str());
        return -1;
    }
    const int32_t id = AddLink(peer, true);
    m_links[id].m_strJoinRecord = joinRecord;
    return id;
}

void FNetLinkFactoryENet::Send(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable)
{
    Link* link = FindLink(connectionID);
    if (!link || !link->m_bUp || !link->m_pPeer)
        return;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(link->m_pPeer, kMessageChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void FNetLinkFactoryENet::SendOnRecordChannel(int32_t connectionID, const uint8_t* data, uint32_t size)
{
    Link* link = FindLink(connectionID);
    if (!link || !link->m_bUp || !link->m_pPeer)
        return;
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(link->m_pPeer, kRecordChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void FNetLinkFactoryENet::CloseLink(int32_t connectionID, bool notify)
{
    const auto found = m_links.find(connectionID);
    if (found == m_links.end())
        return;
    const bool wasUp = found->second.m_bUp;
    if (found->second.m_pPeer)
    {
        found->second.m_pPeer->data = nullptr;
        enet_peer_disconnect_later(found->second.m_pPeer, 0);
    }
    m_links.erase(found);
    if (notify)
        m_listener.OnLinkClosed(connectionID, wasUp);
}

void FNetLinkFactoryENet::Disconnect(int32_t connectionID)
{
    CloseLink(connectionID, false);
}

std::string FNetLinkFactoryENet::GetPrivateAddress() const
{
    if (!m_pHost)
        return std::string();
    // Bound to any address: peers on this machine reach it on loop-back, and the others
    // learn the real address from the link they see (the peer list rewrites 127.0.0.1).
    const std::string host = m_strBindAddress == "0.0.0.0" ? std::string("127.0.0.1") : m_strBindAddress;
    return host + ":" + std::to_string(m_usPort);
}

std::string FNetLinkFactoryENet::GetRemoteAddress(int32_t connectionID) const
{
    const auto found = m_links.find(connectionID);
    if (found == m_links.end() || !found->second.m_pPeer)
        return std::string();
    return AddressText(found->second.m_pPeer->address);
}

void FNetLinkFactoryENet::DropSilentLinks(double now)
{
    const double wait = Netlace::GetTransportSettings().m_fJoinRecordSeconds;
    std::vector<int32_t> silent;
    for (const auto& [id, link] : m_links)
        if (!link.m_bOutgoing && link.m_bUp && !link.m_bHello && now - link.m_fSince > wait)
            silent.push_back(id);
    for (const int32_t id : silent)
    {
        NetLog::Repeating(NetLog::Repeated::SilentLink, " Closing connection %d: no join record within %.1f s\r\n", id,
                          wait);
        CloseLink(id, false);
    }
}

bool FNetLinkFactoryENet::PingTimesChanged()
{
    bool changed = false;
    for (auto& [id, link] : m_links)
    {
        if (!link.m_pPeer || !link.m_bUp)
            continue;
        changed = changed || link.m_pPeer->roundTripTime != link.m_uiLastRoundTrip;
        link.m_uiLastRoundTrip = link.m_pPeer->roundTripTime;
    }
    return changed;
}

int32_t FNetLinkFactoryENet::GetPingTime(int32_t connectionID) const
{
    const auto found = m_links.find(connectionID);
    if (found == m_links.end() || !found->second.m_pPeer || !found->second.m_bUp)
        return -1;
    return static_cast<int32_t>(found->second.m_pPeer->roundTripTime);
}

uint32_t FNetLinkFactoryENet::GetLinkMtu(int32_t connectionID) const
{
    const auto found = m_links.find(connectionID);
    return found == m_links.end() || !found->second.m_pPeer ? 0 : found->second.m_pPeer->mtu;
}

void FNetLinkFactoryENet::Service()
{
    if (!m_pHost)
        return;
    ENetEvent event;
    while (m_pHost && enet_host_service(m_pHost, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            int32_t id = LinkIdOf(event.peer);
            if (id == 0)
            {
                size_t waiting = 0;
                for (const auto& [other, link] : m_links)
                    waiting += !link.m_bOutgoing && !link.m_bHello;
                if (waiting >= kMaxWaitingLinks)
                {
                    NetLog::Repeating(NetLog::Repeated::RefusedLink,
                                      " Refusing a connection from %s: %zu links wait for their join record\r\n",
                                      AddressText(event.peer->address).c_str(), waiting);
                    enet_peer_disconnect_now(event.peer, 0);
                    break;
                }
                id = AddLink(event.peer, false);
            }
            Link* link = FindLink(id);
            link->m_bUp = true;
            link->m_fSince = Platform::GetSeconds();
            if (link->m_bOutgoing)
            {
                if (!link->m_strJoinRecord.empty())
                    SendOnRecordChannel(id, reinterpret_cast<const uint8_t*>(link->m_strJoinRecord.data()),
                                        static_cast<uint32_t>(link->m_strJoinRecord.size()));
                link->m_bHello = true;
                m_listener.OnLinkUp(id);
            }
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            const int32_t id = LinkIdOf(event.peer);
            Link* link = FindLink(id);
            const uint8_t* data = event.packet->data;
            const size_t size = event.packet->dataLength;
            const bool reliable = (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
            if (!link)
            {
            }
            else if (event.channelID == kRecordChannel)
            {
                if (link->m_bOutgoing || link->m_bHello)
                {
                    NetLog::Repeating(NetLog::Repeated::SecondRecord,
                                      " Closing connection %d: a second join record\r\n", id);
                    CloseLink(id, true);
                }
                else
                {
                    link->m_bHello = true;
                    m_listener.OnLinkHello(id, data, size);
                }
            }
            else if (!link->m_bHello)
            {
                NetLog::Repeating(NetLog::Repeated::EarlyPacket,
                                  " Dropping a packet on connection %d: no join record yet\r\n", id);
            }
            else if (size <= UINT32_MAX)
            {
                m_listener.OnLinkPacket(id, data, static_cast<uint32_t>(size), reliable);
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            const int32_t id = LinkIdOf(event.peer);
            event.peer->data = nullptr;
            const auto found = m_links.find(id);
            if (found != m_links.end())
            {
                const bool wasUp = found->second.m_bUp;
                m_links.erase(found);
                m_listener.OnLinkClosed(id, wasUp);
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    DropSilentLinks(Platform::GetSeconds());
    NetLog::FlushRepeated(Platform::GetSeconds());
    if (m_pHost)
        enet_host_flush(m_pHost);
}
