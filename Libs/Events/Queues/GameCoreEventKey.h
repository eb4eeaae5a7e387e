#pragma once
// The 64-byte sequencing key at offsets 16-79 of every GameCore record, and the 8-byte object
// reference used by GameCore and Serial payloads.
#include <cstddef>
#include <cstdint>

struct GameCoreObjectRef
{
    int16_t m_sKey; // owner (player); -1 unset
    uint16_t m_usClass;
    int32_t m_iID; // -1 unset

    static constexpr GameCoreObjectRef Unset(uint16_t objectClass = 0) { return {-1, objectClass, -1}; }
    bool IsSet() const { return m_sKey != -1 && m_iID != -1; }
    friend bool operator==(const GameCoreObjectRef& a, const GameCoreObjectRef& b)
    {
        return a.m_sKey == b.m_sKey && a.m_usClass == b.m_usClass && a.m_iID == b.m_iID;
    }
};
static_assert(sizeof(GameCoreObjectRef) == 8 && offsetof(GameCoreObjectRef, m_usClass) == 2 &&
              offsetof(GameCoreObjectRef, m_iID) == 4);

struct GameCoreEventKey
{
    enum : uint32_t
    {
        ORDER_BLOCKS_MATCHING = 1, // later matching records wait while this one is in the read buffer
        ORDER_BARRIER = 2,         // every later record waits; this one waits for earlier blockers
        ORDER_STAY_BEHIND = 4,     // stays once a record ahead of it in the same move was held back
        ORDER_STOP_BEHIND = 8,     // stays, with everything after it, once one ahead was held back
    };

    int32_t m_iParticipantA;
    int32_t m_iParticipantB;
    GameCoreObjectRef m_aObjects[4];
    GameCoreObjectRef m_Location;
    uint32_t m_uPrerequisiteSequence; // sequence number of a record this one waits for; 0 none
    int32_t m_iHoldCount;             // outstanding holds; posted as 0, changed only atomically
    uint32_t m_uOrderFlags;
    uint32_t m_uReserved; // zero when posted; in the read buffer, how many publishes it was held

    static constexpr GameCoreEventKey Default()
    {
        return {-1,
                -1,
                {GameCoreObjectRef::Unset(), GameCoreObjectRef::Unset(), GameCoreObjectRef::Unset(),
                 GameCoreObjectRef::Unset()},
                GameCoreObjectRef::Unset(),
                0,
                0,
                0,
                0};
    }
};
static_assert(sizeof(GameCoreEventKey) == 64 && offsetof(GameCoreEventKey, m_aObjects) == 8 &&
                  offsetof(GameCoreEventKey, m_Location) == 40 &&
                  offsetof(GameCoreEventKey, m_uPrerequisiteSequence) == 48 &&
                  offsetof(GameCoreEventKey, m_iHoldCount) == 52 && offsetof(GameCoreEventKey, m_uOrderFlags) == 56 &&
                  offsetof(GameCoreEventKey, m_uReserved) == 60,
              "key at record offsets 16-79: hold count at 68, order flags at 72");

// True when candidate must wait behind the earlier record (its key and sequence number).
bool GameCoreKeysConflict(const GameCoreEventKey& candidate, const GameCoreEventKey& earlier, uint32_t earlierSequence);
