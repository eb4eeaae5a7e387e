#pragma once
// The network as the configuration layer sees it, for tests of that layer: a network name of
// the test's choosing and the player broadcasts it asks for. Installed for its own life in
// place of the one there before.
#include "App/GameCoreSupport/Context/NetworkServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GameCoreTest
{
class NetworkServicesDouble final : public App::NetworkServices
{
public:
    NetworkServicesDouble() : m_pBefore(App::NetworkServices::Get()) { App::NetworkServices::Install(this); }
    ~NetworkServicesDouble() { App::NetworkServices::Install(m_pBefore); }
    NetworkServicesDouble(const NetworkServicesDouble&) = delete;
    NetworkServicesDouble& operator=(const NetworkServicesDouble&) = delete;

    void BroadcastPlayerInfo(int32_t slot) override { m_broadcastSlots.push_back(slot); }
    void BroadcastGameCoreMessage(const void*, uint32_t) override {}
    void SendGameCoreMessage(const void*, uint32_t, int32_t, int32_t) override {}
    bool IsHost() override { return true; }
    int32_t GetLocalPlayerID() override { return -1; }
    int32_t GetHostPlayerID() override { return -1; }
    void GetPlayerName(std::string& text, bool) override { text = m_name; }
    void HostGame(int32_t) override {}
    int32_t LeaveGame() override { return 4; }
    void StartGameSyncCheck() override {}
    void* GetGameSyncManager() override { return nullptr; }
    void* GetAutoArchiveFactory() override { return nullptr; }

    std::string m_name = "Player";
    std::vector<int32_t> m_broadcastSlots;

private:
    App::NetworkServices* m_pBefore;
};
} // namespace GameCoreTest
