#pragma once
// The store's matchmaking: lobbies (ISteamMatchmaking), the five game-server lists and
// pings (ISteamMatchmakingServers) and, for dedicated servers, the ticket check
// (ISteamGameServer). All of it goes through the loopback lobby service; without one, or
// once it went away, SteamMatchmaking() and SteamMatchmakingServers() answer null.
// Answers arrive only from SteamAPI_RunCallbacks, as every store result does.
#include "Store/Steam.h"

#include <cstdint>
#include <string>

enum ELobbyType : int32_t
{
    k_ELobbyTypePrivate = 0,
    k_ELobbyTypeFriendsOnly = 1,
    k_ELobbyTypePublic = 2,
    k_ELobbyTypeInvisible = 3,
};

enum EChatRoomEnterResponse : uint32_t
{
    k_EChatRoomEnterResponseSuccess = 1,
    k_EChatRoomEnterResponseDoesntExist = 2,
    k_EChatRoomEnterResponseNotAllowed = 3,
    k_EChatRoomEnterResponseFull = 4,
    k_EChatRoomEnterResponseError = 5,
};

enum EMatchMakingServerResponse : int32_t
{
    eServerResponded = 0,
    eServerFailedToRespond = 1,
    eNoServersListedOnMasterServer = 2,
};

struct LobbyEnter_t
{
    enum
    {
        k_iCallback = 504
    };
    uint64_t m_ulSteamIDLobby;
    uint32_t m_rgfChatPermissions;
    bool m_bLocked;
    uint32_t m_EChatRoomEnterResponse;
};
struct LobbyDataUpdate_t
{
    enum
    {
        k_iCallback = 505
    };
    uint64_t m_ulSteamIDLobby;
    uint64_t m_ulSteamIDMember; // the lobby itself when its own data changed
    uint8_t m_bSuccess;
};
struct LobbyMatchList_t
{
    enum
    {
        k_iCallback = 510
    };
    uint32_t m_nLobbiesMatching;
};
struct LobbyCreated_t
{
    enum
    {
        k_iCallback = 513
    };
    EResult m_eResult;
    uint64_t m_ulSteamIDLobby;
};

class ISteamMatchmaking
{
public:
    // Answered by LobbyMatchList_t; the ids then come from GetLobbyByIndex.
    SteamAPICall_t RequestLobbyList();
    CSteamID GetLobbyByIndex(int32_t index);
    // Answered by LobbyCreated_t; the creator is the first member and the owner.
    SteamAPICall_t CreateLobby(ELobbyType type, int32_t maxMembers);
    // Answered by LobbyEnter_t.
    SteamAPICall_t JoinLobby(CSteamID lobby);
    void LeaveLobby(CSteamID lobby);
    int32_t GetNumLobbyMembers(CSteamID lobby);
    // "" when the key is not set; valid until the next call.
    const char* GetLobbyData(CSteamID lobby, const char* key);
    // Members only; keys up to 255 bytes, values up to 8,192.
    bool SetLobbyData(CSteamID lobby, const char* key, const char* value);
    // The data arrives as LobbyDataUpdate_t.
    bool RequestLobbyData(CSteamID lobby);
    bool SetLobbyMemberLimit(CSteamID lobby, int32_t maxMembers);
    int32_t GetLobbyMemberLimit(CSteamID lobby);
    bool SetLobbyType(CSteamID lobby, ELobbyType type);
    CSteamID GetLobbyOwner(CSteamID lobby);
    // The owner only, to another member.
    bool SetLobbyOwner(CSteamID lobby, CSteamID newOwner);
};

struct servernetadr_t
{
    uint16_t m_usConnectionPort = 0;
    uint16_t m_usQueryPort = 0;
    uint32_t m_unIP = 0;
    uint32_t GetIP() const { return m_unIP; }
    uint16_t GetConnectionPort() const { return m_usConnectionPort; }
    uint16_t GetQueryPort() const { return m_usQueryPort; }
};

class gameserveritem_t
{
public:
    const char* GetName() const { return m_szServerName[0] ? m_szServerName : ""; }

    servernetadr_t m_NetAdr;
    int32_t m_nPing = 0;
    bool m_bHadSuccessfulResponse = false;
    bool m_bDoNotRefresh = false;
    char m_szGameDir[32] = {};
    char m_szMap[32] = {};
    char m_szGameDescription[64] = {};
    uint32_t m_nAppID = 0;
    int32_t m_nPlayers = 0;
    int32_t m_nMaxPlayers = 0;
    int32_t m_nBotPlayers = 0;
    bool m_bPassword = false;
    bool m_bSecure = false;
    uint32_t m_ulTimeLastPlayed = 0;
    int32_t m_nServerVersion = 0;
    char m_szServerName[64] = {};
    char m_szGameTags[128] = {};
    CSteamID m_steamID;
};

using HServerListRequest = void*;
using HServerQuery = int32_t;
constexpr HServerQuery HSERVERQUERY_INVALID = -1;
struct MatchMakingKeyValuePair_t
{
    char m_szKey[256];
    char m_szValue[256];
};

class ISteamMatchmakingServerListResponse
{
public:
    virtual ~ISteamMatchmakingServerListResponse() = default;
    virtual void ServerResponded(HServerListRequest request, int32_t server) = 0;
    virtual void ServerFailedToRespond(HServerListRequest request, int32_t server) = 0;
    virtual void RefreshComplete(HServerListRequest request, EMatchMakingServerResponse response) = 0;
};

class ISteamMatchmakingPingResponse
{
public:
    virtual ~ISteamMatchmakingPingResponse() = default;
    virtual void ServerResponded(gameserveritem_t& server) = 0;
    virtual void ServerFailedToRespond() = 0;
};

class ISteamMatchmakingServers
{
public:
    // Each answers through the response at the next pump: ServerResponded per server, then
    // RefreshComplete. Null when the service is gone. The request lives until
    // ReleaseRequest.
    HServerListRequest RequestInternetServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t count,
                                                 ISteamMatchmakingServerListResponse* response);
    HServerListRequest RequestLANServerList(AppId_t app, ISteamMatchmakingServerListResponse* response);
    HServerListRequest RequestFriendsServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t count,
                                                ISteamMatchmakingServerListResponse* response);
    HServerListRequest RequestFavoritesServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t count,
                                                  ISteamMatchmakingServerListResponse* response);
    HServerListRequest RequestHistoryServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t count,
                                                ISteamMatchmakingServerListResponse* response);
    void ReleaseRequest(HServerListRequest request);
    // Null outside the request's list.
    gameserveritem_t* GetServerDetails(HServerListRequest request, int32_t server);
    // The server on that IPv4 address (host order) and query port answers at the next pump.
    HServerQuery PingServer(uint32_t ip, uint16_t port, ISteamMatchmakingPingResponse* response);
    void CancelServerQuery(HServerQuery query);
};

ISteamMatchmaking* SteamMatchmaking();
ISteamMatchmakingServers* SteamMatchmakingServers();

namespace Store
{
// The store's peer-to-peer transport on this platform: each process registers the address
// ("a.b.c.d:port") its links listen on, and peers find it by store id. False or "" without
// the lobby service, or for an id with no address.
bool RegisterTransportAddress(const std::string& address);
std::string ResolveTransportAddress(uint64_t steamID);
} // namespace Store
