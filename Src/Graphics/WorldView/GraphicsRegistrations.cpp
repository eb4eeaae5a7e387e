#include "Graphics/WorldView/GraphicsRegistrations.h"

#include "Netlace/NetApplicationMessages.h"

void Graphics_RegisterStartupEntries()
{
    static bool registered = false;
    // Without the application's message table nothing is registered, and a later call tries
    // again; the application's classes, registered with the network manager, stay.
    if (!registered)
        registered = RegisterNetApplicationMessages();
}
