#pragma once
// Where the UDP transport binds and broadcasts, and how soon it gives a silent peer up.
// Read once from the environment: AUREVANT_NET_BIND (the local address, any by default),
// AUREVANT_NET_BROADCAST (the LAN discovery target), AUREVANT_NET_TIMEOUT_MS (a shorter
// peer time-out for tests; ENet's own when unset) and AUREVANT_NET_DENY ("a-b,c-d": pairs
// of players that may not link directly, so that relaying can be tested).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Netlace
{
inline constexpr uint16_t kGamePort = 62056;
inline constexpr uint16_t kDiscoveryPort = 62057;

struct TransportSettings
{
    std::string m_strBindAddress = "0.0.0.0";
    std::string m_strBroadcastAddress = "255.255.255.255";
    uint32_t m_uiPeerTimeoutMs = 0; // 0: the transport's default
    uint16_t m_usDiscoveryPort = kDiscoveryPort;
    uint16_t m_usGamePort = kGamePort; // AUREVANT_NET_GAME_PORT; 0: any free port (tests)
    double m_fJoinRecordSeconds = 5.0; // AUREVANT_NET_JOIN_RECORD_MS shortens it for tests
    std::vector<std::pair<int32_t, int32_t>> m_deniedPairs;

    bool IsDenied(int32_t a, int32_t b) const;
};

const TransportSettings& GetTransportSettings();
// Tests that change the environment read it again.
void ReloadTransportSettings();
} // namespace Netlace
