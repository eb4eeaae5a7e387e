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

// Stand-in for network message type 3, replaced by multiplayer networking: an opaque payload
// of the gameplay library, copied byte for byte.
class NetGameCoreMessage
{
public:
    static constexpr uint32_t kType = 3;
    NetGameCoreMessage(const void* data, uint32_t size);
    const std::string& GetBytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// Stand-in for the network session, replaced by multiplayer networking: sends are recorded;
// abandoning a running network game logs the reason and records the call.
class FNetSession
{
public:
    static void SendToPlayer(const NetGameCoreMessage& message, int32_t playerNetworkId, int32_t flag);
    void AbandonGame(int32_t reason);
};

// Stand-in for the game-sync manager, replaced by multiplayer networking: a check is recorded
// and never completes by itself (tests raise GameSyncComplete).
class FGameSyncManager
{
public:
    static FGameSyncManager* Get();
    static void StartGameSyncCheck();
};

// Stand-in for the network's auto-archive factory, replaced by multiplayer networking: an
// object the gameplay library may hold, with nothing behind it.
class FAutoArchiveFactory
{
public:
    static FAutoArchiveFactory* Get();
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
    static void BroadcastMessage(const NetGameCoreMessage& message);
    // Stand-in: this machine hosts every game unless tests say otherwise.
    static bool IsHost();
    static void SetHostForTests(bool host);
    // The local player's network id, -1 without a session. Stand-in: the id tests set.
    static int32_t GetLocalPlayerID();
    static void SetLocalPlayerIDForTests(int32_t playerId);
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
