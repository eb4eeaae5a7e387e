#include "Store/GameServer.h"

#include "Store/ServiceLink.h"
#include "Store/Ugc.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
constexpr int32_t kMaxTicketBytes = 1024;

std::atomic<bool> g_started{false};
ISteamGameServer g_server;

std::string Hex(const void* data, int32_t size)
{
    std::string text;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < size; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}
} // namespace

bool SteamGameServer_Init(uint32_t, uint16_t, uint16_t, EServerMode mode, const char*)
{
    if (!Store::Detail::IsStoreInitialized() || mode == eServerModeInvalid)
        return false;
    g_started = true;
    if (Store::Detail::IsServiceUp())
    {
        Store::Test::QueueCallback(SteamServersConnected_t::k_iCallback, nullptr, 0);
        GSPolicyResponse_t policy{mode == eServerModeAuthenticationAndSecure ? uint8_t(1) : uint8_t(0)};
        Store::Test::QueueCallback(GSPolicyResponse_t::k_iCallback, &policy, sizeof policy);
    }
    else
    {
        SteamServerConnectFailure_t failure{k_EResultNoConnection, false};
        Store::Test::QueueCallback(SteamServerConnectFailure_t::k_iCallback, &failure, sizeof failure);
    }
    return true;
}

void SteamGameServer_Shutdown()
{
    g_started = false;
}

ISteamGameServer* SteamGameServer()
{
    return g_started && Store::Detail::IsStoreInitialized() ? &g_server : nullptr;
}

CSteamID ISteamGameServer::GetSteamID()
{
    const CSteamID user(Store::Detail::LocalUserId());
    return CSteamID(user.GetAccountID(), user.GetUnAccountInstance(), user.GetEUniverse(), k_EAccountTypeGameServer);
}

bool ISteamGameServer::BLoggedOn()
{
    return Store::Detail::IsServiceUp();
}

EBeginAuthSessionResult ISteamGameServer::BeginAuthSession(const void* ticket, int32_t size, CSteamID steamID)
{
    // A ticket comes from the connecting peer: its size is checked before anything reads it.
    if (!ticket || size <= 0 || size > kMaxTicketBytes)
        return k_EBeginAuthSessionResultInvalidTicket;
    Store::Detail::ServiceRequest request("ticket_check");
    request.Text("ticket", Hex(ticket, size)).U64("user", steamID.ConvertToUint64());
    rapidjson::Document reply;
    int32_t result = 1;
    if (!Store::Detail::CallService(request, reply) || !Store::Detail::ReplyInt(reply, "result", result))
        return k_EBeginAuthSessionResultInvalidTicket;
    if (result != 0)
        return k_EBeginAuthSessionResultInvalidTicket;
    ValidateAuthTicketResponse_t answer{steamID, k_EAuthSessionResponseOK, steamID};
    Store::Test::QueueCallback(ValidateAuthTicketResponse_t::k_iCallback, &answer, sizeof answer);
    return k_EBeginAuthSessionResultOK;
}

void ISteamGameServer::EndAuthSession(CSteamID)
{
}
