#pragma once
// What the libraries below the network read of it: the game's messages to the other players,
// who hosts, the local and host player ids, the player's name, hosting after a load, leaving,
// and the game-sync check. Network installs its filler with the application, so Get() is
// non-null exactly while the application exists; with none there, callers answer "no network
// game" (nothing sent, ids -1, not the host, leaving fails).
#include <cstdint>
#include <string>

namespace App
{
class NetworkServices
{
public:
    // The installed filler, or null.
    static NetworkServices* Get();
    // Installs `services` (null removes the one installed); the caller keeps it alive.
    static void Install(NetworkServices* services);

    // The player map of that configuration slot to the other players.
    virtual void BroadcastPlayerInfo(int32_t slot) = 0;
    // A gameplay-library payload (copied byte for byte) to every player, or to one.
    virtual void BroadcastGameCoreMessage(const void* data, uint32_t size) = 0;
    virtual void SendGameCoreMessage(const void* data, uint32_t size, int32_t playerNetworkId, int32_t flag) = 0;
    virtual bool IsHost() = 0;
    // -1 without a session.
    virtual int32_t GetLocalPlayerID() = 0;
    // -1 without a network game.
    virtual int32_t GetHostPlayerID() = 0;
    // The local player's display name (the LAN form when asked).
    virtual void GetPlayerName(std::string& text, bool lanForm) = 0;
    // Hosts a local game after a load.
    virtual void HostGame(int32_t serverType) = 0;
    // Leaves the network game; a network result (4 failed).
    virtual int32_t LeaveGame() = 0;
    virtual void StartGameSyncCheck() = 0;
    // The objects the gameplay library holds on to; opaque to it.
    virtual void* GetGameSyncManager() = 0;
    virtual void* GetAutoArchiveFactory() = 0;

protected:
    ~NetworkServices() = default;
};
} // namespace App
