#include "App/Online/OmbrelLiveClient.h"

#include "Platform/StandInTrace.h"

#ifndef AUREVANT_TICKET_REQUEST_TEXT
#define AUREVANT_TICKET_REQUEST_TEXT "00000000000000000000000000000000"
#endif

namespace OmbrelLive
{
const char* GetTicketRequestText()
{
    static_assert(sizeof(AUREVANT_TICKET_REQUEST_TEXT) == 33, "32 hexadecimal characters");
    return AUREVANT_TICKET_REQUEST_TEXT;
}
} // namespace OmbrelLive

namespace
{
OmbrelLiveClient* g_client = nullptr;
}

OmbrelLiveClient* OmbrelLiveClient::Get()
{
    return g_client;
}

void OmbrelLiveClient::Start(bool flag)
{
    (void)flag;
    Platform::StandInTrace::Record("OmbrelLiveClient", "Start");
    if (!g_client)
        g_client = new OmbrelLiveClient();
}

void OmbrelLiveClient::Shutdown()
{
    Platform::StandInTrace::Record("OmbrelLiveClient", "Shutdown");
    delete g_client;
    g_client = nullptr;
}

void OmbrelLiveClient::SetPlatformTicket(const char* hexTicket)
{
    Platform::StandInTrace::Record("OmbrelLiveClient", "SetPlatformTicket");
    m_ticket = hexTicket ? hexTicket : "";
}
