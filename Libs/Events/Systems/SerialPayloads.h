/*
 * Defines the payloads of the Serial and Sequence events as structs whose member order and widths
 * are the interface. The offset checks pin chosen members, so a changed layout stops the build
 * where a check covers it and shifts data unnoticed where none does. The highlight and lens-clear
 * payloads keep a count beside a fixed array, and the batching code fills only that many entries.
 */
#pragma once
// Payloads of the Serial events that carry data (offsets count from the payload).
#include <cstdint>

#include "Events/Queues/GameCoreEventKey.h"
#include "Events/Systems/PayloadLayout.h"
#include "Types/String/Buffer.h"

namespace SerialEvent
{

struct HexEntry
{
    int32_t m_iX, m_iY;
};

// The unit reference takes 8 bytes, the room that owner and ID take in SelectionData, so the
// members from m_bSelected on have the same offsets in both structs.
struct UnitSelectionData
{
    GameCoreObjectRef m_Unit;
    uint8_t m_bSelected;
    uint8_t m_bSecondFlag;
    // Holds the place between the flags and the position: flags at 8 and 9, two bytes of padding,
    // then these 12 bytes from 12 bring m_iX to 24.
    int32_t m_aUnused[3];
    int32_t m_iX, m_iY;
    int32_t m_iValue;
};
EVENTS_PAYLOAD_AT(UnitSelectionData, m_bSelected, 8)
EVENTS_PAYLOAD_AT(UnitSelectionData, m_bSecondFlag, 9)
EVENTS_PAYLOAD_AT(UnitSelectionData, m_iX, 24)
EVENTS_PAYLOAD_AT(UnitSelectionData, m_iValue, 32)

struct SelectionData
{
    int32_t m_iOwner, m_iID;
    uint8_t m_bSelected;
    uint8_t m_bSecondFlag;
    int32_t m_aUnused[3];
    int32_t m_iX, m_iY;
    int32_t m_iValue;
};
EVENTS_PAYLOAD_AT(SelectionData, m_bSelected, 8)
EVENTS_PAYLOAD_AT(SelectionData, m_bSecondFlag, 9)
EVENTS_PAYLOAD_AT(SelectionData, m_iX, 24)
EVENTS_PAYLOAD_AT(SelectionData, m_iValue, 32)

struct InterfaceModeData
{
    uint32_t m_uOldMode, m_uNewMode;
};

struct UserOptionData
{
    uint32_t m_uSection, m_uNameHash;
    int32_t m_iValue;
};

struct UnitSimPositionData
{
    GameCoreObjectRef m_Unit;
    float m_fX, m_fY, m_fZ;
    uint8_t m_bFlagA, m_bFlagB;
};
EVENTS_PAYLOAD_AT(UnitSimPositionData, m_bFlagA, 20)

struct HexValueData
{
    int32_t m_iX, m_iY, m_iValue;
};

struct CombatVisibilityData
{
    int32_t m_iX, m_iY;
    float m_fVisibility;
};

struct GameInviteData
{
    uint64_t m_uLobbyID, m_uFriendID;
};

struct HexHighlightData
{
    // The largest count that the one-byte m_uCount can hold; raising it would need a wider count
    // and so a new layout.
    static constexpr uint32_t kMaxHexes = 255;
    uint32_t m_uNameHash;
    uint8_t m_uLayer;
    // Covers offsets 5 to 11 so that m_uCount lands on 12. Three padding bytes follow the count,
    // because the hexes need 4-byte alignment and start at 16.
    uint8_t m_aUnused[7];
    uint8_t m_uCount;
    HexEntry m_aHexes[kMaxHexes];
};
EVENTS_PAYLOAD_AT(HexHighlightData, m_uLayer, 4)
EVENTS_PAYLOAD_AT(HexHighlightData, m_uCount, 12)
EVENTS_PAYLOAD_AT(HexHighlightData, m_aHexes, 16)

struct LensBonusData
{
    int32_t m_iX, m_iY, m_iValue;
    uint8_t m_uLayer;
};
EVENTS_PAYLOAD_AT(LensBonusData, m_uLayer, 12)

struct LensAdjacentBonusData
{
    int32_t m_iX, m_iY, m_iValueA, m_iValueB, m_iValueC;
    uint8_t m_uLayer;
};
EVENTS_PAYLOAD_AT(LensAdjacentBonusData, m_uLayer, 20)

struct LensClearData
{
    // Fixes the place of the trailing flag: 64 entries of 8 bytes from offset 4 end at 516, where
    // m_bWholeLayer sits.
    static constexpr uint32_t kMaxHexes = 64;
    uint8_t m_uLayer;
    uint8_t m_uCount;
    HexEntry m_aHexes[kMaxHexes];
    uint8_t m_bWholeLayer;
};
EVENTS_PAYLOAD_AT(LensClearData, m_aHexes, 4)
EVENTS_PAYLOAD_AT(LensClearData, m_bWholeLayer, 516)

struct LensFocusHexData
{
    // Three padding bytes follow, which puts m_iX at 4.
    uint8_t m_uLayer;
    int32_t m_iX, m_iY, m_iValue;
};
EVENTS_PAYLOAD_AT(LensFocusHexData, m_iX, 4)

struct LensLayerData
{
    uint8_t m_uLayer;
};

struct LensUpdateData
{
    static constexpr uint32_t kMaxHexes = 256;
    // These 12 bytes and the unused word put the hexes at 16; 256 entries of 8 bytes then put
    // m_iTail at 2064.
    int32_t m_aHeader[3];
    int32_t m_iUnused;
    HexEntry m_aHexes[kMaxHexes];
    int32_t m_iTail; // -1 when unset
};
EVENTS_PAYLOAD_AT(LensUpdateData, m_aHexes, 16)
EVENTS_PAYLOAD_AT(LensUpdateData, m_iTail, 2064)

struct LensSelectedPositionData
{
    uint8_t m_uLayer;
    int32_t m_iValueA;
    // A single byte between 4-byte members: padding follows it, so m_fX starts at 12 and m_iValueC
    // at 20.
    uint8_t m_bValueB;
    float m_fX, m_fY;
    int32_t m_iValueC;
};
EVENTS_PAYLOAD_AT(LensSelectedPositionData, m_bValueB, 8)
EVENTS_PAYLOAD_AT(LensSelectedPositionData, m_iValueC, 20)

struct AddNumberToPathData
{
    int32_t m_iNumber, m_iX, m_iY;
};

struct HexData
{
    int32_t m_iX, m_iY;
};

struct LensGrowthHexData
{
    int32_t m_iValueA, m_iValueB;
    uint32_t m_uNameHash;
    int32_t m_iX, m_iY;
    int32_t m_iValueC;
};
EVENTS_PAYLOAD_AT(LensGrowthHexData, m_iValueC, 20)

// A save request from a script or the network layer: the name (UTF-16, at most 259 units
// read; the terminator may be missing), then the request's type, location and options.
struct RequestSaveData
{
    // Takes 520 bytes, which with the three words makes the 532 asserted below.
    char16_t m_szName[260];
    uint32_t m_uiType;
    uint32_t m_uiLocation;
    uint32_t m_uiOptions;
};
static_assert(sizeof(RequestSaveData) == 532, "name and three words");

struct SaveCompleteData
{
    int32_t m_iResult, m_iValueA, m_iValueB;
};

struct ResultData
{
    int32_t m_iResult;
};

struct CombatVisData
{
    // No sequence word comes first here, unlike in the GameCore payloads: the references start at
    // 0, while those of CombatPayload start at 8. They fill 32 bytes.
    GameCoreObjectRef m_aCombatants[4];
    int32_t m_iCombatType, m_iDefenseType, m_iWmdType;
    int32_t m_iX, m_iY;
    // One byte each at offsets 52 to 55, with m_bQuickCombat directly after them at 56.
    uint8_t m_bAttackerAdvances, m_bDefenderRetaliates, m_bDefenderCaptured, m_bLocationPillaged;
    uint8_t m_bQuickCombat;
};
EVENTS_PAYLOAD_AT(CombatVisData, m_iCombatType, 32)
EVENTS_PAYLOAD_AT(CombatVisData, m_bAttackerAdvances, 52)
EVENTS_PAYLOAD_AT(CombatVisData, m_bQuickCombat, 56)
EVENTS_PAYLOAD_AT(CombatVisData, m_iX, 44)
EVENTS_PAYLOAD_AT(CombatVisData, m_iY, 48)

struct AutomationTestCompleteData
{
    // The buffer points to its own characters, so a raw byte copy of this payload would still
    // point into the source.
    String::Buffer<256> m_Text;
};

struct ContentConfigureData
{
    uint8_t m_uResultFlags;
    uint32_t m_uResult;
};
EVENTS_PAYLOAD_AT(ContentConfigureData, m_uResult, 4)

struct DownloadStatusData
{
    // Two 16-bit counts take 4 bytes, and 4 bytes of padding align the 64-bit totals to offset 8.
    uint16_t m_uDownloading, m_uSecondCount;
    uint64_t m_uBytesDownloaded, m_uBytesTotal;
};
EVENTS_PAYLOAD_AT(DownloadStatusData, m_uBytesDownloaded, 8)
EVENTS_PAYLOAD_AT(DownloadStatusData, m_uBytesTotal, 16)

struct ParameterChangedData
{
    uint32_t m_uNameHash, m_uKind;
    int32_t m_iPlayer;
    uint8_t m_bFlag;
};
EVENTS_PAYLOAD_AT(ParameterChangedData, m_bFlag, 12)

} // namespace SerialEvent

namespace SequenceEvent
{

struct SuccessData
{
    uint8_t m_bSucceeded;
};

// Same layout as SerialEvent::ResultData but a distinct type, so a change to one does not carry
// over to the other.
struct StateResultData
{
    int32_t m_iResult;
};

} // namespace SequenceEvent
