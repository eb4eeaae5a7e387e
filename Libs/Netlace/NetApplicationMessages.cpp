#include "Netlace/NetApplicationMessages.h"

#include "Netlace/FNetMessage.h"
#include "Netlace/NetWire.h"

namespace
{
class NetApplicationMessage final : public FNetMessage
{
public:
    NetApplicationMessage(uint32_t id, const char* name) : FNetMessage(id, 0), m_pszName(name) {}
    int32_t ToString(char* buffer, uint32_t capacity) const override
    {
        return NetWire::Format(buffer, capacity, "%s(from=%d)", m_pszName, m_iFromPlayerID);
    }
    void Handle(FNetSession*) override {}

private:
    const char* m_pszName;
};
} // namespace

FNetMessage* CreateNetGameConfiguration()
{
    return new NetApplicationMessage(kNetGameConfiguration, "NetGameConfiguration");
}

FNetMessage* CreateNetPlayerInformation()
{
    return new NetApplicationMessage(kNetPlayerInformation, "NetPlayerInformation");
}

FNetMessage* CreateNetModStatus()
{
    return new NetApplicationMessage(kNetModStatus, "NetModStatus");
}

FNetMessage* CreateNetGameCoreMessage()
{
    return new NetApplicationMessage(kNetGameCoreMessage, "NetGameCoreMessage");
}
