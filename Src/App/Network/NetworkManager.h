#pragma once
// Stand-in for the multiplayer network manager, replaced by multiplayer networking: it
// starts the store client through the store layer and otherwise only records its calls in
// the stand-in trace (boot invitations are ignored).
#include <cstdint>
#include <memory>
#include <string>

namespace Data
{
class TypedVariantMap;
}

// Stand-in for the player-info message of one slot, replaced by multiplayer networking: it
// carries a copy of that slot's player map.
class NetPlayerInfo
{
public:
    explicit NetPlayerInfo(int32_t slot);
    ~NetPlayerInfo();
    int32_t GetSlot() const { return m_iSlot; }
    const Data::TypedVariantMap* GetMap() const { return m_pMap.get(); }

private:
    int32_t m_iSlot;
    std::unique_ptr<Data::TypedVariantMap> m_pMap;
};

// Stand-in for the network session of a running network game, replaced by multiplayer
// networking: abandoning logs the reason and records the call.
class FNetSession
{
public:
    void AbandonGame(int32_t reason);
};

class NetworkManager
{
public:
    static NetworkManager* Get();    // null until created
    static NetworkManager* Create(); // the global, created once
    static void Destroy();

    // SteamAPI_Init once; the result is kept.
    bool InitSteamAPI();
    void Initialize();
    void RegisterCallbacks();
    void CheckBootInvite(int32_t argumentCount, char** arguments);
    void Update(float seconds);
    void RefreshUserSettings();
    // Sends the message to the other players of a network game; the stand-in has no network
    // game and only records the call.
    static void BroadcastMessage(const NetPlayerInfo& message);
    // Stand-in: this machine hosts every game (there is no network game).
    static bool IsHost() { return true; }
    // Leaves the network game (there is none) and raises LeaveGameComplete.
    static void LeaveGame();
    // The local player's display name (the LAN form when asked). Stand-in: the name tests
    // set, "Player" until then, for both forms.
    static void GetPlayerName(std::string& text, bool lanForm);
    static void SetPlayerNameForTests(const char* name);
    // The host player's id, -1 without a network game. Stand-in: the id tests set.
    static int32_t GetHostPlayerID();
    static void SetHostPlayerIDForTests(int32_t playerId);
    // Hosts a local game after a load. Stand-in: recorded.
    static void HostGame(int32_t serverType);
    // The session of the network game, null without one. Stand-in: tests switch one on.
    static FNetSession* GetSession();
    static void SetSessionForTests(bool exists);

private:
    int32_t m_iSteamState = -1; // -1 not tried, 0 failed, 1 running
};
