#pragma once
// The keys of the game configuration tree: one compile-time hash constant per key name (the
// rows of ConfigurationKeys.def), the 64 player roots, the key-name registration of each
// container and the rules by which every configuration getter reads a cell whatever its kind.
// The hashes are shared with the gameplay library, the Lua libraries and saved games.
#include <cstddef>
#include <cstdint>

#include "GameCore/GameCore_Hash.h"

namespace Data
{
class TypedVariant;
class TypedVariantManager;
class TypedVariantMap;
} // namespace Data

namespace ConfigKey
{
#define CONFIGURATION_KEY(constant, name, table, kind, flag, stored)                                                   \
    inline constexpr uint32_t constant = GameCore::MakeHashConstexpr(name);
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.def"
#undef CONFIGURATION_KEY

// Value names stored under the keys above.
inline constexpr uint32_t SINGLEPLAYER = GameCore::MakeHashConstexpr("SINGLEPLAYER");
inline constexpr uint32_t HOTSEAT = GameCore::MakeHashConstexpr("HOTSEAT");
inline constexpr uint32_t LAN = GameCore::MakeHashConstexpr("LAN");
inline constexpr uint32_t INTERNET = GameCore::MakeHashConstexpr("INTERNET");
inline constexpr uint32_t NETWORKMULTIPLAYER = GameCore::MakeHashConstexpr("NETWORKMULTIPLAYER");
inline constexpr uint32_t GAMESTATE_PREGAME = GameCore::MakeHashConstexpr("GAMESTATE_PREGAME");
inline constexpr uint32_t TURNTIMER_NONE = GameCore::MakeHashConstexpr("TURNTIMER_NONE");
// The name the registry gives hash 0, so a container without a type is still named.
inline constexpr const char* kUnknownTypeName = "CONFIGURATION_UNKNOWN";

inline constexpr int kPlayerSlots = 64;
} // namespace ConfigKey

namespace ConfigurationKeys
{
// The tables of the key rows.
enum class KeyTable : char
{
    A = 'A', // root and container types
    B = 'B', // game
    C = 'C', // map
    D = 'D', // player
    E = 'E', // map pin
    F = 'F', // mod record
    G = 'G', // user options
    H = 'H', // hashed names without an accessor
};

inline constexpr uint16_t KEY_NOT_REGISTERED = 0xFFFF;

struct KeyRow
{
    uint32_t m_uHash;
    const char* m_pName;
    KeyTable m_eTable;
    uint16_t m_uRegisteredKind; // KEY_NOT_REGISTERED: kept out of the registry
    uint16_t m_uRegisteredFlag;
    uint16_t m_uStoredKind; // a Data::VariantType
};

// Every row of the key table, in table order.
const KeyRow* GetKeyRows(size_t& count);

struct PlayerRoot
{
    uint32_t m_uHash;
    char m_szName[12];
};
// "PLAYER_0" to "PLAYER_63" with their hashes.
const PlayerRoot& GetPlayerRoot(int slot);

// Registers every registered row of the table, in table order (first name kept per hash).
void RegisterTable(Data::TypedVariantManager& registry, KeyTable table);
// The game registration: container types (hash 0 as "CONFIGURATION_UNKNOWN"), game keys,
// mod-record keys, then the 64 player roots.
void RegisterGameKeyNames(Data::TypedVariantManager& registry);

// The cell under key, or the empty cell when the map is null or lacks the key.
const Data::TypedVariant& Cell(const Data::TypedVariantMap* map, uint32_t key);

// The read rules of every configuration getter, over a cell (None for an absent key).
// Number: the low 32 bits of an inline Bool, Int, UInt, Char, Int64 or UInt64; else 0.
uint32_t ReadNumber(const Data::TypedVariant& cell);
// Flag: non-zero inline Bool, Char, Int, UInt, Int64 or UInt64.
bool ReadFlag(const Data::TypedVariant& cell);
// Text: the characters of an out-of-line Char value ("" when empty); else fallback. A value
// without its terminator (a damaged save or peer) reads as fallback too.
const char* ReadText(const Data::TypedVariant& cell, const char* fallback);
// Wide-or-narrow text into buffer (size bytes, terminator included): Char copied, Char16
// converted to UTF-8. False with an empty buffer when the value is of another kind, invalid,
// or does not fit (a cut file name would name another file).
bool ReadWideOrNarrow(const Data::TypedVariant& cell, char* buffer, size_t size);
// 64-bit number: Int64 and UInt64 whole, Bool, Int, UInt and Char as 32 bits, else 0.
uint64_t ReadNumber64(const Data::TypedVariant& cell);
// Presence: whether the key is there at all (getters with a default of their own for an
// absent key).
bool IsPresent(const Data::TypedVariant& cell);
} // namespace ConfigurationKeys
