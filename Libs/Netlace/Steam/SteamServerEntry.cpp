/*
 * Flattens the store's server details into plain fields and composes the line shown for the
 * server. The name fallback runs first because the display text includes the name.
 */
#include "Netlace/Steam/SteamServerEntry.h"

#include "Store/Matchmaking.h"

#include <cstdio>

std::string FormatSteamIP(uint32_t ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

FSteamServerEntry::FSteamServerEntry(const gameserveritem_t& details)
    : m_uiIP(details.m_NetAdr.GetIP()), m_iConnectionPort(details.m_NetAdr.GetConnectionPort()),
      m_iQueryPort(details.m_NetAdr.GetQueryPort()), m_iPing(details.m_nPing), m_strMap(details.m_szMap),
      m_strGameDescription(details.m_szGameDescription), m_iPlayers(details.m_nPlayers),
      m_iMaxPlayers(details.m_nMaxPlayers), m_iBots(details.m_nBotPlayers), m_bPassword(details.m_bPassword),
      m_bSecure(details.m_bSecure), m_iServerVersion(details.m_nServerVersion), m_strName(details.GetName()),
      m_uiSteamID(details.m_steamID.ConvertToUint64()), m_strTags(details.m_szGameTags)
{
    const std::string address = FormatSteamIP(m_uiIP) + ":" + std::to_string(m_iConnectionPort);
    if (m_strName.empty())
        m_strName = address;
    char display[256];
    std::snprintf(display, sizeof display, "%s (%i/%i) at %s ping(%d)", m_strName.c_str(), m_iPlayers, m_iMaxPlayers,
                  address.c_str(), m_iPing);
    m_strDisplayText = display;
}
