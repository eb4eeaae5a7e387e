/*
 * Turns IPv4 addresses between text and host-order numbers, and fills in peer addresses that the
 * host left open. Parse is strict and reports failure, whereas HostPart and PortPart only cut at
 * the last colon and check little, so a text built from them may still be one that Parse refuses.
 * The two Resolve functions join the host part of one text to the port of another.
 */
#include "Netlace/NetAddress.h"

#include <cstdio>

namespace NetAddress
{
namespace
{
// Reads a decimal of at most 'digits' digits and at most 'limit'; false when none.
bool ReadNumber(const char*& at, const char* end, uint32_t limit, uint32_t& value)
{
    const char* start = at;
    value = 0;
    // Stops after five digits, so the value cannot pass 99999 and cannot overflow; a sixth digit
    // is left for the caller, which then finds no separator.
    while (at < end && *at >= '0' && *at <= '9' && at - start < 5)
    {
        value = value * 10 + static_cast<uint32_t>(*at - '0');
        ++at;
    }
    return at > start && value <= limit;
}
} // namespace

bool Parse(const std::string& text, Parsed& parsed)
{
    if (text.empty() || text.size() > kMaxAddressText)
        return false;
    const char* at = text.data();
    const char* end = at + text.size();
    uint32_t host = 0;
    for (int part = 0; part < 4; ++part)
    {
        uint32_t value = 0;
        if (!ReadNumber(at, end, 255, value))
            return false;
        // Each part moves the earlier ones up eight bits: the parts 10, 1, 2, 3 build 0x0A,
        // 0x0A01, 0x0A0102 and 0x0A010203.
        host = host << 8 | value;
        if (part < 3 && (at == end || *at++ != '.'))
            return false;
    }
    parsed = Parsed();
    parsed.m_uiHost = host;
    if (at == end)
        return true;
    if (*at++ != ':')
        return false;
    uint32_t port = 0;
    if (!ReadNumber(at, end, 65535, port) || at != end)
        return false;
    parsed.m_usPort = static_cast<uint16_t>(port);
    parsed.m_bHasPort = true;
    return true;
}

std::string Format(uint32_t host, uint16_t port)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF,
                  port);
    return text;
}

std::string HostPart(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(0, colon);
}

uint16_t PortPart(const std::string& text)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return 0;
    uint32_t port = 0;
    // At most five digits are read; 65535 is kept while 70000 gives 0, the same as no port.
    for (size_t i = colon + 1; i < text.size() && i < colon + 6; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        port = port * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

bool IsPrivate(uint32_t host)
{
    const uint32_t a = host >> 24, b = (host >> 16) & 0xFF;
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 169 && b == 254) ||
           a == 127 || host < (1u << 24);
}

std::string ResolvePeerPublic(const std::string& announcedPublic, const std::string& announcedPrivate,
                              const std::string& hostLinkPublic)
{
    const bool unspecified =
        announcedPublic.empty() || (HostPart(announcedPublic) == "0.0.0.0" && PortPart(announcedPublic) == 0);
    if (!unspecified)
        return announcedPublic;
    char port[8];
    std::snprintf(port, sizeof port, "%u", PortPart(announcedPrivate));
    // With a host link of H:5000 and a private port of 6000 the result is H:6000: the link's own
    // port belongs to the host, not to the peer.
    return HostPart(hostLinkPublic) + ":" + port;
}

std::string ResolvePeerPrivate(const std::string& announcedPrivate, const std::string& hostLinkPrivate)
{
    // Without a link address there is nothing to put in place of the loop-back one, so the
    // announced text is returned unchanged.
    if (HostPart(announcedPrivate) != "127.0.0.1" || hostLinkPrivate.empty())
        return announcedPrivate;
    char port[8];
    std::snprintf(port, sizeof port, "%u", PortPart(announcedPrivate));
    return HostPart(hostLinkPrivate) + ":" + port;
}
} // namespace NetAddress
