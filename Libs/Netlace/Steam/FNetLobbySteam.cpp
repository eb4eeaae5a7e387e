/*
 * Finds, creates, joins and maintains Steam lobbies, and lists game servers, behind one integer
 * handle per game. Requests start here and finish in Steam callbacks that run from Update; results
 * go out through SendGameListUpdate and RaiseRoomEvent. Found games sit in three lists (lobbies,
 * servers per search type, ids added by hand), and a handle encodes the list and the index, so
 * clearing a list makes its old handles stale. m_uiCurrentLobbyID may hold a lobby or a game
 * server, which is why lobby calls test its kind first. Start has to run before any server search
 * or ping.
 */
#include "Netlace/Steam/FNetLobbySteam.h"

#include "Netlace/FNetSession.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLog.h"

#include "Store/Friends.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr char kNameKey[] = "_NAME_";
constexpr char kGameStartedKey[] = "_GAME_STARTED_";
// Size of the buffer offered to Steam for a ticket; the length sent later is the one Steam
// reports, not this.
constexpr uint32_t kTicketBytes = 1024;

// A handle has three parts: 4 bits for the list (0 lobbies, 1 servers, 2 known ids), 4 bits for
// the search type and 24 bits for the index. 0x13000005 is list 1, search type 3, index 5. The
// cast to unsigned keeps the shift from dragging a sign bit along.
int32_t HandleList(int32_t handle)
{
    return int32_t((uint32_t(handle) >> 28) & 0xF);
}

int32_t HandleSearchType(int32_t handle)
{
    return int32_t((uint32_t(handle) >> 24) & 0xF);
}

uint32_t HandleIndex(int32_t handle)
{
    // The largest index doubles as the mask, so it has to stay a run of one bits.
    return uint32_t(handle) & FNetLobbySteam::kMaxHandleIndex;
}

// index with the list and search type on top; -1 for an index the 24 bits cannot hold.
int32_t MakeHandle(size_t index, uint32_t top)
{
    if (index > FNetLobbySteam::kMaxHandleIndex)
        return -1;
    // top holds the list in its high four bits and the search type in its low four: 0x13 with
    // index 5 gives 0x13000005.
    return int32_t((top << 24) | uint32_t(index));
}

bool IsLobbyID(uint64_t id)
{
    return CSteamID(id).IsLobby();
}

bool IsGameServerID(uint64_t id)
{
    const EAccountType type = CSteamID(id).GetEAccountType();
    // Servers logged on with an account and anonymous ones have different account types, and both
    // count.
    return type == k_EAccountTypeGameServer || type == k_EAccountTypeAnonGameServer;
}

std::string PersonaName(CSteamID id)
{
    ISteamFriends* friends = SteamFriends();
    const char* name = friends ? friends->GetFriendPersonaName(id) : nullptr;
    // Never null, so the result can go straight into a log format.
    return name ? name : "";
}

std::string FormatAddress(uint32_t ip, uint32_t port)
{
    return FormatSteamIP(ip) + ":" + std::to_string(port);
}
} // namespace

FNetLobbySteam::FNetLobbySteam(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType)
    : FNetLobbySteamBase(lobbyID, callbacks, lobbyType), m_lobbyDataUpdate(this, &FNetLobbySteam::OnLobbyDataUpdate)
{
}

FNetLobbySteam::~FNetLobbySteam()
{
    // Run while the members are still alive, since it releases server requests, leaves the lobby
    // and cancels the ticket. If Shutdown was called before, this second pass finds the request
    // handles and ticket already cleared.
    Shutdown();
    // A ping still in flight must not reach this object.
    if (ISteamMatchmakingServers* servers = SteamMatchmakingServers();
        servers && m_pingResponse.m_hQuery != HSERVERQUERY_INVALID)
        servers->CancelServerQuery(m_pingResponse.m_hQuery);
    // These call results hold a pointer to this object; cancelled, they cannot be delivered to it
    // after it is gone.
    m_lobbyMatchList.Cancel();
    m_lobbyCreated.Cancel();
    m_lobbyEntered.Cancel();
}

bool FNetLobbySteam::Start()
{
    // Each response object learns its owner and search type here. Their callbacks use m_pOwner
    // without a test, so no request may be made before this.
    for (int32_t type = 0; type < kSearchTypes; ++type)
    {
        m_serverResponses[size_t(type)].m_pOwner = this;
        m_serverResponses[size_t(type)].m_hRequest = nullptr;
        m_serverResponses[size_t(type)].m_iSearchType = type;
    }
    m_pingResponse.m_pOwner = this;
    // Must be set before the first ping, because PingServer cancels whatever other value it finds
    // here.
    m_pingResponse.m_hQuery = HSERVERQUERY_INVALID;
    return SteamMatchmaking() != nullptr;
}

void FNetLobbySteam::Update()
{
    // Steam delivers callbacks and call results from inside this call, on the calling thread.
    // Without regular calls a lobby search, creation or join never reports its end.
    SteamAPI_RunCallbacks();
}

void FNetLobbySteam::Shutdown()
{
    ISteamMatchmakingServers* servers = SteamMatchmakingServers();
    // Requests go first: Steam holds pointers to the response objects until a request is released.
    // A null handle marks it as released, so ClearServerList below only has entries left to drop.
    for (ServerListResponse& response : m_serverResponses)
    {
        if (response.m_hRequest && servers)
            servers->ReleaseRequest(response.m_hRequest);
        response.m_hRequest = nullptr;
    }
    for (int32_t type = 0; type < kSearchTypes; ++type)
        ClearServerList(type);
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        // After JoinServer the current id names a game server, and there is no lobby to leave.
        if (IsLobbyID(m_uiCurrentLobbyID))
            matchmaking->LeaveLobby(CSteamID(m_uiCurrentLobbyID));
        m_uiCurrentLobbyID = 0;
        m_lobbies.clear();
        m_knownIDs.clear();
    }
    SetAuthTicket(k_HAuthTicketInvalid);
}

// ---- Game list.
void FNetLobbySteam::SetGameListType(int32_t listType, int32_t searchType)
{
    // Only the selection changes; nothing is requested or cleared. RefreshGameList,
    // GetGameListCount and GetGameListEntry all work on whatever is selected at the time of the
    // call.
    m_iGameListType = listType;
    m_iSearchType = searchType;
}

// Action 1 announces a refresh, 3 a new entry, 4 a changed entry and 2 the end of a search.
// withInfo false sends no entry at all, which only action 1 uses.
void FNetLobbySteam::SendGameListUpdate(int32_t action, int32_t handle, int32_t lobbyType, int32_t infoHandle,
                                        int32_t searchType, bool withInfo)
{
    if (!m_pCallbacks)
        return;
    FNetGameListEntry info;
    // The entry carries the handle in this field, not a Steam id. Going through uint32_t stops a
    // negative handle from being sign-extended: -1 becomes 4294967295.
    info.m_uiServerID = uint64_t(uint32_t(infoHandle));
    info.m_iLobbyType = lobbyType;
    info.m_iSearchType = searchType;
    // info lives on this stack frame, so a receiver that wants it later has to copy it during the
    // call.
    m_pCallbacks->GameListUpdate(m_iLobbyID, action, handle, withInfo ? &info : nullptr);
}

int32_t FNetLobbySteam::RefreshGameList(const FSessionSetup& /*setup*/, int32_t /*flags*/)
{
    int32_t result = kNetResultFailed;
    if (m_iGameListType == 0)
        result = RequestLobbies();
    else if (m_iGameListType == 1)
        result = RequestServers(m_iSearchType);
    else
        return kNetResultFailed;
    // When a request is already pending its start was announced before, so a second announcement
    // is held back, and the caller still gets kNetResultDone. A request that failed is announced
    // too.
    if (result != kNetResultBusy)
        SendGameListUpdate(1, 0, 0, 0, 0, false);
    return result == kNetResultFailed ? kNetResultFailed : kNetResultDone;
}

int32_t FNetLobbySteam::RequestLobbies()
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (!matchmaking)
        return kNetResultFailed;
    // m_lobbyMatchList tracks one call at a time; setting it again would lose the answer to the
    // first search.
    if (m_lobbyMatchList.IsActive())
    {
        NetLog::Connection(" STEAM: RequestLobbies called while pending request is outstanding.\r\n");
        return kNetResultBusy;
    }
    // Handles into the old list stop resolving here, until new results take up the same indexes.
    m_lobbies.clear();
    NetLog::Connection(" STEAM: RequestLobbies\r\n");
    NetLog::Connection("        RequestLobbies filters = \r\n");
    m_lobbyMatchList.Set(matchmaking->RequestLobbyList(), this, &FNetLobbySteam::OnLobbyMatchList);
    return kNetResultDone;
}

void FNetLobbySteam::OnLobbyMatchList(LobbyMatchList_t* result, bool ioFailure)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // result is read only in the other branch, as it holds nothing usable after an I/O failure.
    if (!matchmaking || ioFailure)
    {
        NetLog::Connection(" OnLobbyMatchListCallback FAILED! pSteamMatchmaking(%i) bIOFailure(%i)\r\n",
                           matchmaking ? 1 : 0, ioFailure ? 1 : 0);
    }
    else
    {
        for (uint32_t i = 0; i < result->m_nLobbiesMatching; ++i)
        {
            const CSteamID lobby = matchmaking->GetLobbyByIndex(int32_t(i));
            std::string name = LobbyData(lobby.ConvertToUint64(), kNameKey);
            // The lobby is listed without a name for now. The data requested here arrives in
            // OnLobbyDataUpdate, which fills the name in and sends action 4.
            if (name.empty())
                matchmaking->RequestLobbyData(lobby);
            m_lobbies.push_back({lobby.ConvertToUint64(), name});
            const int32_t handle = MakeHandle(m_lobbies.size() - 1, 0);
            SendGameListUpdate(3, handle, 2, handle, 0, true);
        }
    }
    // Sent after a failure as well, so a listener waiting for the end of the search always gets
    // it.
    SendGameListUpdate(2, 0, 2, 0, 0, true);
}

int32_t FNetLobbySteam::RequestServers(int32_t searchType)
{
    // -1 asks for no search and counts as done; other values outside the range fail.
    if (searchType == -1)
        return kNetResultDone;
    if (searchType < 0 || searchType >= kSearchTypes)
        return kNetResultFailed;
    ServerListResponse& response = m_serverResponses[size_t(searchType)];
    // A request handle that is set means the search still runs. RefreshComplete,
    // StopRefreshingGameList and ClearServerList each reset it.
    if (response.m_hRequest)
    {
        NetLog::Connection(" STEAM: RequestServers called while pending request is outstanding.\r\n");
        return kNetResultBusy;
    }
    // Old entries go before the request starts, so the list never mixes two searches.
    ClearServerList(searchType);
    ISteamMatchmakingServers* servers = SteamMatchmakingServers();
    ISteamUtils* utils = SteamUtils();
    if (!servers || !utils)
        return kNetResultFailed;
    const AppId_t app = utils->GetAppID();
    switch (searchType)
    {
    case 0:
        // Steam keeps the address of response until the request is released, so that object must
        // not move or die meanwhile. No filters are passed, only the app id.
        response.m_hRequest = servers->RequestInternetServerList(app, nullptr, 0, &response);
        break;
    case 1:
        response.m_hRequest = servers->RequestLANServerList(app, &response);
        break;
    case 2:
        response.m_hRequest = servers->RequestFriendsServerList(app, nullptr, 0, &response);
        break;
    case 3:
        response.m_hRequest = servers->RequestFavoritesServerList(app, nullptr, 0, &response);
        break;
    default:
        response.m_hRequest = servers->RequestHistoryServerList(app, nullptr, 0, &response);
        break;
    }
    return response.m_hRequest ? kNetResultDone : kNetResultFailed;
}

void FNetLobbySteam::ClearServerList(int32_t searchType)
{
    if (searchType < 0 || searchType >= kSearchTypes)
        return;
    ServerListResponse& response = m_serverResponses[size_t(searchType)];
    if (response.m_hRequest)
    {
        if (ISteamMatchmakingServers* servers = SteamMatchmakingServers())
            servers->ReleaseRequest(response.m_hRequest);
        response.m_hRequest = nullptr;
    }
    // Frees the entries, so pointers obtained from ServerOfHandle for this search type are dead
    // afterwards.
    m_servers[size_t(searchType)].clear();
}

void FNetLobbySteam::ServerListResponse::ServerResponded(HServerListRequest request, int32_t server)
{
    ISteamMatchmakingServers* servers = SteamMatchmakingServers();
    ISteamUtils* utils = SteamUtils();
    gameserveritem_t* details = servers ? servers->GetServerDetails(request, server) : nullptr;
    // Servers of another app, or without details, are dropped silently.
    if (!details || !utils || details->m_nAppID != utils->GetAppID())
        return;
    // The details belong to Steam's request, so the entry takes what it needs from them before
    // that request is released.
    auto entry = std::make_unique<FSteamServerEntry>(*details);
    NetLog::Connection(" STEAM: ServerResponded [%s]\r\n", entry->m_strName.c_str());
    m_pOwner->AddServerEntry(m_iSearchType, entry.release());
}

void FNetLobbySteam::ServerListResponse::ServerFailedToRespond(HServerListRequest request, int32_t server)
{
    ISteamMatchmakingServers* servers = SteamMatchmakingServers();
    ISteamUtils* utils = SteamUtils();
    gameserveritem_t* details = servers ? servers->GetServerDetails(request, server) : nullptr;
    if (!details || !utils || details->m_nAppID != utils->GetAppID())
        return;
    // A silent server is only logged; the temporary entry is made for its name and never listed.
    NetLog::Connection(" STEAM: ServerFailedToRespond [%s]\r\n", FSteamServerEntry(*details).m_strName.c_str());
}

void FNetLobbySteam::ServerListResponse::RefreshComplete(HServerListRequest request, EMatchMakingServerResponse)
{
    NetLog::Connection(" STEAM: RequestServers complete\r\n");
    if (ISteamMatchmakingServers* servers = SteamMatchmakingServers())
        servers->ReleaseRequest(request);
    // Cleared before the notice goes out, so a listener that asks for a new refresh from its
    // callback is not turned away as busy.
    m_hRequest = nullptr;
    m_pOwner->SendGameListUpdate(2, 0, 3, 0, m_iSearchType, true);
}

bool FNetLobbySteam::AddServerEntry(int32_t searchType, FSteamServerEntry* entry)
{
    // Ownership is taken before the checks, so a rejected entry is freed and the caller never has
    // to clean up.
    std::unique_ptr<FSteamServerEntry> owned(entry);
    if (!owned || searchType < 0 || searchType >= kSearchTypes)
        return false;
    const uint64_t id = owned->m_uiSteamID;
    // Filed before the handle is looked up, because GetGameHandleByID can only find ids that are
    // in a list.
    m_servers[size_t(searchType)].push_back(std::move(owned));
    const int32_t handle = GetGameHandleByID(id);
    SendGameListUpdate(3, handle, 3, handle, searchType, true);
    return true;
}

void FNetLobbySteam::StopRefreshingGameList()
{
    // Acts on a server search only, and only the selected one. Servers that already answered stay
    // listed, and no end-of-search notice is sent from here.
    if (m_iGameListType != 1 || m_iSearchType < 0 || m_iSearchType >= kSearchTypes)
        return;
    ServerListResponse& response = m_serverResponses[size_t(m_iSearchType)];
    if (!response.m_hRequest)
        return;
    if (ISteamMatchmakingServers* servers = SteamMatchmakingServers())
        servers->ReleaseRequest(response.m_hRequest);
    response.m_hRequest = nullptr;
}

bool FNetLobbySteam::IsRefreshingGameList() const
{
    // Speaks for the selected server search; with lobbies selected the answer is false. The range
    // test guards the array index, as m_iSearchType may be -1.
    return m_iGameListType == 1 && m_iSearchType >= 0 && m_iSearchType < kSearchTypes &&
           m_serverResponses[size_t(m_iSearchType)].m_hRequest != nullptr;
}

// ---- Entries.
int32_t FNetLobbySteam::GetGameListCount() const
{
    if (m_iGameListType == 0)
        return int32_t(m_lobbies.size());
    if (m_iGameListType == 1 && m_iSearchType >= 0 && m_iSearchType < kSearchTypes)
        return int32_t(m_servers[size_t(m_iSearchType)].size());
    // Ids added through AddKnownID are reached by handle alone and are never counted or
    // enumerated.
    return 0;
}

int32_t FNetLobbySteam::GetGameListEntry(int32_t index) const
{
    if (index < 0 || index >= GetGameListCount())
        return -1;
    // List type 1 with search type 3 gives 1 * 16 + 3 = 19, which is 0x13; index 5 then makes the
    // handle 0x13000005.
    return MakeHandle(size_t(index), uint32_t(m_iGameListType * 16 + m_iSearchType) & 0xFF);
}

uint64_t FNetLobbySteam::LobbyIDOfHandle(int32_t handle) const
{
    // Negative handles include -1, the "no game" answer of the other methods, which would
    // otherwise decode as list 15. 0 means no lobby, so callers can test the result directly.
    if (handle < 0)
        return 0;
    const uint32_t index = HandleIndex(handle);
    if (HandleList(handle) == 0 && index < m_lobbies.size())
        return m_lobbies[index].m_uiLobbyID;
    // Known ids may name lobbies or servers; only lobbies are answered here, and ServerOfHandle
    // takes the rest.
    if (HandleList(handle) == 2 && index < m_knownIDs.size() && IsLobbyID(m_knownIDs[index].m_uiLobbyID))
        return m_knownIDs[index].m_uiLobbyID;
    return 0;
}

// The pointer belongs to the server lists and is good only until its list is cleared, so use it at
// once and do not store it.
const FSteamServerEntry* FNetLobbySteam::ServerOfHandle(int32_t handle) const
{
    if (handle < 0)
        return nullptr;
    const uint32_t index = HandleIndex(handle);
    if (HandleList(handle) == 1)
    {
        const int32_t type = HandleSearchType(handle);
        // Four bits can express search types up to 15, more than there are lists, so the type is
        // tested before it is used as an index.
        if (type < kSearchTypes && index < m_servers[size_t(type)].size())
            return m_servers[size_t(type)][index].get();
        return nullptr;
    }
    // A known id that is no lobby names the server of that id, when one is listed.
    if (HandleList(handle) == 2 && index < m_knownIDs.size() && !IsLobbyID(m_knownIDs[index].m_uiLobbyID))
    {
        for (const auto& list : m_servers)
            for (const auto& entry : list)
                if (entry->m_uiSteamID == m_knownIDs[index].m_uiLobbyID)
                    return entry.get();
    }
    return nullptr;
}

std::string FNetLobbySteam::LobbyData(uint64_t lobby, const char* key) const
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (!matchmaking || !IsLobbyID(lobby) || !key)
        return {};
    const char* value = matchmaking->GetLobbyData(CSteamID(lobby), key);
    // Copied into a string at once, so callers do not depend on how long Steam keeps its text. An
    // unset key reads as empty, just like an invalid lobby.
    return value ? value : "";
}

std::string FNetLobbySteam::GetGameName(int32_t handle) const
{
    // Asked from Steam each time instead of taken from the stored entry, so a rename shows at
    // once.
    if (const uint64_t lobby = LobbyIDOfHandle(handle))
        return LobbyData(lobby, kNameKey);
    if (const FSteamServerEntry* server = ServerOfHandle(handle))
        return server->m_strName;
    return {};
}

int32_t FNetLobbySteam::GetGamePing(int32_t handle) const
{
    // No ping is kept for lobbies, so 0 means a lobby or an unresolved handle as well as an
    // immediate answer.
    if (LobbyIDOfHandle(handle))
        return 0;
    const FSteamServerEntry* server = ServerOfHandle(handle);
    return server ? server->m_iPing : 0;
}

int32_t FNetLobbySteam::GetGamePlayerCount(int32_t handle) const
{
    if (const uint64_t lobby = LobbyIDOfHandle(handle))
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        return matchmaking ? matchmaking->GetNumLobbyMembers(CSteamID(lobby)) : 0;
    }
    const FSteamServerEntry* server = ServerOfHandle(handle);
    return server ? server->m_iPlayers : 0;
}

int32_t FNetLobbySteam::GetGameMaxPlayers(int32_t handle) const
{
    if (const uint64_t lobby = LobbyIDOfHandle(handle))
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        return matchmaking ? matchmaking->GetLobbyMemberLimit(CSteamID(lobby)) : 0;
    }
    const FSteamServerEntry* server = ServerOfHandle(handle);
    return server ? server->m_iMaxPlayers : 0;
}

int32_t FNetLobbySteam::GetGameInt(int32_t handle, const char* key) const
{
    const uint64_t lobby = LobbyIDOfHandle(handle);
    // Only lobbies have keyed data; a server handle gives -1 here. A stored "-1" cannot be told
    // from a missing key.
    if (!lobby || !key || !*key)
        return -1;
    const std::string text = LobbyData(lobby, key);
    if (text.empty())
        return -1;
    // Any member writes lobby data: the number is read leniently and held to 32 bits.
    errno = 0;
    // Leading digits count and the rest is ignored: "12abc" gives 12 and "abc" gives 0.
    // "9999999999" fits 64 bits and is then held to 2147483647; longer numbers are already capped
    // by strtoll.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

std::string FNetLobbySteam::GetGameText(int32_t handle, const char* key) const
{
    const uint64_t lobby = LobbyIDOfHandle(handle);
    if (!lobby || !key || !*key)
        return {};
    return LobbyData(lobby, key);
}

std::string FNetLobbySteam::GetGameAddress(int32_t handle) const
{
    if (LobbyIDOfHandle(handle))
        return {};
    const FSteamServerEntry* server = ServerOfHandle(handle);
    // The IP alone, without the port; a lobby has no address and gives an empty string.
    return server ? FormatSteamIP(server->m_uiIP) : std::string();
}

int32_t FNetLobbySteam::GetGameLobbyType(int32_t handle) const
{
    // The same numbers go out as lobbyType in the list updates: 2 for a lobby, 3 for a server. 0
    // marks a handle that resolves to nothing.
    if (LobbyIDOfHandle(handle))
        return 2;
    return ServerOfHandle(handle) ? 3 : 0;
}

uint64_t FNetLobbySteam::GetGameOwnerID(int32_t handle) const
{
    if (const uint64_t lobby = LobbyIDOfHandle(handle))
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        // The member who owns the lobby now; this can change while the handle stays the same. A
        // server answers with its own id.
        return matchmaking ? matchmaking->GetLobbyOwner(CSteamID(lobby)).ConvertToUint64() : 0;
    }
    const FSteamServerEntry* server = ServerOfHandle(handle);
    return server ? server->m_uiSteamID : 0;
}

int32_t FNetLobbySteam::AddKnownID(uint64_t id)
{
    // An id is stored once, so adding it again returns the same handle. Entries are only ever
    // appended here, which keeps earlier handles right until Shutdown empties the list.
    for (size_t i = 0; i < m_knownIDs.size(); ++i)
        if (m_knownIDs[i].m_uiLobbyID == id)
            return MakeHandle(i, 0x20);
    m_knownIDs.push_back({id, std::string()});
    return MakeHandle(m_knownIDs.size() - 1, 0x20);
}

int32_t FNetLobbySteam::GetGameHandleByID(uint64_t id) const
{
    // The lists are searched in a fixed order: lobbies, servers by rising search type, then known
    // ids. An id held in several gets the handle of the first match.
    for (size_t i = 0; i < m_lobbies.size(); ++i)
        if (m_lobbies[i].m_uiLobbyID == id)
            return MakeHandle(i, 0);
    for (int32_t type = 0; type < kSearchTypes; ++type)
    {
        const auto& list = m_servers[size_t(type)];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->m_uiSteamID == id)
                return MakeHandle(i, uint32_t(0x10 + type));
    }
    for (size_t i = 0; i < m_knownIDs.size(); ++i)
        if (m_knownIDs[i].m_uiLobbyID == id)
            return MakeHandle(i, 0x20);
    return -1;
}

// ---- Creating, joining and leaving.
void FNetLobbySteam::RaiseRoomEvent(int32_t result)
{
    // The results used here are 1 for entered or created, 2 for a full lobby and 10 for any other
    // failure.
    NotifyRoomEvent(m_iLobbyID, 2, result);
}

int32_t FNetLobbySteam::CreateLobby(const char* name, uint32_t maxMembers, bool friendsOnly)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // One creation at a time: a second call while the first is pending fails and leaves the stored
    // name alone.
    if (!matchmaking || m_lobbyCreated.IsActive())
        return kNetResultFailed;
    // Kept until the answer arrives, since the lobby has no id to attach a name to yet.
    m_strLobbyName = name ? name : "";
    // Steam takes a signed limit; without the cap 4294967295 would arrive as -1.
    const int32_t limit = maxMembers > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(maxMembers);
    m_lobbyCreated.Set(matchmaking->CreateLobby(friendsOnly ? k_ELobbyTypeFriendsOnly : k_ELobbyTypePublic, limit),
                       this, &FNetLobbySteam::OnLobbyCreated);
    // Accepted, not finished: the outcome follows as a room event from OnLobbyCreated.
    return kNetResultUnderWay;
}

void FNetLobbySteam::OnLobbyCreated(LobbyCreated_t* result, bool ioFailure)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // The order matters: m_eResult is looked at only once an I/O failure has been ruled out.
    if (!matchmaking || ioFailure || result->m_eResult != k_EResultOK)
    {
        m_uiCurrentLobbyID = 0;
        RaiseRoomEvent(10);
        return;
    }
    m_uiCurrentLobbyID = result->m_ulSteamIDLobby;
    matchmaking->SetLobbyData(CSteamID(m_uiCurrentLobbyID), kNameKey, m_strLobbyName.c_str());
    // The new lobby has not come from a search, so it is filed here; otherwise
    // GetCurrentGameHandle would answer -1 for it.
    if (GetGameHandleByID(m_uiCurrentLobbyID) == -1)
        m_lobbies.push_back({m_uiCurrentLobbyID, m_strLobbyName});
    RaiseRoomEvent(1);
}

int32_t FNetLobbySteam::JoinGame(int32_t handle)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    const uint64_t lobby = LobbyIDOfHandle(handle);
    // A lobby join is answered later through OnLobbyEnteredResult; a server takes the direct way
    // through JoinServer. A handle that names neither yields kNetResultDone, and no room event
    // follows.
    if (lobby && matchmaking)
    {
        m_lobbyEntered.Set(matchmaking->JoinLobby(CSteamID(lobby)), this, &FNetLobbySteam::OnLobbyEnteredResult);
        return kNetResultUnderWay;
    }
    if (const FSteamServerEntry* server = ServerOfHandle(handle))
        return JoinServer(server->m_uiSteamID);
    return kNetResultDone;
}

int32_t FNetLobbySteam::JoinServer(uint64_t id)
{
    const CSteamID steamID(id);
    if (steamID.GetEAccountType() == k_EAccountTypeInvalid || steamID.GetAccountID() == 0)
        return kNetResultFailed;
    // A game server has no Steam lobby to enter, so success is reported directly. The room event
    // is therefore raised before this call returns, unlike a lobby join, where it comes from a
    // later Update.
    OnLobbyEntered(id, k_EChatRoomEnterResponseSuccess, false);
    return kNetResultUnderWay;
}

void FNetLobbySteam::OnLobbyEnteredResult(LobbyEnter_t* result, bool ioFailure)
{
    OnLobbyEntered(result->m_ulSteamIDLobby, result->m_EChatRoomEnterResponse, ioFailure);
}

void FNetLobbySteam::OnLobbyEntered(uint64_t id, uint32_t response, bool ioFailure)
{
    // Checked before the response code, which means nothing when the call itself failed.
    if (ioFailure)
    {
        NetLog::Connection(" OnLobbyEntered: Join failed due to Steam IO failure. Steam Lobby Response (%u)\r\n",
                           response);
        m_uiCurrentLobbyID = 0;
        RaiseRoomEvent(10);
        return;
    }
    if (response == k_EChatRoomEnterResponseSuccess)
    {
        m_uiCurrentLobbyID = id;
        // A lobby joined without being in a list is added, so that it gets a handle. If its name
        // is not known yet, OnLobbyDataUpdate fills it in once the requested data arrives.
        if (GetGameHandleByID(id) == -1)
        {
            std::string name;
            if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
            {
                name = LobbyData(id, kNameKey);
                if (name.empty())
                    matchmaking->RequestLobbyData(CSteamID(id));
            }
            m_lobbies.push_back({id, name});
        }
        RaiseRoomEvent(1);
        return;
    }
    m_uiCurrentLobbyID = 0;
    // A full lobby gets its own result, 2, so it can be told apart from the general failure 10.
    if (response == k_EChatRoomEnterResponseFull)
    {
        RaiseRoomEvent(2);
        return;
    }
    NetLog::Connection(" OnLobbyEntered: Join failed due to unexpected Steam Lobby Response (%u)\r\n", response);
    RaiseRoomEvent(10);
}

int32_t FNetLobbySteam::LeaveRoom()
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (!matchmaking)
        return kNetResultFailed;
    if (IsLobbyID(m_uiCurrentLobbyID))
        matchmaking->LeaveLobby(CSteamID(m_uiCurrentLobbyID));
    // With the id at 0, IsCurrentLobby turns false and the settings methods that test it do
    // nothing. The game lists stay as they are.
    m_uiCurrentLobbyID = 0;
    m_strLobbyName.clear();
    return kNetResultDone;
}

// ---- Lobby settings.
bool FNetLobbySteam::IsCurrentLobby() const
{
    // Covers both conditions the settings need: the Steam interface exists and the current id is a
    // lobby, not a server. Methods that pass this test use SteamMatchmaking() without another null
    // check.
    return SteamMatchmaking() && IsLobbyID(m_uiCurrentLobbyID);
}

std::string FNetLobbySteam::GetLobbyName() const
{
    return IsCurrentLobby() ? LobbyData(m_uiCurrentLobbyID, kNameKey) : std::string();
}

int32_t FNetLobbySteam::GetCurrentGameHandle() const
{
    return GetGameHandleByID(m_uiCurrentLobbyID);
}

void FNetLobbySteam::SetMaxMembers(uint32_t count)
{
    // Capped like the limit in CreateLobby, so a large count cannot turn negative.
    if (IsCurrentLobby())
        SteamMatchmaking()->SetLobbyMemberLimit(CSteamID(m_uiCurrentLobbyID),
                                                count > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(count));
}

int32_t FNetLobbySteam::GetMaxMembers() const
{
    return IsCurrentLobby() ? SteamMatchmaking()->GetLobbyMemberLimit(CSteamID(m_uiCurrentLobbyID)) : 0;
}

void FNetLobbySteam::SetGameName(const char* name)
{
    m_strLobbyName = name ? name : "";
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
        matchmaking->SetLobbyData(CSteamID(m_uiCurrentLobbyID), kNameKey, m_strLobbyName.c_str());
}

void FNetLobbySteam::SetPrivate(bool isPrivate)
{
    if (!IsCurrentLobby())
        return;
    // Once OnGameLaunched has set this flag, asking for a public lobby still leaves it open to
    // friends only.
    const bool started = LobbyData(m_uiCurrentLobbyID, kGameStartedKey) == "1";
    SteamMatchmaking()->SetLobbyType(CSteamID(m_uiCurrentLobbyID),
                                     isPrivate || started ? k_ELobbyTypeFriendsOnly : k_ELobbyTypePublic);
}

bool FNetLobbySteam::OnGameLaunched()
{
    if (!IsCurrentLobby())
        return false;
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // The flag is stored in the lobby's own data, so SetPrivate still finds it later. The answer
    // returned is that of the type change, not of this write.
    matchmaking->SetLobbyData(CSteamID(m_uiCurrentLobbyID), kGameStartedKey, "1");
    return matchmaking->SetLobbyType(CSteamID(m_uiCurrentLobbyID), k_ELobbyTypeFriendsOnly);
}

void FNetLobbySteam::SetMetaDataString(const char* key, const char* value)
{
    const CSteamID lobby(m_uiCurrentLobbyID);
    // Outside a lobby, or with a null key or value, the setting is dropped without a message.
    if (!IsCurrentLobby() || lobby.GetAccountID() == 0 || !key || !value)
        return;
    SteamMatchmaking()->SetLobbyData(lobby, key, value);
}

void FNetLobbySteam::SetMetaDataInt(const char* key, int32_t value)
{
    // The longest int32_t text, "-2147483648", needs 12 characters with its terminator. GetGameInt
    // turns the text back into a number on the reading side.
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    SetMetaDataString(key, text);
}

bool FNetLobbySteam::GetSteamLobbyID(uint64_t& id) const
{
    // Written even when the answer is false, then as 0. After JoinServer this is the id of a game
    // server, so true does not prove a lobby.
    id = m_uiCurrentLobbyID;
    return id != 0;
}

// ---- Data updates and owner migration.
void FNetLobbySteam::OnLobbyDataUpdate(LobbyDataUpdate_t* update)
{
    if (!SteamMatchmaking())
        return;
    // Any data change in the current lobby prompts a look at who owns it, so a change of owner or
    // host is followed up without a timer.
    if (IsLobbyID(m_uiCurrentLobbyID) && m_uiCurrentLobbyID == update->m_ulSteamIDLobby)
        CheckLobbyMigration();
    for (size_t i = 0; i < m_lobbies.size(); ++i)
    {
        if (m_lobbies[i].m_uiLobbyID != update->m_ulSteamIDLobby)
            continue;
        // Completes entries that were listed nameless and follows renames. The search stops at the
        // first match.
        m_lobbies[i].m_strName = LobbyData(m_lobbies[i].m_uiLobbyID, kNameKey);
        const int32_t handle = MakeHandle(i, 0);
        SendGameListUpdate(4, handle, 2, handle, 0, true);
        break;
    }
}

// Brings the Steam lobby owner in line with the session host. It acts only when this player owns
// the lobby but someone else hosts the session; then ownership is handed to that host. Each other
// outcome returns early.
int32_t FNetLobbySteam::CheckLobbyMigration()
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (!matchmaking)
        return kNetResultDone;
    // For a joined game server the handle resolves to no lobby, so there is no ownership to pass
    // on.
    if (!LobbyIDOfHandle(GetCurrentGameHandle()))
    {
        NetLog::Connection(" Cannot migrate host, the host is a server.\r\n");
        return kNetResultFailed;
    }
    FNetSession* session = GetSession();
    if (!session)
        return kNetResultDone;
    const CSteamID lobby(m_uiCurrentLobbyID);
    const CSteamID owner = matchmaking->GetLobbyOwner(lobby);
    NetLog::Connection(" Checking Steam lobby migration, lobby owner is (%s) [%u]\r\n", PersonaName(owner).c_str(),
                       owner.GetAccountID());
    const CSteamID local(session->GetLocalSteamID());
    // Steam lets only the owner give a lobby away, so for every other member the check ends here.
    if (!(owner == local))
        return kNetResultDone;
    if (session->IsHost())
    {
        NetLog::Connection(" I am also the host (%s) [%u]\r\n", PersonaName(local).c_str(), local.GetAccountID());
        return kNetResultDone;
    }
    const FNetPlayer* host = session->FindPlayer(session->GetHostPlayerID());
    if (!host)
    {
        NetLog::Connection(" Can't find the session host!\r\n");
        return kNetResultDone;
    }
    const CSteamID hostID(session->GetConnectionSteamID(host->m_iConnectionID));
    // The host's Steam id is looked up through its connection and may not be known; handing the
    // lobby to such an id is refused before Steam is asked.
    if (hostID.GetAccountID() == 0 || hostID.GetEAccountType() == k_EAccountTypeInvalid)
    {
        NetLog::Connection(" Unable to change the lobby owner, the host ID is invalid\r\n");
        return kNetResultFailed;
    }
    if (hostID == local)
    {
        NetLog::Connection(" Lobby owner is already me (%s) [%u]\r\n", PersonaName(local).c_str(),
                           local.GetAccountID());
        return kNetResultDone;
    }
    NetLog::Connection(" Setting the lobby owner from me to %s [%u]\r\n", PersonaName(hostID).c_str(),
                       hostID.GetAccountID());
    if (matchmaking->SetLobbyOwner(lobby, hostID))
        return kNetResultDone;
    NetLog::Connection(" Failed to change the Steam lobby host!\r\n");
    return kNetResultFailed;
}

// ---- Pinging a server by address.
void FNetLobbySteam::PingServerAddress(const char* address)
{
    int fields[5] = {0, 0, 0, 0, 0};
    // sscanf answers how many numbers it read: 4 without a port, 5 with one. Any other count makes
    // the text unusable.
    const int matched =
        address ? std::sscanf(address, "%d.%d.%d.%d:%d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4])
                : 0;
    bool usable = matched == 4 || matched == 5;
    // Octets and port are checked instead of letting them wrap into another address.
    for (int i = 0; usable && i < 4; ++i)
        usable = fields[i] >= 0 && fields[i] <= 255;
    if (usable && matched == 5)
        usable = fields[4] >= 0 && fields[4] <= 65535;
    // The first octet ends up highest: the fields 1, 2, 3, 4 give 0x01020304. 0 doubles as the
    // mark for unusable input, so an address of four zeros is refused too.
    const uint32_t ip = usable ? (uint32_t(fields[0]) << 24) | (uint32_t(fields[1]) << 16) |
                                     (uint32_t(fields[2]) << 8) | uint32_t(fields[3])
                               : 0;
    if (ip != 0)
    {
        // The query goes to kServerQueryPort whether or not the text carried a port.
        PingServer(ip, kServerQueryPort);
        return;
    }
    if (m_pCallbacks)
        m_pCallbacks->OnServerPingFailed(m_iLobbyID, 0);
}

void FNetLobbySteam::PingServer(uint32_t ip, uint16_t port)
{
    NetLog::Connection(" STEAM: Server Ping Requested, IP Address: %s\r\n", FormatAddress(ip, port).c_str());
    // Kept so that a failure, which arrives without any details, can still be logged with its
    // address.
    m_pingResponse.m_uiIP = ip;
    m_pingResponse.m_usPort = port;
    ISteamMatchmakingServers* servers = SteamMatchmakingServers();
    if (servers && m_pingResponse.m_hQuery != HSERVERQUERY_INVALID)
        servers->CancelServerQuery(m_pingResponse.m_hQuery); // one query at a time reaches the response
    m_pingResponse.m_hQuery = servers ? servers->PingServer(ip, port, &m_pingResponse) : HSERVERQUERY_INVALID;
    // A query that could not start ends in the same handler as one that got no answer, so the
    // listener hears of it in either case, here before PingServer returns.
    if (m_pingResponse.m_hQuery == HSERVERQUERY_INVALID)
        m_pingResponse.ServerFailedToRespond();
}

void FNetLobbySteam::PingResponse::ServerResponded(gameserveritem_t& server)
{
    // The query is over, so its handle is dropped first; nothing should cancel it from now on.
    m_hQuery = HSERVERQUERY_INVALID;
    NetLog::Connection(" STEAM: Server Ping Responded, Connection IP Address: %s\r\n",
                       FormatAddress(server.m_NetAdr.GetIP(), server.m_NetAdr.GetConnectionPort()).c_str());
    const uint64_t id = server.m_steamID.ConvertToUint64();
    // The server is filed under search type 0 before the listener is told, so the id it receives
    // already resolves through GetGameHandleByID.
    m_pOwner->AddServerEntry(0, new FSteamServerEntry(server));
    if (m_pOwner->m_pCallbacks)
        m_pOwner->m_pCallbacks->OnServerPingResponded(m_pOwner->m_iLobbyID, id);
    m_uiIP = 0;
    m_usPort = 0;
}

void FNetLobbySteam::PingResponse::ServerFailedToRespond()
{
    m_hQuery = HSERVERQUERY_INVALID;
    NetLog::Connection(" STEAM: Server Ping Failed, IP Address: %s\r\n", FormatAddress(m_uiIP, m_usPort).c_str());
    if (m_pOwner->m_pCallbacks)
        m_pOwner->m_pCallbacks->OnServerPingFailed(m_pOwner->m_iLobbyID, 1);
    m_uiIP = 0;
    m_usPort = 0;
}

// ---- Tickets for dedicated game servers.
int32_t FNetLobbySteam::SendAuthenticationRequest(int32_t connectionID)
{
    FNetSession* session = GetSession();
    if (!session)
        return kNetResultUnderWay; // nothing to authenticate against
    const CSteamID peer(session->GetConnectionSteamID(connectionID));
    // Tickets are sent to dedicated servers only. For other peers, as without a session,
    // kNetResultUnderWay is returned and nothing is sent.
    if (!IsGameServerID(peer.ConvertToUint64()))
        return kNetResultUnderWay;
    ISteamUser* user = SteamUser();
    uint8_t ticket[kTicketBytes];
    uint32_t length = 0;
    // length becomes the number of bytes Steam wrote, and only that many go into the request.
    // Without a user interface the handle stays 0 and takes the failure path below.
    const HAuthTicket handle = user ? user->GetAuthSessionTicket(ticket, int32_t(sizeof ticket), &length) : 0;
    if (handle == k_HAuthTicketInvalid)
    {
        NetLog::Connection(" STEAM: Failed to get authentication ticket\r\n");
        return 0;
    }
    NetAuthorizationRequestSteam request(session->GetLocalSteamID(), ticket, length);
    session->SendToConnection(request, connectionID, true);
    // Kept because a ticket has to stay valid while the server relies on it. Storing it also
    // cancels the ticket of an earlier request.
    SetAuthTicket(handle);
    NetLog::Connection(" STEAM: Sending authentication request to SteamID = %u:%u:%u\r\n", peer.GetAccountID(),
                       peer.GetUnAccountInstance(), unsigned(peer.GetEAccountType()));
    return kNetResultDone;
}

void FNetLobbySteam::ReleaseServerAuthentication(int32_t connectionID)
{
    FNetSession* session = GetSession();
    // Closing a connection to an ordinary player must not cancel the ticket a game server still
    // relies on, hence the test of the peer's id.
    if (session && IsGameServerID(session->GetConnectionSteamID(connectionID)))
        SetAuthTicket(k_HAuthTicketInvalid);
}

void FNetLobbySteam::SetAuthTicket(HAuthTicket ticket)
{
    // One ticket is held at a time, and each one replaced is cancelled. Passing
    // k_HAuthTicketInvalid just releases the current one, and with none held nothing is cancelled
    // or logged.
    if (m_hAuthTicket != k_HAuthTicketInvalid)
    {
        if (ISteamUser* user = SteamUser())
            user->CancelAuthTicket(m_hAuthTicket);
        NetLog::Connection(" STEAM: Releasing authentication ticket\r\n");
    }
    m_hAuthTicket = ticket;
}
