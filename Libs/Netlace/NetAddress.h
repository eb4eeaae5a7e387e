#pragma once
// Address texts of the peer list: "a.b.c.d" optionally followed by ":port".
#include <cstdint>
#include <string>

namespace NetAddress
{
inline constexpr size_t kMaxAddressText = 64;

struct Parsed
{
    uint32_t m_uiHost = 0; // a.b.c.d as a << 24 | b << 16 | c << 8 | d
    uint16_t m_usPort = 0;
    bool m_bHasPort = false;
};

// False for a text longer than 64 bytes or not of the IPv4 form (with an optional port).
bool Parse(const std::string& text, Parsed& parsed);
std::string Format(uint32_t host, uint16_t port);
// The address part before the last ':' (the whole text when there is none).
std::string HostPart(const std::string& text);
// The port after the last ':', 0 when there is none.
uint16_t PortPart(const std::string& text);
// 10/8, 172.16/12, 192.168/16, 169.254/16, 127/8 and everything below 1.0.0.0.
bool IsPrivate(uint32_t host);

// A peer's public address as the host announced it; empty or 0.0.0.0 without a port
// means "the address the host's link comes from", with the peer's private port.
std::string ResolvePeerPublic(const std::string& announcedPublic, const std::string& announcedPrivate,
                              const std::string& hostLinkPublic);
// A loop-back private address of a peer on the host's machine is reachable at the host
// link's private address, same port.
std::string ResolvePeerPrivate(const std::string& announcedPrivate, const std::string& hostLinkPrivate);
} // namespace NetAddress
