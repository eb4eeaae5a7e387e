#pragma once
// How experienced the player is, remembered across runs in two "Debug" options of the
// application store: "TutorialState" (how far through the tutorials) and "EndGameState" (the
// hardest difficulty a game was finished at). Each holds the 64-bit FNV-1a hash of a level
// name as unsigned decimal. The ruleset order the telemetry manager sorts by reads them.
#include <cstdint>
#include <map>
#include <string>

namespace AppHost
{
class Config;
}

namespace App::OmbrelLive::Telemetry::Config
{
class Ruleset;
}

namespace App::OmbrelLive::Telemetry::PlayerExperience
{
struct Level
{
    std::string name;
    int32_t level;
};
// Keyed by the name's hash, so searches by level run in key order.
using Table = std::map<uint64_t, Level>;

inline constexpr const char* kTutorialStateKey = "TutorialState";
inline constexpr const char* kEndGameStateKey = "EndGameState";
inline constexpr const char* kInvalidValue = "INVALID_VALUE";

// The two process-wide tables (main thread only).
Table& TutorialLevels();
Table& HardDifficulties();
// Inserts the nine known names; an entry already present keeps its first value.
void FillTables();
// Adds one name; false (and no change) when its hash is already a key.
bool Insert(Table& table, const char* name, int32_t level);

// The 64-bit FNV-1a of the name's bytes (a null name hashes as empty).
uint64_t HashName(const char* name);

// The options store the operations read and write; the client object sets the
// application's at start-up. Without one, options read as 0 and writes do nothing.
void SetOptionsStore(AppHost::Config* store);
AppHost::Config* GetOptionsStore();

// The option's hash; an empty, missing or non-numeric text reads as 0.
uint64_t ReadHashedOption(const char* optionKey);
// Writes the decimal hash of the name into the option; true.
bool SetHashedOption(const char* optionKey, const char* name);
// Sets the option only when its value is not a key of the table; true when it did.
bool SetHashedOptionIfUnknown(const Table& table, const char* optionKey, const char* name);
// The next level after the option's (the first entry in key order one level up), or
// "INVALID_VALUE" when the value is unknown or already the last level.
void AdvanceHashedOption(const Table& table, const char* optionKey);

// The ruleset order: true when a ruleset of type typeA and priority priorityA ranks below
// one of typeB / priorityB (type 0 ordinary, 1 elite player, 2 new player). The options are
// read on every call, so a sort sees the player as they are now.
bool CompareRulesetRanks(int32_t typeA, int32_t priorityA, int32_t typeB, int32_t priorityB);
// The same over two rulesets: the order the telemetry manager is given.
bool CompareRulesets(const Config::Ruleset& a, const Config::Ruleset& b);
} // namespace App::OmbrelLive::Telemetry::PlayerExperience
