#pragma once
// The sockets that hear LAN queries on the discovery port of the bind address. Bound to any
// address, one socket hears everything. Bound to one address, a socket on that address
// hears the queries sent to it and, when its interface broadcasts, a socket on the
// interface's broadcast address and one on 255.255.255.255 (keeping only what arrived on
// that interface) hear the broadcasts: nothing sent to another interface reaches the game.
// Answers leave from the first socket, so they come from the bound address.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FLANQuerySockets
{
public:
    FLANQuerySockets() = default;
    FLANQuerySockets(const FLANQuerySockets&) = delete;
    FLANQuerySockets& operator=(const FLANQuerySockets&) = delete;
    ~FLANQuerySockets() { Close(); }

    // A non-blocking UDP socket bound to host:port (shared: other games may bind it too); -1
    // when it cannot be bound.
    static int OpenUdp(uint32_t host, uint16_t port, bool shared);

    bool Open(uint32_t host, uint16_t port);
    void Close();
    bool IsOpen() const { return !m_sockets.empty(); }
    // One waiting datagram of any of the sockets: its size, or -1 when none waits.
    ssize_t Receive(uint8_t* buffer, size_t capacity, sockaddr_in& from);
    void Send(const uint8_t* data, size_t size, const sockaddr_in& to) const;
    // "a.b.c.d:port" of the first socket; empty when none is open.
    std::string GetAddress() const;

private:
    struct Socket
    {
        int m_fd = -1;
        unsigned m_uiInterface = 0; // only datagrams that arrived on this interface; 0: any
    };

    ssize_t ReceiveOn(const Socket& socket, uint8_t* buffer, size_t capacity, sockaddr_in& from) const;

    std::vector<Socket> m_sockets;
};
