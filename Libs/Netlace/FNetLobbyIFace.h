#pragma once
// Base of every lobby, with the default answers that stand until the LAN and store
// lobbies replace them.
#include "Netlace/FNetLobbyCallbacks.h"

#include <cstdint>
#include <memory>
#include <string>

class FSessionSetup;
class FNetSession;
class FSteamServerEntry;
struct FNetSteamServerSettings;

inline constexpr int32_t kNetResultDone = 1;
inline constexpr int32_t kNetResultUnderWay = 2;
inline constexpr int32_t kNetResultFailed = 4;
inline constexpr int32_t kNetResultBusy = 6;

class FNetLobbyIFace
{
public:
    FNetLobbyIFace(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType);
    virtual ~FNetLobbyIFace();

    virtual void Initialize(bool lan) { m_bLAN = lan; }
    virtual bool Start() { return false; }
    virtual void Update() {}
    virtual int32_t RefreshGameList(const FSessionSetup& /*setup*/, int32_t /*flags*/) { return kNetResultFailed; }
    virtual int32_t LeaveRoom() { return kNetResultDone; }
    virtual void SetMaxMembers(uint32_t /*count*/) {}
    virtual void SetGameName(const char* /*name*/) {}
    virtual void SetPrivate(bool /*isPrivate*/) {}
    virtual bool OnGameLaunched() { return false; }
    virtual void SetMetaDataInt(const char* /*key*/, int32_t /*value*/) {}
    virtual void SetMetaDataString(const char* /*key*/, const char* /*value*/) {}
    virtual bool GetSteamLobbyID(uint64_t& id) const
    {
        id = 0;
        return false;
    }
    virtual void Shutdown() {}
    // kNetResultFailed refuses the change.
    virtual int32_t SetHost(bool /*localIsHost*/) { return kNetResultDone; }
    virtual int32_t GetGameListCount() const { return 0; }

    // The store lobbies' operations; the defaults are the answers of a lobby without them.
    // Accept result of a new connection (2: nothing to check).
    virtual int32_t SendAuthenticationRequest(int32_t /*connectionID*/) { return kNetResultUnderWay; }
    virtual void ReleaseServerAuthentication(int32_t /*connectionID*/) {}
    virtual int32_t CreateLobby(const char* /*name*/, uint32_t /*maxMembers*/, bool /*friendsOnly*/)
    {
        return kNetResultFailed;
    }
    virtual void StopRefreshingGameList() {}
    // Which server list the next refresh of a store lobby fetches.
    virtual void SetGameListType(int32_t /*listType*/, int32_t /*searchType*/) {}
    virtual bool IsRefreshingGameList() const { return false; }
    virtual int32_t JoinGame(int32_t /*handle*/) { return kNetResultFailed; }
    virtual std::string GetLobbyName() const { return {}; }
    virtual int32_t GetCurrentGameHandle() const { return 0; }
    virtual int32_t GetMaxMembers() const { return 0; }
    virtual int32_t GetGameListEntry(int32_t /*index*/) const { return 0; }
    virtual std::string GetGameName(int32_t /*handle*/) const { return {}; }
    virtual bool IsGameEntryFlagged(int32_t /*handle*/) const { return false; }
    virtual int32_t GetGamePing(int32_t /*handle*/) const { return 0; }
    virtual int32_t GetGamePlayerCount(int32_t /*handle*/) const { return 0; }
    virtual int32_t GetGameMaxPlayers(int32_t /*handle*/) const { return 0; }
    virtual int32_t GetGameInt(int32_t /*handle*/, const char* /*key*/) const { return 0; }
    virtual std::string GetGameText(int32_t /*handle*/, const char* /*key*/) const { return {}; }
    virtual std::string GetGameAddress(int32_t /*handle*/) const { return {}; }
    virtual int32_t GetGameLobbyType(int32_t /*handle*/) const { return 0; }
    virtual int32_t CheckLobbyMigration() { return kNetResultUnderWay; }
    virtual uint64_t GetGameOwnerID(int32_t /*handle*/) const { return 0; }
    virtual int32_t AddKnownID(uint64_t /*id*/) { return 0; }
    virtual int32_t GetGameHandleByID(uint64_t /*id*/) const { return 0; }
    virtual void PingServerAddress(const char* /*address*/) {}
    // Takes ownership of the entry.
    virtual bool AddServerEntry(int32_t searchType, FSteamServerEntry* entry);
    // The settings of a store game server; false for every other lobby.
    virtual bool SetServerSettings(const FNetSteamServerSettings& /*settings*/) { return false; }

    FNetSession* GetSession() const;
    void NotifyRoomEvent(int32_t lobbyID, int32_t event, int32_t result);

    int32_t m_iLobbyID;
    int32_t m_iLobbyType;
    int32_t m_iSessionID = -1;
    bool m_bLAN = true;
    std::unique_ptr<FNetLobbyCallbacks> m_pCallbacks;
};
