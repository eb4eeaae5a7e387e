/*
 * Holds the table of configuration keys and the player root names, registers them with a variant
 * manager, and reads values out of variant cells. Both tables are built at compile time, the key
 * rows from a .def file expanded through a macro. The read functions check a cell's kind and
 * storage first and return zero, false or a fallback when these do not fit, so callers can pass on
 * what Cell returns for a missing key.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"

#include <array>
#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Platform/Utf.h"

namespace ConfigurationKeys
{
namespace
{
using namespace Data;

constexpr KeyRow kKeyRows[] = {
#define CONFIGURATION_KEY(constant, name, table, kind, flag, stored)                                                   \
    {ConfigKey::constant, name, KeyTable::table, uint16_t(kind), uint16_t(flag), uint16_t(stored)},
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.def"
#undef CONFIGURATION_KEY
};

// Slot 7 gives PLAYER_7 and slot 63 gives PLAYER_63: the tens digit is written only from 10 up.
// Two digits are the limit, so slots must stay below 100.
constexpr PlayerRoot MakePlayerRoot(int slot)
{
    PlayerRoot root{0, {'P', 'L', 'A', 'Y', 'E', 'R', '_'}};
    int at = 7;
    if (slot >= 10)
        root.m_szName[at++] = char('0' + slot / 10);
    root.m_szName[at++] = char('0' + slot % 10);
    root.m_szName[at] = '\0';
    root.m_uHash = GameCore::MakeHashConstexpr(root.m_szName);
    return root;
}

constexpr std::array<PlayerRoot, ConfigKey::kPlayerSlots> MakePlayerRoots()
{
    std::array<PlayerRoot, ConfigKey::kPlayerSlots> roots{};
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        roots[size_t(slot)] = MakePlayerRoot(slot);
    return roots;
}

constexpr std::array<PlayerRoot, ConfigKey::kPlayerSlots> kPlayerRoots = MakePlayerRoots();
static_assert(kPlayerRoots[63].m_uHash == 0x7c50d389u, "player roots hash their names");
static_assert(ConfigKey::CONFIGURATION_TYPE == 0xd08444c1u && ConfigKey::GAME_PAUSED == 0x86c5b7d8u,
              "key constants are the name hash");

// Kinds read as an inline number: Bool, Int, UInt, Char, Int64, UInt64.
constexpr uint32_t kNumericKinds = 0x30002Eu;

bool IsInlineNumeric(const TypedVariant& cell)
{
    // The bound on the kind comes before the shift, since shifting a 32-bit mask by 32 or more is
    // undefined.
    return !cell.m_Value.IsArray() && cell.m_eType <= dvt_UInt64 && (kNumericKinds >> cell.m_eType & 1u) != 0;
}

// An out-of-line array of the kind, with room for its terminator and ending with it.
template <typename CharT> const CharT* TerminatedArray(const TypedVariant& cell, uint16_t kind)
{
    static const CharT kEmpty[1] = {0};
    if (cell.m_eType != kind || !cell.m_Value.IsArray())
        return nullptr;
    // The count includes the terminator: the text abc has 4 elements and data[3] is zero. A count
    // of 0 is an empty text, not an error.
    const uint32_t count = cell.m_Value.GetCount();
    if (count == 0)
        return kEmpty;
    const CharT* data = static_cast<const CharT*>(cell.m_Value.m_Payload.m_pData);
    if (!data || cell.m_Value.m_uiElementSize != sizeof(CharT) || data[count - 1] != 0)
        return nullptr;
    return data;
}
} // namespace

const KeyRow* GetKeyRows(size_t& count)
{
    count = std::size(kKeyRows);
    return kKeyRows;
}

const PlayerRoot& GetPlayerRoot(int slot)
{
    // The slot wraps to stay in range: one equal to the number of roots reads root 0.
    return kPlayerRoots[size_t(slot) % kPlayerRoots.size()];
}

void RegisterTable(TypedVariantManager& registry, KeyTable table)
{
    for (const KeyRow& row : kKeyRows)
        if (row.m_eTable == table && row.m_uRegisteredKind != KEY_NOT_REGISTERED)
            registry.DeclareKey(row.m_uHash, row.m_pName, row.m_uRegisteredKind, row.m_uRegisteredFlag);
}

void RegisterGameKeyNames(TypedVariantManager& registry)
{
    // Gives a name to type 0, the number ReadNumber returns when a container has no configuration
    // type.
    registry.DeclareKey(0, ConfigKey::kUnknownTypeName, dvt_Int32, 0);
    RegisterTable(registry, KeyTable::A);
    RegisterTable(registry, KeyTable::B);
    RegisterTable(registry, KeyTable::F);
    for (const PlayerRoot& root : kPlayerRoots)
        registry.DeclareKey(root.m_uHash, root.m_szName, dvt_VariantMap, 0);
}

const TypedVariant& Cell(const TypedVariantMap* map, uint32_t key)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const TypedVariant s_None;
    return map ? map->FindOrNone(key) : s_None;
}

uint32_t ReadNumber(const TypedVariant& cell)
{
    if (!IsInlineNumeric(cell))
        return 0;
    // One-byte kinds: the bytes beside them are not part of the value.
    if (cell.m_eType == dvt_Bool || cell.m_eType == dvt_char8)
        return cell.m_Value.m_Payload.m_aBytes[0];
    return cell.m_Value.m_Payload.m_uiValue;
}

// Compares 64-bit kinds in full, so 0x100000000 is true although its low 32 bits are zero.
bool ReadFlag(const TypedVariant& cell)
{
    if (cell.m_Value.IsArray())
        return false;
    const Variant::Payload& value = cell.m_Value.m_Payload;
    switch (cell.m_eType)
    {
    case dvt_Bool:
    case dvt_char8:
        return value.m_aBytes[0] != 0;
    case dvt_Int32:
    case dvt_UInt32:
        return value.m_uiValue != 0;
    case dvt_Int64:
    case dvt_UInt64:
        return value.m_ui64Value != 0;
    default:
        return false;
    }
}

// The result points into the cell's own storage and must not be used after that value changes or
// goes away.
const char* ReadText(const TypedVariant& cell, const char* fallback)
{
    const char* text = TerminatedArray<char>(cell, dvt_char8);
    return text ? text : fallback;
}

bool ReadWideOrNarrow(const TypedVariant& cell, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    // Set first so that each later failure leaves an empty string in the buffer.
    buffer[0] = '\0';
    const char* narrow = TerminatedArray<char>(cell, dvt_char8);
    char converted[260];
    if (!narrow)
    {
        const char16_t* wide = TerminatedArray<char16_t>(cell, dvt_char16);
        if (!wide)
            return false;
        size_t length = 0;
        size_t units = 0;
        while (wide[units])
            ++units;
        if (Platform::ConvertString(converted, sizeof(converted), wide, units, &length) != Platform::kConvertOk)
            return false;
        narrow = converted;
    }
    const size_t length = std::strlen(narrow);
    // The terminator needs room too: 8 characters want a size of at least 9. Longer text is
    // refused, not cut.
    if (length >= size)
        return false;
    std::memcpy(buffer, narrow, length + 1);
    return true;
}

uint64_t ReadNumber64(const TypedVariant& cell)
{
    if (cell.m_Value.IsArray())
        return 0;
    switch (cell.m_eType)
    {
    case dvt_Int64:
    case dvt_UInt64:
        return cell.m_Value.m_Payload.m_ui64Value;
    case dvt_Bool:
    case dvt_Int32:
    case dvt_UInt32:
    case dvt_char8:
        // ReadNumber returns 32 unsigned bits, so an Int32 of -1 widens to 4294967295, not to a
        // 64-bit -1.
        return ReadNumber(cell);
    default:
        return 0;
    }
}

bool IsPresent(const TypedVariant& cell)
{
    return !cell.IsNone();
}
} // namespace ConfigurationKeys
