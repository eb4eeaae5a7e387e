#pragma once
// Network's filler of NetworkServices: forwards each member to NetworkManager, the session and
// the game-sync manager. The application installs it for its whole life.
#include "App/GameCoreSupport/Context/NetworkServices.h"

namespace App
{
class NetworkServicesLocal final : public NetworkServices
{
public:
    static void Install();
    static void Remove();

    void BroadcastPlayerInfo(int32_t slot) override;
    void BroadcastGameCoreMessage(const void* data, uint32_t size) override;
    void SendGameCoreMessage(const void* data, uint32_t size, int32_t playerNetworkId, int32_t flag) override;
    bool IsHost() override;
    int32_t GetLocalPlayerID() override;
    int32_t GetHostPlayerID() override;
    void GetPlayerName(std::string& text, bool lanForm) override;
    void HostGame(int32_t serverType) override;
    int32_t LeaveGame() override;
    void StartGameSyncCheck() override;
    void* GetGameSyncManager() override;
    void* GetAutoArchiveFactory() override;
};
} // namespace App
