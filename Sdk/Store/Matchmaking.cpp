#include "Store/Matchmaking.h"

#include "Store/GameServer.h"
#include "Store/ServiceLink.h"
#include "Store/Ugc.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using Store::Detail::CallService;
using Store::Detail::ServiceRequest;

namespace
{
struct ServerRequest
{
    ISteamMatchmakingServerListResponse* response = nullptr;
    std::vector<gameserveritem_t> servers;
    bool failed = false;
};

struct PingQuery
{
    ISteamMatchmakingPingResponse* response = nullptr;
    bool found = false;
    gameserveritem_t server;
};

struct MatchState
{
    std::recursive_mutex lock;
    std::vector<uint64_t> lobbyList; // of the last delivered list answer
    std::string dataScratch;         // what GetLobbyData returned last
    std::map<uint64_t, std::unique_ptr<ServerRequest>> requests;
    uint64_t nextRequest = 1;
    std::map<int32_t, PingQuery> pings;
    int32_t nextPing = 1;
    std::map<HAuthTicket, std::string> tickets;
    HAuthTicket nextTicket = 1;
};

MatchState& Match()
{
    static MatchState state;
    return state;
}

ISteamMatchmaking g_matchmaking;
ISteamMatchmakingServers g_servers;

bool Available()
{
    return Store::Detail::IsStoreInitialized() && Store::Detail::IsServiceUp();
}

// A text field of a server record, cut to the buffer.
void CopyText(const rapidjson::Value& server, const char* key, char* out, size_t capacity)
{
    const auto found = server.FindMember(key);
    if (found == server.MemberEnd() || !found->value.IsString())
        return;
    std::snprintf(out, capacity, "%s", found->value.GetString());
}

int32_t IntField(const rapidjson::Value& server, const char* key, int32_t fallback = 0)
{
    const auto found = server.FindMember(key);
    return found != server.MemberEnd() && found->value.IsInt() ? found->value.GetInt() : fallback;
}

uint64_t U64Field(const rapidjson::Value& server, const char* key)
{
    const auto found = server.FindMember(key);
    return found != server.MemberEnd() && found->value.IsUint64() ? found->value.GetUint64() : 0;
}

bool BoolField(const rapidjson::Value& server, const char* key)
{
    const auto found = server.FindMember(key);
    return found != server.MemberEnd() && found->value.IsBool() && found->value.GetBool();
}

// A server record of the service; ports outside 0..65535 are taken as 0.
gameserveritem_t ReadServer(const rapidjson::Value& server)
{
    gameserveritem_t item;
    item.m_NetAdr.m_unIP = uint32_t(U64Field(server, "ip"));
    const int32_t connection = IntField(server, "port");
    const int32_t query = IntField(server, "query_port");
    item.m_NetAdr.m_usConnectionPort = connection >= 0 && connection <= 65535 ? uint16_t(connection) : 0;
    item.m_NetAdr.m_usQueryPort = query >= 0 && query <= 65535 ? uint16_t(query) : 0;
    item.m_nPing = IntField(server, "ping");
    item.m_bHadSuccessfulResponse = true;
    CopyText(server, "map", item.m_szMap, sizeof item.m_szMap);
    CopyText(server, "description", item.m_szGameDescription, sizeof item.m_szGameDescription);
    CopyText(server, "name", item.m_szServerName, sizeof item.m_szServerName);
    CopyText(server, "tags", item.m_szGameTags, sizeof item.m_szGameTags);
    item.m_nAppID = uint32_t(U64Field(server, "app"));
    item.m_nPlayers = IntField(server, "players");
    item.m_nMaxPlayers = IntField(server, "max_players");
    item.m_nBotPlayers = IntField(server, "bots");
    item.m_bPassword = BoolField(server, "password");
    item.m_bSecure = BoolField(server, "secure");
    item.m_nServerVersion = IntField(server, "version");
    item.m_steamID = CSteamID(U64Field(server, "steam_id"));
    return item;
}

// The servers of an answer; false (and the service dropped) when it is ill-shaped.
bool ReadServers(const rapidjson::Document& reply, std::vector<gameserveritem_t>& servers)
{
    const auto found = reply.FindMember("servers");
    if (found == reply.MemberEnd() || !found->value.IsArray())
    {
        Store::Detail::DropService("an answer of the wrong shape");
        return false;
    }
    for (const rapidjson::Value& server : found->value.GetArray())
    {
        if (!server.IsObject())
        {
            Store::Detail::DropService("an answer of the wrong shape");
            return false;
        }
        servers.push_back(ReadServer(server));
    }
    return true;
}

uint64_t AskU64(const char* op, uint64_t lobby, uint64_t fallback)
{
    if (!Available())
        return fallback;
    ServiceRequest request(op);
    request.U64("lobby", lobby);
    rapidjson::Document reply;
    uint64_t value = fallback;
    if (!CallService(request, reply) || !Store::Detail::ReplyU64(reply, "value", value))
        return fallback;
    return value;
}

bool AskOk(ServiceRequest& request)
{
    rapidjson::Document reply;
    bool ok = false;
    return Available() && CallService(request, reply) && Store::Detail::ReplyBool(reply, "ok", ok) && ok;
}

// Delivers a server-list answer: each server, then the end of the list. A request
// released by a response is no longer touched.
void DeliverServerList(uint64_t handle)
{
    MatchState& state = Match();
    const auto lookup = [&state, handle]() -> ServerRequest* {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        const auto found = state.requests.find(handle);
        return found != state.requests.end() ? found->second.get() : nullptr;
    };
    ServerRequest* request = lookup();
    if (!request)
        return;
    const size_t count = request->servers.size();
    for (size_t i = 0; i < count; ++i)
    {
        request = lookup();
        if (!request)
            return;
        request->response->ServerResponded(reinterpret_cast<HServerListRequest>(uintptr_t(handle)), int32_t(i));
    }
    request = lookup();
    if (request)
        request->response->RefreshComplete(reinterpret_cast<HServerListRequest>(uintptr_t(handle)),
                                           request->failed ? eServerFailedToRespond : eServerResponded);
}

void DeliverPing(uint64_t handle)
{
    MatchState& state = Match();
    PingQuery query;
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        const auto found = state.pings.find(int32_t(handle));
        if (found == state.pings.end())
            return;
        query = found->second;
        state.pings.erase(found);
    }
    if (query.found)
        query.response->ServerResponded(query.server);
    else
        query.response->ServerFailedToRespond();
}

HServerListRequest RequestList(int32_t list, ISteamMatchmakingServerListResponse* response)
{
    if (!response || !Available())
        return nullptr;
    auto request = std::make_unique<ServerRequest>();
    request->response = response;
    ServiceRequest ask("servers");
    ask.Int("list", list);
    rapidjson::Document reply;
    // A service that fails now still ends the list, as failed.
    request->failed = !CallService(ask, reply) || !ReadServers(reply, request->servers);
    if (request->failed)
        request->servers.clear();
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const uint64_t handle = state.nextRequest++;
    state.requests[handle] = std::move(request);
    Store::Detail::QueueAction(&DeliverServerList, handle);
    return reinterpret_cast<HServerListRequest>(uintptr_t(handle));
}
} // namespace

// ---- Lobbies.
SteamAPICall_t ISteamMatchmaking::RequestLobbyList()
{
    if (!Available())
        return k_uAPICallInvalid;
    ServiceRequest request("list");
    rapidjson::Document reply;
    LobbyMatchList_t result{};
    std::vector<uint64_t> lobbies;
    bool failed = !CallService(request, reply);
    if (!failed)
    {
        const auto found = reply.FindMember("lobbies");
        failed = found == reply.MemberEnd() || !found->value.IsArray();
        for (size_t i = 0; !failed && i < found->value.Size(); ++i)
        {
            failed = !found->value[rapidjson::SizeType(i)].IsUint64();
            if (!failed)
                lobbies.push_back(found->value[rapidjson::SizeType(i)].GetUint64());
        }
        if (failed)
        {
            Store::Detail::DropService("an answer of the wrong shape");
            lobbies.clear();
        }
    }
    {
        MatchState& state = Match();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        state.lobbyList = lobbies;
    }
    result.m_nLobbiesMatching = uint32_t(lobbies.size());
    return Store::Detail::QueueCallResult(LobbyMatchList_t::k_iCallback, &result, sizeof result, failed);
}

CSteamID ISteamMatchmaking::GetLobbyByIndex(int32_t index)
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (index < 0 || size_t(index) >= state.lobbyList.size())
        return CSteamID();
    return CSteamID(state.lobbyList[size_t(index)]);
}

SteamAPICall_t ISteamMatchmaking::CreateLobby(ELobbyType type, int32_t maxMembers)
{
    if (!Available())
        return k_uAPICallInvalid;
    ServiceRequest request("create");
    request.Int("type", type).Int("limit", maxMembers);
    rapidjson::Document reply;
    LobbyCreated_t result{k_EResultFail, 0};
    int32_t code = 0;
    uint64_t lobby = 0;
    const bool failed = !CallService(request, reply) || !Store::Detail::ReplyInt(reply, "result", code) ||
                        !Store::Detail::ReplyU64(reply, "lobby", lobby);
    if (!failed)
        result = LobbyCreated_t{EResult(code), lobby};
    return Store::Detail::QueueCallResult(LobbyCreated_t::k_iCallback, &result, sizeof result, failed);
}

SteamAPICall_t ISteamMatchmaking::JoinLobby(CSteamID lobby)
{
    if (!Available())
        return k_uAPICallInvalid;
    ServiceRequest request("join");
    request.U64("lobby", lobby.ConvertToUint64());
    rapidjson::Document reply;
    LobbyEnter_t result{lobby.ConvertToUint64(), 0, false, k_EChatRoomEnterResponseError};
    int32_t response = 0;
    const bool failed = !CallService(request, reply) || !Store::Detail::ReplyInt(reply, "response", response);
    if (!failed)
        result.m_EChatRoomEnterResponse = uint32_t(response);
    return Store::Detail::QueueCallResult(LobbyEnter_t::k_iCallback, &result, sizeof result, failed);
}

void ISteamMatchmaking::LeaveLobby(CSteamID lobby)
{
    ServiceRequest request("leave");
    request.U64("lobby", lobby.ConvertToUint64());
    AskOk(request);
}

int32_t ISteamMatchmaking::GetNumLobbyMembers(CSteamID lobby)
{
    const uint64_t count = AskU64("members", lobby.ConvertToUint64(), 0);
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(count);
}

const char* ISteamMatchmaking::GetLobbyData(CSteamID lobby, const char* key)
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.dataScratch.clear();
    if (!key || !Available())
        return state.dataScratch.c_str();
    ServiceRequest request("get");
    request.U64("lobby", lobby.ConvertToUint64()).Text("key", key, std::strlen(key));
    rapidjson::Document reply;
    std::string value;
    if (CallService(request, reply) && Store::Detail::ReplyText(reply, "value", value))
        state.dataScratch = std::move(value);
    return state.dataScratch.c_str();
}

bool ISteamMatchmaking::SetLobbyData(CSteamID lobby, const char* key, const char* value)
{
    if (!key || !value)
        return false;
    ServiceRequest request("set");
    request.U64("lobby", lobby.ConvertToUint64())
        .Text("key", key, std::strlen(key))
        .Text("value", value, std::strlen(value));
    return AskOk(request);
}

bool ISteamMatchmaking::RequestLobbyData(CSteamID lobby)
{
    ServiceRequest request("request_data");
    request.U64("lobby", lobby.ConvertToUint64());
    return AskOk(request);
}

bool ISteamMatchmaking::SetLobbyMemberLimit(CSteamID lobby, int32_t maxMembers)
{
    ServiceRequest request("limit_set");
    request.U64("lobby", lobby.ConvertToUint64()).Int("value", maxMembers);
    return AskOk(request);
}

int32_t ISteamMatchmaking::GetLobbyMemberLimit(CSteamID lobby)
{
    const uint64_t limit = AskU64("limit_get", lobby.ConvertToUint64(), 0);
    return limit > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(limit);
}

bool ISteamMatchmaking::SetLobbyType(CSteamID lobby, ELobbyType type)
{
    ServiceRequest request("type_set");
    request.U64("lobby", lobby.ConvertToUint64()).Int("value", type);
    return AskOk(request);
}

CSteamID ISteamMatchmaking::GetLobbyOwner(CSteamID lobby)
{
    return CSteamID(AskU64("owner_get", lobby.ConvertToUint64(), 0));
}

bool ISteamMatchmaking::SetLobbyOwner(CSteamID lobby, CSteamID newOwner)
{
    ServiceRequest request("owner_set");
    request.U64("lobby", lobby.ConvertToUint64()).U64("value", newOwner.ConvertToUint64());
    return AskOk(request);
}

// ---- Server lists.
HServerListRequest ISteamMatchmakingServers::RequestInternetServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32_t,
                                                                       ISteamMatchmakingServerListResponse* response)
{
    return RequestList(0, response);
}

HServerListRequest ISteamMatchmakingServers::RequestLANServerList(AppId_t,
                                                                  ISteamMatchmakingServerListResponse* response)
{
    return RequestList(1, response);
}

HServerListRequest ISteamMatchmakingServers::RequestFriendsServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32_t,
                                                                      ISteamMatchmakingServerListResponse* response)
{
    return RequestList(2, response);
}

HServerListRequest ISteamMatchmakingServers::RequestFavoritesServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32_t,
                                                                        ISteamMatchmakingServerListResponse* response)
{
    return RequestList(3, response);
}

HServerListRequest ISteamMatchmakingServers::RequestHistoryServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32_t,
                                                                      ISteamMatchmakingServerListResponse* response)
{
    return RequestList(4, response);
}

void ISteamMatchmakingServers::ReleaseRequest(HServerListRequest request)
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.requests.erase(uint64_t(reinterpret_cast<uintptr_t>(request)));
}

gameserveritem_t* ISteamMatchmakingServers::GetServerDetails(HServerListRequest request, int32_t server)
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const auto found = state.requests.find(uint64_t(reinterpret_cast<uintptr_t>(request)));
    if (found == state.requests.end() || server < 0 || size_t(server) >= found->second->servers.size())
        return nullptr;
    return &found->second->servers[size_t(server)];
}

HServerQuery ISteamMatchmakingServers::PingServer(uint32_t ip, uint16_t port, ISteamMatchmakingPingResponse* response)
{
    if (!response || !Available())
        return HSERVERQUERY_INVALID;
    PingQuery query;
    query.response = response;
    ServiceRequest ask("ping");
    ask.U64("ip", ip).Int("port", port);
    rapidjson::Document reply;
    std::vector<gameserveritem_t> servers;
    if (CallService(ask, reply) && ReadServers(reply, servers) && !servers.empty())
    {
        query.found = true;
        query.server = servers.front();
    }
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const int32_t handle = state.nextPing++;
    state.pings[handle] = query;
    Store::Detail::QueueAction(&DeliverPing, uint64_t(handle));
    return handle;
}

void ISteamMatchmakingServers::CancelServerQuery(HServerQuery query)
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.pings.erase(query);
}

ISteamMatchmaking* SteamMatchmaking()
{
    return Available() ? &g_matchmaking : nullptr;
}

ISteamMatchmakingServers* SteamMatchmakingServers()
{
    return Available() ? &g_servers : nullptr;
}

// ---- Tickets of the local user.
bool ISteamUser::BLoggedOn()
{
    return Available();
}

HAuthTicket ISteamUser::GetAuthSessionTicket(void* ticket, int32_t maxTicket, uint32_t* ticketSize)
{
    if (ticketSize)
        *ticketSize = 0;
    if (!ticket || maxTicket <= 0 || !Available())
        return k_HAuthTicketInvalid;
    ServiceRequest request("ticket_new");
    rapidjson::Document reply;
    std::string text;
    if (!CallService(request, reply) || !Store::Detail::ReplyText(reply, "ticket", text))
        return k_HAuthTicketInvalid;
    if (text.empty() || text.size() > 2 * 1024 || text.size() % 2 != 0 || text.size() / 2 > size_t(maxTicket))
        return k_HAuthTicketInvalid;
    // The service's hex text travels as its bytes.
    auto* out = static_cast<uint8_t*>(ticket);
    for (size_t i = 0; i < text.size() / 2; ++i)
    {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1)
            return k_HAuthTicketInvalid;
        out[i] = uint8_t(value);
    }
    if (ticketSize)
        *ticketSize = uint32_t(text.size() / 2);
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const HAuthTicket handle = state.nextTicket++;
    state.tickets[handle] = text;
    return handle;
}

void ISteamUser::CancelAuthTicket(HAuthTicket ticket)
{
    std::string text;
    {
        MatchState& state = Match();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        const auto found = state.tickets.find(ticket);
        if (found == state.tickets.end())
            return;
        text = found->second;
        state.tickets.erase(found);
    }
    ServiceRequest request("ticket_cancel");
    request.Text("ticket", text);
    AskOk(request);
}

void Store::Detail::ResetMatchmakingRequests()
{
    MatchState& state = Match();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.lobbyList.clear();
    state.requests.clear();
    state.pings.clear();
    state.tickets.clear();
}

bool Store::RegisterTransportAddress(const std::string& address)
{
    ServiceRequest request("address_set");
    request.Text("address", address);
    // A dedicated server is reached by its game-server id.
    if (SteamGameServer())
        request.Bool("server", true);
    return AskOk(request);
}

std::string Store::ResolveTransportAddress(uint64_t steamID)
{
    if (!Available())
        return {};
    ServiceRequest request("address_get");
    request.U64("user", steamID);
    rapidjson::Document reply;
    std::string address;
    if (!CallService(request, reply) || !Store::Detail::ReplyText(reply, "address", address))
        return {};
    return address;
}
