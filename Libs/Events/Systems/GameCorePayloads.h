#pragma once
// GameCore payloads. Every payload starts with the u32 sequence word (written by the post)
// and gets its defaults from the event's field text in the table. Named structs exist only
// for the payloads this program reads; all others are plain bytes.
#include <cstddef>
#include <cstdint>

#include "Events/Queues/GameCoreEventKey.h"
#include "Events/Systems/PayloadLayout.h"

namespace Data
{
class TypedVariantMap;
}

namespace Events
{

// Copies the event's default payload image into payload (size bytes); zero for a number
// without an event.
void FillGameCoreDefaults(uint32_t number, void* payload, size_t size);

// Builds a payload image from field text ("8/ref 16/pair 32/32=0x6B25012E"): false when the
// text does not parse or a field does not fit.
bool BuildGameCorePayload(const char* fields, uint8_t* payload, uint32_t size);

template <uint32_t Number, uint32_t RecordSize> struct GameCorePayload
{
    static_assert(RecordSize >= 96 && RecordSize % 16 == 0);
    uint32_t m_uSequence;
    uint8_t m_aFields[RecordSize - 84];

    GameCorePayload() { FillGameCoreDefaults(Number, this, sizeof *this); }
};

// The payload type of an event; specialised below for the named payloads.
template <uint32_t Number, uint32_t RecordSize> struct GameCorePayloadOf
{
    using Type = GameCorePayload<Number, RecordSize>;
};

} // namespace Events

namespace GameCoreEvent
{

// Player-level events that carry one value (TurnBegin: the turn; PlayerTurnActivated: the
// player).
template <uint32_t Number> struct PlayerValuePayload
{
    uint32_t m_uSequence;
    int32_t m_iValue;
    int32_t m_iValue2;
    uint8_t m_aUnused[4];
    PlayerValuePayload() { Events::FillGameCoreDefaults(Number, this, sizeof *this); }
};

struct UnitMoveCompletePayload
{
    uint32_t m_uSequence;
    uint32_t m_uUnused;
    GameCoreObjectRef m_Unit;
    int32_t m_iX, m_iY;
    uint32_t m_uUnused2[2];
    uint32_t m_uValue; // 0x6B25012E unless the poster sets it
    uint8_t m_aUnused3[12];
    UnitMoveCompletePayload() { Events::FillGameCoreDefaults(19, this, sizeof *this); }
};
static_assert(sizeof(UnitMoveCompletePayload) == 48);
EVENTS_PAYLOAD_AT(UnitMoveCompletePayload, m_Unit, 8)
EVENTS_PAYLOAD_AT(UnitMoveCompletePayload, m_iX, 16)
EVENTS_PAYLOAD_AT(UnitMoveCompletePayload, m_uValue, 32)

// The statement values of DiplomacyStatement, from payload offset 8.
struct DiplomacyStatementData
{
    int32_t m_iValueA;
    int32_t m_iValueB;
    int32_t m_iValueC;
    bool m_bFlag;
    Data::TypedVariantMap* m_pValues; // the bridge's copy of the statement's values; null = none

    // Readers of the map (null map: -1, -1, 0, false, -1).
    int32_t GetValueA() const;
    int32_t GetValueB() const;
    int32_t GetValueC() const;
    bool GetFlag() const;
    int32_t GetStatementKind() const;
};
static_assert(offsetof(DiplomacyStatementData, m_bFlag) == 12 && offsetof(DiplomacyStatementData, m_pValues) == 16);

struct DiplomacyStatementPayload
{
    uint32_t m_uSequence;
    uint32_t m_uUnused;
    DiplomacyStatementData m_Statement;
    DiplomacyStatementPayload() { Events::FillGameCoreDefaults(100, this, sizeof *this); }
};
static_assert(sizeof(DiplomacyStatementPayload) == 32);
EVENTS_PAYLOAD_AT(DiplomacyStatementPayload, m_Statement, 8)

struct CombatPayload
{
    uint32_t m_uSequence;
    uint32_t m_uUnused;
    GameCoreObjectRef m_aCombatants[4];
    uint32_t m_uSharedID; // the bridge's shared combat object
    uint8_t m_aUnused[4];
    CombatPayload() { Events::FillGameCoreDefaults(186, this, sizeof *this); }
};
static_assert(sizeof(CombatPayload) == 48);
EVENTS_PAYLOAD_AT(CombatPayload, m_uSharedID, 40)

struct WorldTextMessagePayload
{
    uint32_t m_uSequence;
    int32_t m_iValue;
    float m_fValue;
    int32_t m_iX, m_iY;
    char m_szText[256];
    uint8_t m_aUnused[12];
    WorldTextMessagePayload() { Events::FillGameCoreDefaults(188, this, sizeof *this); }
};
static_assert(sizeof(WorldTextMessagePayload) == 288);
EVENTS_PAYLOAD_AT(WorldTextMessagePayload, m_szText, 20)

struct StatusMessagePayload
{
    uint32_t m_uSequence;
    uint8_t m_aText[1024];
    uint32_t m_uKind; // 0x062F90CE unless the poster sets it
    float m_fValue;   // 0.0: the word after the kind
    uint8_t m_aUnused[4];
    StatusMessagePayload() { Events::FillGameCoreDefaults(185, this, sizeof *this); }
};
static_assert(sizeof(StatusMessagePayload) == 1040);
EVENTS_PAYLOAD_AT(StatusMessagePayload, m_aText, 4)
EVENTS_PAYLOAD_AT(StatusMessagePayload, m_uKind, 1028)
EVENTS_PAYLOAD_AT(StatusMessagePayload, m_fValue, 1032)

} // namespace GameCoreEvent

namespace Events
{
template <> struct GameCorePayloadOf<3, 96>
{
    using Type = GameCoreEvent::PlayerValuePayload<3>;
};
template <> struct GameCorePayloadOf<12, 96>
{
    using Type = GameCoreEvent::PlayerValuePayload<12>;
};
template <> struct GameCorePayloadOf<19, 128>
{
    using Type = GameCoreEvent::UnitMoveCompletePayload;
};
template <> struct GameCorePayloadOf<100, 112>
{
    using Type = GameCoreEvent::DiplomacyStatementPayload;
};
template <> struct GameCorePayloadOf<185, 1120>
{
    using Type = GameCoreEvent::StatusMessagePayload;
};
template <> struct GameCorePayloadOf<186, 128>
{
    using Type = GameCoreEvent::CombatPayload;
};
template <> struct GameCorePayloadOf<188, 368>
{
    using Type = GameCoreEvent::WorldTextMessagePayload;
};
} // namespace Events
