#pragma once
// One game server of a store server list, built from the store's server details.
#include <cstdint>
#include <string>

class gameserveritem_t;

class FSteamServerEntry
{
public:
    FSteamServerEntry() = default;
    explicit FSteamServerEntry(const gameserveritem_t& details);

    uint32_t m_uiIP = 0;
    int32_t m_iConnectionPort = 0;
    int32_t m_iQueryPort = 0;
    int32_t m_iPing = 0;
    std::string m_strMap;
    std::string m_strGameDescription;
    int32_t m_iPlayers = 0;
    int32_t m_iMaxPlayers = 0;
    int32_t m_iBots = 0;
    bool m_bPassword = false;
    bool m_bSecure = false;
    int32_t m_iServerVersion = 0;
    std::string m_strName; // the connection address when the server has no name
    std::string m_strDisplayText;
    uint64_t m_uiSteamID = 0;
    std::string m_strTags;
};

// "a.b.c.d" of an IPv4 address, high byte first.
std::string FormatSteamIP(uint32_t ip);
