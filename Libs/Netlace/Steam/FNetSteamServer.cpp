/*
 * Runs a dedicated server's presence at the store and checks players' tickets in two stages. The
 * settings are only stored until Start reads them, so they must be set before it.
 * OnAuthorizationRequest hands a ticket to the store and turns an immediate refusal into a reply
 * and a disconnect, while the later verdict arrives through OnValidateAuthTicket. The started flag
 * guards start and shutdown, and the connected flag follows the store's callbacks.
 */
#include "Netlace/Steam/FNetSteamServer.h"

#include "Netlace/FNetSession.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLog.h"

FNetSteamServer::FNetSteamServer(int32_t lobbyID, FNetLobbyCallbacks* callbacks)
    : FNetLobbySteamBase(lobbyID, callbacks, 3), m_connected(this, &FNetSteamServer::OnServersConnected),
      m_connectFailure(this, &FNetSteamServer::OnServerConnectFailure),
      m_disconnected(this, &FNetSteamServer::OnServersDisconnected), m_policy(this, &FNetSteamServer::OnPolicyResponse),
      m_validate(this, &FNetSteamServer::OnValidateAuthTicket)
{
}

FNetSteamServer::~FNetSteamServer()
{
    // Harmless after an explicit Shutdown, because the started flag is false by then.
    Shutdown();
}

bool FNetSteamServer::SetServerSettings(const FNetSteamServerSettings& settings)
{
    m_settings = settings;
    return true;
}

bool FNetSteamServer::Start()
{
    // A repeated call must not initialise the store's server again; new settings therefore take
    // effect only after Shutdown and another Start.
    if (m_bStarted)
        return true;
    m_bStarted =
        SteamGameServer_Init(m_settings.m_uiBindAddress, m_settings.m_usGamePort, m_settings.m_usMasterServerUpdatePort,
                             EServerMode(m_settings.m_uiMode), m_settings.m_strVersion.c_str());
    if (!m_bStarted)
        NetLog::Connection(" STEAM: The game server did not start\r\n");
    return m_bStarted;
}

void FNetSteamServer::Update()
{
    SteamAPI_RunCallbacks();
}

void FNetSteamServer::Shutdown()
{
    if (m_bStarted)
        SteamGameServer_Shutdown();
    // Both flags fall even if the server never started. The validated count is kept, so it runs on
    // across a restart of the same object.
    m_bStarted = false;
    m_bConnected = false;
}

void FNetSteamServer::OnAuthorizationRequest(int32_t connectionID, const uint8_t* ticket, uint32_t length)
{
    FNetSession* session = GetSession();
    // Without a session the peer becomes id 0, which keeps the logging below valid.
    const CSteamID peer(session ? session->GetConnectionSteamID(connectionID) : 0);
    NetLog::Connection(" STEAM: Server received authentication request from SteamID = %u:%u:%u\r\n",
                       peer.GetAccountID(), peer.GetUnAccountInstance(), unsigned(peer.GetEAccountType()));
    ISteamGameServer* server = SteamGameServer();
    const EBeginAuthSessionResult result =
        server ? server->BeginAuthSession(ticket, int32_t(length), peer) : k_EBeginAuthSessionResultInvalidTicket;
    // OK means only that the session has begun; the store's final verdict on the ticket comes
    // later by callback.
    if (result == k_EBeginAuthSessionResultOK)
        return;
    NetLog::Connection(" STEAM: Server authentication session with SteamID = %u:%u:%u failed (%u)\r\n",
                       peer.GetAccountID(), peer.GetUnAccountInstance(), unsigned(peer.GetEAccountType()),
                       unsigned(result));
    if (!session)
        return;
    // The reply has to go out before Disconnect, since it travels on the connection being closed.
    // If there is no transport, the reply is still handed to the session and nothing is closed.
    NetAuthorizationResponseSteam response{static_cast<int32_t>(result)};
    session->SendToConnection(response, connectionID, true);
    if (FNetTransport* transport = session->GetTransport())
        transport->Disconnect(connectionID);
}

void FNetSteamServer::OnServersConnected(SteamServersConnected_t*)
{
    m_bConnected = true;
    NetLog::Connection(" STEAM: Game server connected to the store\r\n");
}

void FNetSteamServer::OnServerConnectFailure(SteamServerConnectFailure_t* failure)
{
    m_bConnected = false;
    NetLog::Connection(" STEAM: Game server could not connect to the store (%i)\r\n", int(failure->m_eResult));
}

void FNetSteamServer::OnServersDisconnected(SteamServersDisconnected_t* lost)
{
    m_bConnected = false;
    NetLog::Connection(" STEAM: Game server lost the store (%i)\r\n", int(lost->m_eResult));
}

void FNetSteamServer::OnPolicyResponse(GSPolicyResponse_t* policy)
{
    NetLog::Connection(" STEAM: Game server policy: %s\r\n", policy->m_bSecure ? "secure" : "not secure");
}

void FNetSteamServer::OnValidateAuthTicket(ValidateAuthTicketResponse_t* answer)
{
    if (answer->m_eAuthSessionResponse == k_EAuthSessionResponseOK)
        ++m_iValidated;
}
