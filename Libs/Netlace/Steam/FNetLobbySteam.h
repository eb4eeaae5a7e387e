/*
 * Declares an asynchronous lobby client over Steam matchmaking. A search, creation, join or ping
 * call only starts a request; the answer comes back later through a call result, a broadcast
 * callback or one of the two nested response objects, and these feed the lists and the
 * current-lobby state. Callers then read entries through packed integer handles, not pointers. A
 * returned handle names a position, so it may name another entry, or none, once its list has
 * changed.
 */
#pragma once
// The lobby of internet games through the store: lobby search, creation, joining and
// leaving, lobby data, the five game-server lists, pinging one server by address, handing
// the store lobby to the game host after a host migration, and the ticket a client sends
// to a dedicated game server. Results arrive only inside Update (the store's pump).
//
// Game handles name one entry of the lists: bits 28-31 the list (0 lobbies, 1 servers,
// 2 known ids), bits 24-27 the search type of a server list, bits 0-23 the index.
#include "Netlace/Steam/FNetLobbySteamBase.h"
#include "Netlace/Steam/SteamServerEntry.h"

#include "Store/Matchmaking.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Shared by the lobby list and the known-id list. Id 0 means no lobby, so it can't serve as the id
// of a real entry.
struct FSteamLobbyEntry
{
    uint64_t m_uiLobbyID = 0;
    std::string m_strName;
};

// An instance must stay at one address while requests run: the call results, the callback and the
// nested responses all reach it through raw pointers. The unique_ptr lists also rule out copying.
class FNetLobbySteam final : public FNetLobbySteamBase
{
public:
    // Sizes both per-type arrays, so a search type must be 0 to 4 before it is used as an index.
    // The handle's four type bits could hold up to 15, so a decoded type needs the same range
    // check.
    static constexpr int32_t kSearchTypes = 5;
    static constexpr uint16_t kServerQueryPort = 27016;
    // Largest index that fits in bits 0-23. Entry 5 of the LAN list packs to 0x11000005; an index
    // of 0x01000000 would spill into the type bits and read as entry 0 of the next search type.
    static constexpr uint32_t kMaxHandleIndex = 0x00FFFFFF;

    // The response of one search type's server list.
    class ServerListResponse final : public ISteamMatchmakingServerListResponse
    {
    public:
        void ServerResponded(HServerListRequest request, int32_t server) override;
        void ServerFailedToRespond(HServerListRequest request, int32_t server) override;
        void RefreshComplete(HServerListRequest request, EMatchMakingServerResponse response) override;

        // Must be set before the object is given to the store, since it is the callbacks' only
        // route back to the lists.
        FNetLobbySteam* m_pOwner = nullptr;
        HServerListRequest m_hRequest = nullptr;
        // Tells the callbacks which list an answer belongs to, because they receive only a request
        // and a server index.
        int32_t m_iSearchType = 0;
    };

    // There is one such object per lobby client, so it can describe only one ping at a time.
    class PingResponse final : public ISteamMatchmakingPingResponse
    {
    public:
        void ServerResponded(gameserveritem_t& server) override;
        void ServerFailedToRespond() override;

        FNetLobbySteam* m_pOwner = nullptr;
        HServerQuery m_hQuery = HSERVERQUERY_INVALID;
        // The failure callback has no arguments, so the address kept here is what identifies the
        // server that did not answer.
        uint32_t m_uiIP = 0;
        uint16_t m_usPort = 0;
    };

    FNetLobbySteam(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType);
    ~FNetLobbySteam() override;

    bool Start() override;
    void Update() override;
    void Shutdown() override;
    int32_t SendAuthenticationRequest(int32_t connectionID) override;
    void ReleaseServerAuthentication(int32_t connectionID) override;
    int32_t CreateLobby(const char* name, uint32_t maxMembers, bool friendsOnly) override;
    int32_t RefreshGameList(const FSessionSetup& setup, int32_t flags) override;
    void StopRefreshingGameList() override;
    bool IsRefreshingGameList() const override;
    int32_t JoinGame(int32_t handle) override;
    int32_t LeaveRoom() override;
    std::string GetLobbyName() const override;
    int32_t GetCurrentGameHandle() const override;
    void SetMaxMembers(uint32_t count) override;
    int32_t GetMaxMembers() const override;
    void SetGameName(const char* name) override;
    void SetPrivate(bool isPrivate) override;
    bool OnGameLaunched() override;
    int32_t GetGameListCount() const override;
    int32_t GetGameListEntry(int32_t index) const override;
    std::string GetGameName(int32_t handle) const override;
    // Answers false for every handle, including ones that name no entry.
    bool IsGameEntryFlagged(int32_t /*handle*/) const override { return false; }
    int32_t GetGamePing(int32_t handle) const override;
    int32_t GetGamePlayerCount(int32_t handle) const override;
    int32_t GetGameMaxPlayers(int32_t handle) const override;
    int32_t GetGameInt(int32_t handle, const char* key) const override;
    std::string GetGameText(int32_t handle, const char* key) const override;
    void SetMetaDataInt(const char* key, int32_t value) override;
    void SetMetaDataString(const char* key, const char* value) override;
    std::string GetGameAddress(int32_t handle) const override;
    int32_t GetGameLobbyType(int32_t handle) const override;
    int32_t CheckLobbyMigration() override;
    bool GetSteamLobbyID(uint64_t& id) const override;
    uint64_t GetGameOwnerID(int32_t handle) const override;
    int32_t AddKnownID(uint64_t id) override;
    int32_t GetGameHandleByID(uint64_t id) const override;
    void PingServerAddress(const char* address) override;
    bool AddServerEntry(int32_t searchType, FSteamServerEntry* entry) override;

    // 0 lobbies, 1 servers of the search type (0 internet, 1 LAN, 2 friends, 3 favorites,
    // 4 history).
    void SetGameListType(int32_t listType, int32_t searchType) override;
    void PingServer(uint32_t ip, uint16_t port);
    void SetAuthTicket(HAuthTicket ticket);
    HAuthTicket GetAuthTicket() const { return m_hAuthTicket; }
    uint64_t GetCurrentLobbyID() const { return m_uiCurrentLobbyID; }
    // Returns the live vector, not a copy. Later changes to the list can invalidate references and
    // iterators taken from it, so don't hold them across Update.
    const std::vector<FSteamLobbyEntry>& GetLobbyList() const { return m_lobbies; }

private:
    int32_t RequestLobbies();
    int32_t RequestServers(int32_t searchType);
    int32_t JoinServer(uint64_t id);
    void ClearServerList(int32_t searchType);
    void OnLobbyMatchList(LobbyMatchList_t* result, bool ioFailure);
    void OnLobbyCreated(LobbyCreated_t* result, bool ioFailure);
    void OnLobbyEnteredResult(LobbyEnter_t* result, bool ioFailure);
    // Takes plain values instead of the store's struct, so it can run without a LobbyEnter_t at
    // hand.
    void OnLobbyEntered(uint64_t id, uint32_t response, bool ioFailure);
    void OnLobbyDataUpdate(LobbyDataUpdate_t* update);
    void SendGameListUpdate(int32_t action, int32_t handle, int32_t lobbyType, int32_t infoHandle, int32_t searchType,
                            bool withInfo);
    void RaiseRoomEvent(int32_t result);
    // The store id a handle names (lobby or known-id list), 0 otherwise.
    uint64_t LobbyIDOfHandle(int32_t handle) const;
    // The pointer is borrowed from m_servers and dangles once that entry is removed.
    const FSteamServerEntry* ServerOfHandle(int32_t handle) const;
    bool IsCurrentLobby() const;
    std::string LobbyData(uint64_t lobby, const char* key) const;

    std::vector<FSteamLobbyEntry> m_lobbies;
    std::vector<FSteamLobbyEntry> m_knownIDs;
    uint64_t m_uiCurrentLobbyID = 0;
    std::string m_strLobbyName;
    int32_t m_iGameListType = 0;
    int32_t m_iSearchType = 0;
    std::array<ServerListResponse, kSearchTypes> m_serverResponses;
    PingResponse m_pingResponse;
    // Owns the entries, one list per search type. Growing a list moves only the unique_ptrs, so
    // the entries keep their addresses.
    std::array<std::vector<std::unique_ptr<FSteamServerEntry>>, kSearchTypes> m_servers;
    HAuthTicket m_hAuthTicket = k_HAuthTicketInvalid;
    // Each call result tracks one pending call; setting a new one drops the wait for the earlier
    // answer. These members come last so that they are destroyed first and unregister while the
    // lists their handlers use still exist.
    CCallResult<FNetLobbySteam, LobbyMatchList_t> m_lobbyMatchList;
    CCallResult<FNetLobbySteam, LobbyCreated_t> m_lobbyCreated;
    CCallResult<FNetLobbySteam, LobbyEnter_t> m_lobbyEntered;
    // Unlike the call results, this stays registered and hears every lobby data update, not just
    // the answer to one request.
    CCallback<FNetLobbySteam, LobbyDataUpdate_t> m_lobbyDataUpdate;
};
