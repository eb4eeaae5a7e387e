#pragma once
// Stand-in for the online-service client, replaced by the online service integration: it
// never connects, so it never runs; the sign-on ticket setter keeps the ticket in memory
// only (never logged). Calls are recorded in the stand-in trace.
#include <string>

namespace OmbrelLive
{
// The fixed text the store's ticket request carries (32 hexadecimal characters), a setting
// of the build.
const char* GetTicketRequestText();
} // namespace OmbrelLive

class OmbrelLiveClient
{
public:
    static OmbrelLiveClient* Get(); // null until Start
    static void Start(bool flag);
    static void Shutdown();

    bool IsRunning() const { return false; }
    void Update() {}
    void SetPlatformTicket(const char* hexTicket);
    bool HasPlatformTicket() const { return !m_ticket.empty(); }

private:
    std::string m_ticket;
};
