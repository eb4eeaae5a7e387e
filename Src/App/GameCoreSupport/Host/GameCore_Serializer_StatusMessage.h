#pragma once
// Status messages from the gameplay library to the local player, posted as StatusMessage
// game-core events.
#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

namespace GameCoreSerializer
{
// Map keys of the library's message: the text (narrow) and the message type.
constexpr uint32_t kStatusTextKey = 0xC4D568D1u;
constexpr uint32_t kStatusTypeKey = 0x0B7DA8DAu;
// The type posted when the message names none.
constexpr uint32_t kDefaultStatusType = 0x062F90CEu;

// Posts the message's text to forPlayer when that is the local player and the text is a
// non-empty narrow text. targetPlayer is -1 (or any negative id) for everyone. True when a
// record was queued.
bool PostStatusMessage(int32_t targetPlayer, int32_t forPlayer, const Data::TypedVariantMap* message);
} // namespace GameCoreSerializer
