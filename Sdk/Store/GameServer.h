#pragma once
// The store's interface for dedicated game servers: start-up as a game server of the local
// account (its id has the game-server account type), its connection callbacks and the
// check of a player's ticket through the lobby service. Callbacks arrive, as every store
// result, from SteamAPI_RunCallbacks.
#include "Store/Steam.h"

#include <cstdint>

enum EServerMode : int32_t
{
    eServerModeInvalid = 0,
    eServerModeNoAuthentication = 1,
    eServerModeAuthentication = 2,
    eServerModeAuthenticationAndSecure = 3,
};

enum EBeginAuthSessionResult : int32_t
{
    k_EBeginAuthSessionResultOK = 0,
    k_EBeginAuthSessionResultInvalidTicket = 1,
    k_EBeginAuthSessionResultDuplicateRequest = 2,
    k_EBeginAuthSessionResultInvalidVersion = 3,
    k_EBeginAuthSessionResultGameMismatch = 4,
    k_EBeginAuthSessionResultExpiredTicket = 5,
};

enum EAuthSessionResponse : int32_t
{
    k_EAuthSessionResponseOK = 0,
};

// 101 SteamServersConnected_t and 103 SteamServersDisconnected_t are in Steam.h.
struct SteamServerConnectFailure_t
{
    enum
    {
        k_iCallback = 102
    };
    EResult m_eResult;
    bool m_bStillRetrying;
};
struct GSPolicyResponse_t
{
    enum
    {
        k_iCallback = 115
    };
    uint8_t m_bSecure;
};
struct ValidateAuthTicketResponse_t
{
    enum
    {
        k_iCallback = 143
    };
    CSteamID m_SteamID;
    EAuthSessionResponse m_eAuthSessionResponse;
    CSteamID m_OwnerSteamID;
};

class ISteamGameServer
{
public:
    CSteamID GetSteamID();
    bool BLoggedOn();
    // Tickets above 1,024 bytes, unknown or cancelled tickets and tickets of another user
    // are invalid; a valid one is answered by ValidateAuthTicketResponse_t.
    EBeginAuthSessionResult BeginAuthSession(const void* ticket, int32_t size, CSteamID steamID);
    void EndAuthSession(CSteamID steamID);
};

// Starts the game server (after SteamAPI_Init); connected (101, then 115) or failed (102)
// at the next pump.
bool SteamGameServer_Init(uint32_t ip, uint16_t gamePort, uint16_t queryPort, EServerMode mode, const char* version);
void SteamGameServer_Shutdown();
ISteamGameServer* SteamGameServer();
