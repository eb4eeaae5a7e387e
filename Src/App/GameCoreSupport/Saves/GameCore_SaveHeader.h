#pragma once
// The header of a saved game: the small map at the front of every game-state stream that
// lists and menus show without reading the rest, and the header of the game being played.
#include <cstdint>

#include "DataVariant/Data_Variant.h"
#include "GameCore/GameCore_Hash.h"

namespace Data
{
class TypedVariantMap;
}

namespace SaveHeader
{
enum class KeyMaking : uint8_t
{
    HASHED,  // the name's hash
    LITERAL, // a fixed value
};

enum class Written : uint8_t
{
    CopiedThenTuner,  // copied from the current header, true when the tuner was used
    CopiedOrNotEmpty, // copied from the current header, replaced by a non-empty text
    Always,
    NotEmpty,              // only a non-empty text
    WithHostConfiguration, // when the host player's configuration exists
    ReadOnly,              // older headers carry it; readers fall back to it
};

struct KeyRow
{
    const char* m_pszName; // "" for keys that have no name of their own
    uint32_t m_uiKey;
    Data::VariantType m_eKind;
    KeyMaking m_eMaking;
    Written m_eWritten;
};

#define SAVE_HEADER_KEY(constant, name, key, kind, making, written) inline constexpr uint32_t k##constant = key;
#include "App/GameCoreSupport/Saves/SaveHeaderKeys.def"
#undef SAVE_HEADER_KEY

inline constexpr KeyRow kKeys[] = {
#define SAVE_HEADER_KEY(constant, name, key, kind, making, written)                                                    \
    {name, key, Data::kind, KeyMaking::making, Written::written},
#include "App/GameCoreSupport/Saves/SaveHeaderKeys.def"
#undef SAVE_HEADER_KEY
};

constexpr bool KeysMatchTheirNames()
{
    for (const KeyRow& row : kKeys)
        if (row.m_eMaking == KeyMaking::HASHED && GameCore::MakeHashConstexpr(row.m_pszName) != row.m_uiKey)
            return false;
    return true;
}
static_assert(KeysMatchTheirNames(), "a hashed header key differs from its name's hash");

// Test seam: the clock of SaveTime (seconds since 1970 UTC); null restores the system clock.
using ClockFn = int64_t (*)();
void SetClockForTests(ClockFn clock);
} // namespace SaveHeader

namespace GameCoreSerializer
{
// Fills map with the header of the running game, name as its display name.
void WriteSaveHeader(Data::TypedVariantMap& map, const char16_t* name);
// Clears the current game's header and writes a fresh one.
void ResetCurrentHeader(const char16_t* name);
// The current game's header (a copy, taken under the header's lock) and its replacement.
void GetCurrentHeader(Data::TypedVariantMap& out);
void SetCurrentHeader(const Data::TypedVariantMap& header);

// The header's required mods (its required-mods list, else its older "MODS" list). Null when
// the list, the element or the member is missing or of another kind.
uint32_t GetRequiredModCount(const Data::TypedVariantMap& header);
const char* GetRequiredModId(const Data::TypedVariantMap& header, uint32_t index);
const char* GetRequiredModSubscriptionId(const Data::TypedVariantMap& header, uint32_t index);
const char* GetRequiredModTitle(const Data::TypedVariantMap& header, uint32_t index);
} // namespace GameCoreSerializer
