#include "Graphics/WorldView/GraphicsRegistrations.h"

#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetApplicationMessages.h"

namespace
{
struct MessageRegistration
{
    uint32_t id;
    FNetMessageCreateFn create;
};
// In this order.
constexpr MessageRegistration kMessages[] = {
    {kNetGameConfiguration, &CreateNetGameConfiguration},
    {kNetGameCoreMessage, &CreateNetGameCoreMessage},
    {kNetModStatus, &CreateNetModStatus},
    {kNetPlayerInformation, &CreateNetPlayerInformation},
};

void RegisterMessages()
{
    for (const MessageRegistration& message : kMessages)
    {
        // The factory comes into being with the first registration.
        FNetMessageFactory* factory = FNetMessageFactory::GetInstance();
        if (!factory)
            factory = &FNetMessageFactory::CreateInstance();
        // The application's own classes, registered with the network manager, stay.
        if (!factory->IsRegistered(message.id))
            FNetMessageFactory::RegisterMessage(*factory, message.create, message.id);
    }
}
} // namespace

void Graphics_RegisterStartupEntries()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterMessages();
}
