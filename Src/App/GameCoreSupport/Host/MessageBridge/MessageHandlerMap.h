#pragma once
// The message bridge: each library message type maps to a handler that turns the message's
// record and map into events of the event systems.
#include <cstdint>

struct GameMessage;

namespace Data
{
class TypedVariantMap;
}

namespace GameCore
{
// Fills record from the well-known keys of map (presets only for null) and adds the objects
// named by dirty keys to the subscribed sets.
void BuildGameMessage(uint32_t messageType, const Data::TypedVariantMap* map, GameMessage& record);
// Host-services position 18: builds the record and dispatches it. Always 0.
int32_t ReceiveGameMessage(uint32_t messageType, Data::TypedVariantMap* map);

// Installs the event callbacks and enables the handler map; a second call changes nothing.
void BuildMessageHandlerMap();
// Calls the handler of the message type; unknown types and a map not yet built do nothing.
// Always 0.
int64_t DispatchGameMessage(uint32_t messageType, const GameMessage* record, const Data::TypedVariantMap* map);

// The keys of the map in ascending order (empty before the first build).
uint32_t GetMessageHandlerCount();
uint32_t GetMessageHandlerKey(uint32_t index);
// The row index behind a key (kinds that share an event keep their own rows); -1 when absent.
int32_t FindMessageHandlerRow(uint32_t messageType);

// Callbacks on the Combat and DiplomacyStatement events (release of their map copies) and
// the CacheUpdate listener. Remove also clears the map store.
void InstallEventCallbacks();
void RemoveEventCallbacks();
} // namespace GameCore
