/*
 * Opens, drains and answers through a short, ordered list of UDP sockets for one bind address.
 * Open puts the socket on the address itself first, and Send and GetAddress use only that one,
 * while Receive asks them all in list order. The broadcast sockets behind it are optional, so Open
 * succeeds once the first is bound. Addresses and ports are passed in host byte order, except
 * inside a sockaddr_in, which holds network order.
 */
#include "Netlace/LanQuerySockets.h"

#include "Netlace/NetAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct Interface
{
    uint32_t m_uiBroadcast = 0; // 0: the interface does not broadcast
    unsigned m_uiIndex = 0;
};

// The interface that holds the address, with its broadcast address.
Interface FindInterface(uint32_t host)
{
    // Index and broadcast stay 0 when the list cannot be read or no IPv4 entry holds the address;
    // Open takes that as no broadcasts to hear.
    Interface found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr) != host)
            continue;
        found.m_uiIndex = if_nametoindex(entry->ifa_name);
        if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr && entry->ifa_broadaddr->sa_family == AF_INET)
            found.m_uiBroadcast = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        break;
    }
    freeifaddrs(list);
    return found;
}
} // namespace

int FLANQuerySockets::OpenUdp(uint32_t host, uint16_t port, bool shared)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Without this option the system refuses a send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Both options must be set before bind, because that is where the system decides whether a
    // port already in use may be taken.
    if (shared)
    {
        // Every game hosted on this machine hears the broadcast.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool FLANQuerySockets::Open(uint32_t host, uint16_t port)
{
    Close();
    const int first = OpenUdp(host, port, true);
    if (first < 0)
        return false;
    m_sockets.push_back({first, 0});
    if (host == INADDR_ANY)
        return true;
    const Interface found = FindInterface(host);
    if (found.m_uiBroadcast == 0)
        return true; // loop-back and point-to-point links have no broadcasts to hear
    if (const int fd = OpenUdp(found.m_uiBroadcast, port, true); fd >= 0)
        m_sockets.push_back({fd, 0});
    if (const int fd = OpenUdp(INADDR_BROADCAST, port, true); fd >= 0)
    {
        // This socket hears broadcasts from every interface; IP_PKTINFO makes each datagram report
        // the index it arrived on, which ReceiveOn compares. An index of 0 would mean no filter
        // there, so the socket is not kept in that case.
        const int on = 1;
        if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0 && found.m_uiIndex != 0)
            m_sockets.push_back({fd, found.m_uiIndex});
        else
            close(fd); // it could not tell one interface's broadcasts from another's
    }
    return true;
}

void FLANQuerySockets::Close()
{
    for (const Socket& socket : m_sockets)
        close(socket.m_fd);
    // Emptying the list keeps a later Close, such as the destructor's, from closing descriptor
    // numbers that may be in use again.
    m_sockets.clear();
}

ssize_t FLANQuerySockets::ReceiveOn(const Socket& socket, uint8_t* buffer, size_t capacity, sockaddr_in& from) const
{
    for (;;)
    {
        iovec part{buffer, capacity};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        // Rebuilt for each datagram, because recvmsg overwrites the name and control lengths with
        // what it received.
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket.m_fd, &message, 0);
        // A negative result ends the loop, also when nothing waits; 0 is an empty datagram and
        // counts as received.
        if (got < 0 || socket.m_uiInterface == 0)
            return got;
        // With m_uiInterface 2, a datagram that reports index 3 is dropped and the loop reads the
        // next one, until one matches or none waits.
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
                reinterpret_cast<const in_pktinfo*>(CMSG_DATA(header))->ipi_ifindex ==
                    static_cast<int>(socket.m_uiInterface))
                return got;
        // Broadcast on another interface: not for this game.
    }
}

ssize_t FLANQuerySockets::Receive(uint8_t* buffer, size_t capacity, sockaddr_in& from)
{
    for (const Socket& socket : m_sockets)
        if (const ssize_t got = ReceiveOn(socket, buffer, capacity, from); got >= 0)
            return got;
    return -1;
}

void FLANQuerySockets::Send(const uint8_t* data, size_t size, const sockaddr_in& to) const
{
    if (!m_sockets.empty())
        sendto(m_sockets.front().m_fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string FLANQuerySockets::GetAddress() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The system is asked for the address, so a port of 0 given to Open appears here as the port
    // that was assigned.
    if (m_sockets.empty() || getsockname(m_sockets.front().m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::string();
    return NetAddress::Format(ntohl(address.sin_addr.s_addr), ntohs(address.sin_port));
}
