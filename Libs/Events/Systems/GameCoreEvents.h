/*
 * Expands the rows of GameCoreEvents.def into one struct per event, each deriving from
 * EventTemplate with its number, record size and payload type. GameCorePayloadOf picks the
 * payload, so a row whose number and size match a specialisation gets named fields and the others
 * get plain bytes. The remaining columns become static constants, readable without an event
 * instance.
 */
#pragma once
// The GameCore event types, one per row of GameCoreEvents.def.
#include <cstdint>

#include "Events/Core/EventTemplate.h"
#include "Events/Systems/GameCorePayloads.h"

namespace Events
{
struct GameCoreSystem;

// The row macro pastes a row's key word after k: Keyed selects kKeyed, NoKey selects kNoKey.
enum : bool
{
    kNoKey = false,
    kKeyed = true,
};
constexpr bool kPost = true;
constexpr bool kNoPost = false;
// The bridge computes the order flags from the message.
constexpr int32_t kPerMessage = -1;

constexpr uint32_t kGameCoreEventCount = 202;
// The payload defaults index arrays of this size by event number, so a row's number must stay
// below 205.
constexpr uint32_t kGameCoreNameTableSize = 205;
} // namespace Events

namespace GameCoreEvent
{
constexpr int32_t PerMessage = ::Events::kPerMessage;
// bytes is the whole record, 80 of them outside the payload: a 128-byte record needs a 48-byte
// Data, or the assertion stops the build.
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields)                                                  \
    struct name : ::Events::EventTemplate<::Events::GameCoreSystem, number, bytes,                                     \
                                          ::Events::GameCorePayloadOf<number, bytes>::Type>                            \
    {                                                                                                                  \
        static constexpr const char* kName = "GameCoreEvent::" #name;                                                  \
        static constexpr bool kKeyed = ::Events::k##key;                                                               \
        static constexpr bool kHasPost = ::Events::k##post;                                                            \
        static constexpr int32_t kBridgeFlags = flags;                                                                 \
        static constexpr const char* kFields = fields;                                                                 \
        static_assert(sizeof(Data) == bytes - 80, "payload fills the record");                                         \
    };
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
} // namespace GameCoreEvent
