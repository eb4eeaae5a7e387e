// The PROXY protocol version 1 header at the start of an accepted stream. The header is
// outside data: every field is read by hand, digits only, within its length bounds.
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Tokenizer.h"
#include "OmbrelLive/Core/Win32TCPSocket.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace OmbrelLive
{
namespace
{
constexpr const char* kSource = "LIBs/ombCore/Win32TCPSocket";
constexpr char kPrefix[] = "PROXY TCP4 ";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
// Below this the prefix and a shortest header cannot both be there yet.
constexpr uint32_t kMinimumPeek = 32;

// A decimal number of 1 to maxDigits digits, no sign or blank, at most `maximum`.
std::optional<uint32_t> ReadNumber(const std::string& text, size_t maxDigits, uint32_t maximum)
{
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > maximum)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ReadAddress(const std::string& text)
{
    if (text.size() < 7 || text.size() > 16)
        return std::nullopt;
    uint32_t address = 0;
    size_t start = 0;
    for (int part = 0; part < 4; ++part)
    {
        const size_t end = part < 3 ? text.find('.', start) : text.size();
        if (end == std::string::npos)
            return std::nullopt;
        const std::optional<uint32_t> value = ReadNumber(text.substr(start, end - start), 3, 255);
        if (!value)
            return std::nullopt;
        address = address << 8 | *value;
        start = end + 1;
    }
    return address;
}

std::optional<uint16_t> ReadPort(const std::string& text)
{
    const std::optional<uint32_t> value = ReadNumber(text, 6, 65535);
    if (!value)
        return std::nullopt;
    return uint16_t(*value);
}
} // namespace

bool Win32TCPSocket::ParseProxyHeader()
{
    if (m_proxyChecked)
        return false;
    char peeked[kProxyPeekSize];
    uint32_t count = 0;
    if (!Peek(peeked, sizeof(peeked), &count).ok || count < kMinimumPeek)
        return false;
    m_proxyChecked = true;
    if (std::memcmp(peeked, kPrefix, kPrefixLength) != 0)
        return false;
    size_t lineEnd = 0;
    for (size_t n = 1; n + 1 < count && lineEnd == 0; ++n)
        if (peeked[n] == '\r' && peeked[n + 1] == '\n')
            lineEnd = n;
    if (lineEnd == 0)
        return false;
    Receive(nullptr, uint32_t(lineEnd + 2), nullptr);

    std::vector<std::string> fields;
    Util::Tokenizer(std::string(peeked + kPrefixLength, lineEnd - kPrefixLength), " ").Split(fields, true);
    if (fields.size() != 4)
        return false;
    const std::optional<uint32_t> source = ReadAddress(fields[0]);
    const std::optional<uint32_t> destination = ReadAddress(fields[1]);
    const std::optional<uint16_t> sourcePort = ReadPort(fields[2]);
    const std::optional<uint16_t> destinationPort = ReadPort(fields[3]);
    if (!source || !destination || !sourcePort || !destinationPort)
        return false;
    m_peerIp = *source;
    m_peerPort = *sourcePort;
    m_proxyIp = *destination;
    m_proxyPort = *destinationPort;
    Log(kSource, __LINE__, 1, "%s: Proxy Recieved Peer=%s Proxy=%s", m_name.c_str(),
        FormatIpPort(m_peerIp, m_peerPort).c_str(), FormatIpPort(m_proxyIp, m_proxyPort).c_str());
    return true;
}
} // namespace OmbrelLive
