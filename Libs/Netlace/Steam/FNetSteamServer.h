#pragma once
// The store game-server lobby (lobby type 3) of a dedicated server: it starts the store's
// game server with its settings, hears the game server's five connection callbacks and
// checks the ticket every connecting player sends. It does not advertise itself: server
// lists come from the lobby service.
#include "Netlace/Steam/FNetLobbySteamBase.h"

#include "Store/GameServer.h"

#include <cstdint>
#include <string>

struct FNetSteamServerSettings
{
    uint8_t m_uiFlags = 0;
    uint32_t m_uiBindAddress = 0;
    uint16_t m_usAuthenticationPort = 8766;
    uint16_t m_usGamePort = 27015;
    uint16_t m_usMasterServerUpdatePort = 27016;
    uint32_t m_uiMode = eServerModeAuthentication;
    std::string m_strVersion = "1.0.0.0";
    std::string m_strProduct;
    std::string m_strDescription;
    std::string m_strModFolder;
};

class FNetSteamServer final : public FNetLobbySteamBase
{
public:
    FNetSteamServer(int32_t lobbyID, FNetLobbyCallbacks* callbacks);
    ~FNetSteamServer() override;

    bool SetServerSettings(const FNetSteamServerSettings& settings) override;
    // Starts the store's game server; false without the store.
    bool Start() override;
    void Update() override;
    void Shutdown() override;

    // A player's ticket: checked with the store; a refusal answers the result and closes the
    // connection.
    void OnAuthorizationRequest(int32_t connectionID, const uint8_t* ticket, uint32_t length);
    bool IsConnected() const { return m_bConnected; }
    int32_t GetValidatedCount() const { return m_iValidated; }

private:
    void OnServersConnected(SteamServersConnected_t*);
    void OnServerConnectFailure(SteamServerConnectFailure_t*);
    void OnServersDisconnected(SteamServersDisconnected_t*);
    void OnPolicyResponse(GSPolicyResponse_t*);
    void OnValidateAuthTicket(ValidateAuthTicketResponse_t*);

    FNetSteamServerSettings m_settings;
    bool m_bStarted = false;
    bool m_bConnected = false;
    int32_t m_iValidated = 0;
    CCallback<FNetSteamServer, SteamServersConnected_t> m_connected;
    CCallback<FNetSteamServer, SteamServerConnectFailure_t> m_connectFailure;
    CCallback<FNetSteamServer, SteamServersDisconnected_t> m_disconnected;
    CCallback<FNetSteamServer, GSPolicyResponse_t> m_policy;
    CCallback<FNetSteamServer, ValidateAuthTicketResponse_t> m_validate;
};
