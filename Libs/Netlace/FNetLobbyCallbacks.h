#pragma once
// What a lobby tells the application; the library's default answers.
#include <cstdint>

struct FNetGameListEntry
{
    uint64_t m_uiServerID = 0;
    int32_t m_iLobbyType = 0;
    int32_t m_iSearchType = 0;
};

class FNetLobbyCallbacks
{
public:
    virtual ~FNetLobbyCallbacks() = default;
    virtual void OnJoinRoomResult(int32_t /*lobbyID*/, int32_t /*action*/, int32_t /*reason*/) {}
    virtual void GameListUpdate(int32_t /*lobbyID*/, int32_t /*action*/, int32_t /*value*/,
                                const FNetGameListEntry* /*entry*/)
    {
    }
    virtual int32_t GetSteamAppID() { return -1; }
    // A server pinged by address answered (its store id) or did not (reason 0: the address
    // is unusable, 1: no answer).
    virtual void OnServerPingResponded(int32_t /*lobbyID*/, uint64_t /*steamID*/) {}
    virtual void OnServerPingFailed(int32_t /*lobbyID*/, int32_t /*reason*/) {}
};
