/*
 * Settles which host the remote tools listen on and whether a payload proves knowledge of the
 * token. The token's length is the one switch for remote access: below 16 characters BindHost
 * falls back to loopback for a remote host and Authenticates refuses every payload.
 */
#include "App/Tuner/TunerPeerPolicy.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace
{
bool HostIsLoopback(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && TunerPeerPolicy::IsLoopback(ntohl(address.s_addr));
}

// Every byte is looked at whatever the first difference, so the time says nothing of it.
bool SameBytes(const char* a, const char* b, size_t count)
{
    unsigned char difference = 0;
    for (size_t i = 0; i < count; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
} // namespace

TunerPeerPolicy TunerPeerPolicy::FromEnvironment()
{
    const char* token = std::getenv(kTokenVariable);
    return TunerPeerPolicy(token ? token : "");
}

TunerPeerPolicy::TunerPeerPolicy(std::string token) : m_Token(std::move(token))
{
}

std::string TunerPeerPolicy::BindHost(const std::string& requested, std::string& reason) const
{
    reason.clear();
    if (requested.empty() || HostIsLoopback(requested))
        return requested.empty() ? "localhost" : requested;
    if (IsRemoteAllowed())
        return requested;
    reason = std::string("remote tuner access needs ") + kTokenVariable +
             " (at least 16 characters); listening on 127.0.0.1 instead of " + requested;
    return "127.0.0.1";
}

bool TunerPeerPolicy::IsLoopback(uint32_t address)
{
    return (address >> 24) == 127;
}

bool TunerPeerPolicy::Authenticates(const char* payload, size_t length) const
{
    static constexpr char kPrefix[] = "AUTH:";
    constexpr size_t prefixLength = sizeof kPrefix - 1;
    // The exact length comes first, so neither comparison reads past the payload: a 16-character
    // token needs 5 + 16 = 21 bytes.
    if (!payload || !IsRemoteAllowed() || length != prefixLength + m_Token.size())
        return false;
    return std::memcmp(payload, kPrefix, prefixLength) == 0 &&
           SameBytes(payload + prefixLength, m_Token.data(), m_Token.size());
}
