/*
 * Builds the transport's settings from environment variables and holds them in one process-wide
 * object. The getter fills that object on its first call; a reload builds a fresh set from the
 * defaults and then replaces the old one whole. The reference handed out stays valid, but what it
 * shows changes with a reload.
 */
#include "Netlace/Transport/TransportSettings.h"

#include <cstdlib>

namespace Netlace
{
namespace
{
TransportSettings& Settings()
{
    static TransportSettings settings;
    return settings;
}

bool& Loaded()
{
    static bool loaded = false;
    return loaded;
}

// Reads pairs until the text ends or stops fitting the a-b form, and keeps what it had by then. A
// pair with a number outside 0..63 is dropped and reading goes on: "70-1,2-3" gives only (2, 3).
std::vector<std::pair<int32_t, int32_t>> ParsePairs(const char* text)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    while (text && *text)
    {
        char* end = nullptr;
        const long a = std::strtol(text, &end, 10);
        if (end == text || *end != '-')
            break;
        text = end + 1;
        const long b = std::strtol(text, &end, 10);
        if (end == text)
            break;
        if (a >= 0 && a < 64 && b >= 0 && b < 64)
            pairs.emplace_back(static_cast<int32_t>(a), static_cast<int32_t>(b));
        text = *end == ',' ? end + 1 : end;
    }
    return pairs;
}
} // namespace

// A pair counts in both directions: "1-2" also denies (2, 1).
bool TransportSettings::IsDenied(int32_t a, int32_t b) const
{
    for (const auto& [x, y] : m_deniedPairs)
        if ((x == a && y == b) || (x == b && y == a))
            return true;
    return false;
}

void ReloadTransportSettings()
{
    TransportSettings settings;
    if (const char* bind = std::getenv("AUREVANT_NET_BIND"); bind && *bind)
        settings.m_strBindAddress = bind;
    if (const char* broadcast = std::getenv("AUREVANT_NET_BROADCAST"); broadcast && *broadcast)
        settings.m_strBroadcastAddress = broadcast;
    if (const char* timeout = std::getenv("AUREVANT_NET_TIMEOUT_MS"); timeout && *timeout)
    {
        const long ms = std::strtol(timeout, nullptr, 10);
        // A value outside 1..599999, or text without a number, becomes 0, the transport's default.
        settings.m_uiPeerTimeoutMs = ms > 0 && ms < 600000 ? static_cast<uint32_t>(ms) : 0;
    }
    if (const char* port = std::getenv("AUREVANT_NET_DISCOVERY_PORT"); port && *port)
    {
        const long value = std::strtol(port, nullptr, 10);
        if (value > 0 && value < 65536)
            settings.m_usDiscoveryPort = static_cast<uint16_t>(value);
    }
    if (const char* port = std::getenv("AUREVANT_NET_GAME_PORT"); port && *port)
    {
        char* end = nullptr;
        const long value = std::strtol(port, &end, 10);
        // The whole text must be a number here: "0" is taken, while "80x" keeps the default.
        if (*end == '\0' && value >= 0 && value < 65536)
            settings.m_usGamePort = static_cast<uint16_t>(value);
    }
    if (const char* wait = std::getenv("AUREVANT_NET_JOIN_RECORD_MS"); wait && *wait)
    {
        const long ms = std::strtol(wait, nullptr, 10);
        // 250 gives 0.25 s; a value outside 1..5000 leaves the default.
        if (ms > 0 && ms <= 5000)
            settings.m_fJoinRecordSeconds = static_cast<double>(ms) / 1000.0;
    }
    settings.m_deniedPairs = ParsePairs(std::getenv("AUREVANT_NET_DENY"));
    Settings() = settings;
    Loaded() = true;
}

const TransportSettings& GetTransportSettings()
{
    if (!Loaded())
        ReloadTransportSettings();
    return Settings();
}
} // namespace Netlace
