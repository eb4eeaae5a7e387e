#pragma once
// Stand-in for the application's four messages (game configuration, player information, mod
// status, game-core message), replaced by the application's own message classes: each
// carries only the header, and handling one does nothing. Registered at start-up.
#include <cstdint>

class FNetMessage;

enum NetApplicationMessageID : uint32_t
{
    kNetGameConfiguration = 0,
    kNetPlayerInformation = 1,
    kNetModStatus = 2,
    kNetGameCoreMessage = 3,
};

// Empty messages of each id (owned by the caller), the factory's create functions.
FNetMessage* CreateNetGameConfiguration();
FNetMessage* CreateNetPlayerInformation();
FNetMessage* CreateNetModStatus();
FNetMessage* CreateNetGameCoreMessage();
