#pragma once
// The application's four message classes (game configuration, player information, mod status,
// game-core message, ids 0 to 3) are the application's own; the modules that register them at
// start-up reach their create functions through this table, which the application fills
// before its GUI starts.
#include "Netlace/FNetMessageFactory.h"

#include <cstdint>

enum NetApplicationMessageID : uint32_t
{
    kNetGameConfiguration = 0,
    kNetPlayerInformation = 1,
    kNetModStatus = 2,
    kNetGameCoreMessage = 3,
};

// Each creates an empty message of its class.
struct NetApplicationMessageCreators
{
    FNetMessageCreateFn gameConfiguration = nullptr;
    FNetMessageCreateFn playerInformation = nullptr;
    FNetMessageCreateFn modStatus = nullptr;
    FNetMessageCreateFn gameCoreMessage = nullptr;
};

// The application's table (kept by pointer; null: none). Main thread, before the GUI starts.
void SetNetApplicationMessageCreators(const NetApplicationMessageCreators* creators);
const NetApplicationMessageCreators* GetNetApplicationMessageCreators();

// Registers the table's create functions with the message factory (made by the first
// registration) in the order 0, 3, 2, 1, each only where its id has none yet. False, with one
// line on stderr, when the table is missing or incomplete; nothing is registered then.
bool RegisterNetApplicationMessages();
