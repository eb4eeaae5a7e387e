// A library message becomes a GameMessage: the well-known keys of its map fill the record's
// fields, the objects they name enter the subscribed dirty sets, and the record goes to the
// bridge's dispatch.
#include <cstring>

#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Platform/Log.h"

namespace GameCore
{
namespace
{
// What a well-known key fills: all or one member of a ComponentID field, or another field.
enum class Target : uint8_t
{
    Whole,
    Player,
    Id,
    Kind,
    Value1,
    Value2,
    Value3,
    X,
    Y,
    Pair,
    Text,
};

// Writes one ComponentID field from a cell. Returns true when the whole reference was read
// (what the dirty sets collect).
bool FillComponent(ComponentID& field, Target target, const Data::TypedVariant& cell)
{
    if (target == Target::Player)
    {
        field.playerID = static_cast<int16_t>(ReadCellInt(cell));
        return false;
    }
    if (target == Target::Id)
    {
        field.componentID = ReadCellInt(cell);
        return false;
    }
    ComponentID value;
    if (!ReadCellComponent(cell, &value))
        return false;
    // The type keeps its preset: handlers rely on it.
    field.playerID = value.playerID;
    field.componentID = value.componentID;
    return true;
}

struct KeyRow
{
    uint32_t m_uKey;
    ComponentID GameMessage::*m_pField; // null for the other fields
    Target m_eTarget;
};

constexpr uint32_t kKeySlotBits = 7;
constexpr uint8_t kNoKeyRow = 0xFF;

constexpr uint32_t KeySlot(uint32_t key, uint32_t multiplier)
{
    return (key * multiplier) >> (32 - kKeySlotBits);
}

struct KeySlots
{
    uint32_t m_uMultiplier = 0;
    uint8_t m_aSlots[1u << kKeySlotBits] = {};
};

// The first odd multiplier of a fixed sequence under which no two rows share a slot.
template <size_t N> constexpr KeySlots BuildKeySlots(const KeyRow (&rows)[N])
{
    static_assert(N < kNoKeyRow, "row indices fit a byte");
    uint32_t candidate = 0x9E3779B1u;
    for (int attempt = 0; attempt < 100000; ++attempt, candidate += 0x6A09E668u)
    {
        KeySlots slots;
        slots.m_uMultiplier = candidate | 1u;
        for (uint8_t& slot : slots.m_aSlots)
            slot = kNoKeyRow;
        bool clash = false;
        for (size_t i = 0; i < N && !clash; ++i)
        {
            uint8_t& slot = slots.m_aSlots[KeySlot(rows[i].m_uKey, slots.m_uMultiplier)];
            clash = slot != kNoKeyRow;
            slot = uint8_t(i);
        }
        if (!clash)
            return slots;
    }
    throw "no collision-free multiplier"; // fails the constant evaluation
}

// The row of a well-known key, or null.
const KeyRow* FindKey(uint32_t key)
{
    static constexpr KeyRow kListed[] = {
        {0xF0548BB7u, &GameMessage::Unit1, Target::Whole},
        {0xD6EE6F87u, &GameMessage::Unit1, Target::Player},
        {0x438A2440u, &GameMessage::Unit1, Target::Id},
        {0x8753BB21u, &GameMessage::Unit2, Target::Whole},
        {0x1A446F19u, &GameMessage::Unit2, Target::Player},
        {0xFB364325u, &GameMessage::Unit2, Target::Id},
        {0x23739F42u, &GameMessage::City1, Target::Whole},
        {0x3FEFDF17u, &GameMessage::City1, Target::Player},
        {0x7B21F796u, &GameMessage::City1, Target::Id},
        {0x5474AFD4u, &GameMessage::City2, Target::Whole},
        {0xF345DF89u, &GameMessage::City2, Target::Player},
        {0xC39D90F3u, &GameMessage::City2, Target::Id},
        {0xF343DC5Au, &GameMessage::District1, Target::Whole},
        {0x65677463u, &GameMessage::District1, Target::Player},
        {0x949929E4u, &GameMessage::District1, Target::Id},
        {0x8444ECCCu, &GameMessage::District2, Target::Whole},
        {0xA9CD74FDu, &GameMessage::District2, Target::Player},
        {0x2C254E81u, &GameMessage::District2, Target::Id},
        {0x064207E2u, &GameMessage::Object1, Target::Whole},
        {0x82DC566Du, &GameMessage::Object1, Target::Player},
        {0x4A1FAAFBu, &GameMessage::Object1, Target::Id},
        {0xA1E5A149u, nullptr, Target::Kind},
        {0xD6FCF3E4u, nullptr, Target::Value1},
        {0xA1FBC372u, nullptr, Target::Value2},
        {0x38F292C8u, nullptr, Target::Value3},
        {0x53777B05u, nullptr, Target::X},
        {0x4A6C4A44u, nullptr, Target::Y},
        {0x8C468E3Cu, nullptr, Target::Pair},
        {0xC4D568D1u, nullptr, Target::Text},
    };
    // Every key of every message passes here, and a binary search over the rows mispredicts at
    // most of its steps. A multiplicative hash chosen at compile time puts each listed key in a
    // slot of its own, so a lookup is one multiply and one compare.
    static constexpr auto kSlots = BuildKeySlots(kListed);
    const uint8_t slot = kSlots.m_aSlots[KeySlot(key, kSlots.m_uMultiplier)];
    return slot != kNoKeyRow && kListed[slot].m_uKey == key ? &kListed[slot] : nullptr;
}

// An integer held in the cell itself (text and arrays would read as 0 over a -1 preset).
bool IsInlineInteger(const Data::TypedVariant& cell)
{
    if (cell.m_Value.m_uiCountAndFlags & (Data::VF_Array | Data::VF_ContainerMask))
        return false;
    switch (cell.m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_char8:
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return true;
    default:
        return false;
    }
}

void LogIgnored(uint32_t messageType, uint32_t key, uint16_t kind)
{
    Platform::LogLinePrintf(u"Engine.log",
                            " GameMessage 0x%08X: key 0x%08X holds a value of kind %u, field keeps its preset\r\n",
                            messageType, key, unsigned(kind));
}

void FillValue(GameMessage& record, int32_t GameMessage::*integer, float GameMessage::*real,
               const Data::TypedVariant& cell)
{
    if (cell.m_eType == Data::dvt_Float)
        record.*real = cell.m_Value.m_Payload.m_fValue;
    else
        record.*integer = ReadCellInt(cell);
}

// Text only when the cell is a zero-terminated, non-empty char array.
const char* ReadText(const Data::TypedVariant& cell)
{
    const Data::Variant& value = cell.m_Value;
    if (cell.m_eType != Data::dvt_char8 || !value.IsArray() || value.m_uiElementSize != 1 || value.GetCount() < 2 ||
        !value.m_Payload.m_pText)
        return nullptr;
    const char* text = value.m_Payload.m_pText;
    if (text[0] == 0 || std::memchr(text, 0, value.GetCount()) == nullptr)
        return nullptr;
    return text;
}
} // namespace

void BuildGameMessage(uint32_t messageType, const Data::TypedVariantMap* map, GameMessage& record)
{
    record = GameMessage{};
    if (!map)
        return;
    for (const auto& [key, cell] : map->GetEntries())
    {
        const KeyRow* row = FindKey(key);
        if (!row)
            continue;
        const Target target = row->m_eTarget;
        if (row->m_pField)
        {
            ComponentID* field = &(record.*row->m_pField);
            if (target != Target::Whole && !IsInlineInteger(cell))
            {
                LogIgnored(messageType, key, cell.m_eType);
                continue;
            }
            const bool whole = FillComponent(*field, target, cell);
            if (target == Target::Whole && !whole)
            {
                LogIgnored(messageType, key, cell.m_eType);
                continue;
            }
            if (field == &record.Object1)
                record.Object1.componentType = kComponentTypeObject;
            if (whole)
                AddDirtyComponent(messageType, key, *field);
            continue;
        }
        switch (target)
        {
        case Target::Kind:
            record.Kind = ReadCellInt(cell);
            break;
        case Target::Value1:
            FillValue(record, &GameMessage::Value1, &GameMessage::FloatValue1, cell);
            break;
        case Target::Value2:
            FillValue(record, &GameMessage::Value2, &GameMessage::FloatValue2, cell);
            break;
        case Target::Value3:
            FillValue(record, &GameMessage::Value3, &GameMessage::FloatValue3, cell);
            break;
        case Target::X:
            record.LocationX = ReadCellInt(cell);
            break;
        case Target::Y:
            record.LocationY = ReadCellInt(cell);
            break;
        case Target::Pair:
            if (cell.m_eType == Data::dvt_PairInt32 && !cell.m_Value.IsArray())
            {
                std::memcpy(&record.LocationX, cell.m_Value.m_Payload.m_aBytes, 4);
                std::memcpy(&record.LocationY, cell.m_Value.m_Payload.m_aBytes + 4, 4);
            }
            else
                LogIgnored(messageType, key, cell.m_eType);
            break;
        case Target::Text:
            if (const char* text = ReadText(cell))
                record.Text = text;
            break;
        case Target::Whole:
        case Target::Player:
        case Target::Id:
            break;
        }
    }
}

int32_t ReceiveGameMessage(uint32_t messageType, Data::TypedVariantMap* map)
{
    GameMessage record;
    BuildGameMessage(messageType, map, record);
    DispatchGameMessage(messageType, &record, map);
    return 0;
}
} // namespace GameCore
