#pragma once
// Named colours and player colours of the gameplay database, kept in memory for lookups by
// type hash from the world view, the UI, saves and the gameplay library. Both tables load at
// UI start-up, load again when the active content changes and empty at UI shut-down. They
// change only on the main thread; lookups take no lock.
#include <cstdint>

namespace Database
{
class IDatabaseConnection1;
}

class GameCoreConfiguration;

namespace Colors
{
// The gameplay database's current connection (it changes when the database is reverted).
using ConnectionSource = Database::IDatabaseConnection1* (*)();

struct Entry
{
    uint32_t m_uColor;
    uint32_t m_uType;
};

// alpha << 24 | blue << 16 | green << 8 | red, each channel clamped to [0, 1] (NaN as 0)
// before it is scaled by 255 and truncated.
uint32_t PackColor(double red, double green, double blue, double alpha);

// Listens for content changes, then loads.
void Initialize(ConnectionSource source);
// Stops listening and empties the table.
void Shutdown();
// Replaces the table by the connection's Colors rows; empty when the queries do not prepare.
void Load(Database::IDatabaseConnection1* connection);
// The listener of content changes: reloads when bit 1 of the flags byte is set.
void OnContentChanged(const void* payload);

// The colour of an entry with that type hash, or the fallback.
uint32_t FindColor(uint32_t type, uint32_t fallback);
uint32_t GetCount();
} // namespace Colors

namespace PlayerColors
{
// MakeHash("None"), MakeHash("Major").
constexpr uint32_t kUsageNone = 0x205D500Eu;
constexpr uint32_t kUsageMajor = 0x030A2DF2u;

struct Entry
{
    uint32_t m_uUsage = kUsageNone;
    uint32_t m_uPrimary = 0xFFFFFFFFu;
    uint32_t m_uSecondary = 0;
    uint32_t m_uText = 0xFFFFFFFFu;
    // The Type text, kept by the table (null until loaded).
    const char* m_pName = nullptr;
};

void Initialize(Colors::ConnectionSource source);
// Stops listening, empties the table and returns the default entry and key to their start.
void Shutdown();
void Load(Database::IDatabaseConnection1* connection);
void OnContentChanged(const void* payload);

// The entry with that key; the default entry for the default key; null otherwise.
const Entry* FindEntryOrNull(uint32_t type);
const Entry& GetDefaultEntry();
// MakeHash("PLAYERCOLOR_DEFAULT") once loaded, 0 before.
uint32_t GetDefaultKey();
uint32_t GetCount();
// The n-th key in ascending order (0 past the end).
uint32_t GetKeyAt(uint32_t index);

// Gives the slot's player its leader's (or else its Aurevant type's) colour when no other
// player in use has it, else the first free "Major" colour in key order; else leaves it.
void ChoosePlayerColor(GameCoreConfiguration& configuration, int slot);
// ChoosePlayerColor for each slot in use that has no colour yet, in slot order.
void AssignMissingPlayerColors(GameCoreConfiguration& configuration);
} // namespace PlayerColors

namespace Colors
{
// The player-colour entry with that key, or the default entry.
const PlayerColors::Entry& FindPlayerColor(uint32_t type);
} // namespace Colors
