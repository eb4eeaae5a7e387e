/*
 * Ranks telemetry rulesets by how experienced the player is. Level names are hashed into two
 * tables, and an option holds such a hash as decimal text, so finding that number in a table means
 * the player stands at a known level. Every option access goes through one store pointer, and the
 * tables have to be filled before a comparison can find a level. Comparisons read the options
 * afresh, so store and tables must stay unchanged while a sort runs.
 */
#include "App/Online/Telemetry/PlayerExperience.h"

#include "App/Online/Telemetry/Config.h"
#include "AppHost/Config.h"
#include "Platform/Hash/FNV1a64.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace App::OmbrelLive::Telemetry::PlayerExperience
{
namespace
{
// Returned by reference so the setter can assign through it. The store is borrowed: nothing here
// deletes it.
AppHost::Config*& StorePointer()
{
    static AppHost::Config* store = nullptr;
    return store;
}

uint32_t DebugSection()
{
    return AppHost::Config::SectionId("Debug");
}

// Unsigned base-10 as strtoull reads it: leading blanks, an optional '+', then digits;
// too large a number saturates.
uint64_t ParseUnsigned(const char* text)
{
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // from_chars accepts neither blanks nor '+', so both are skipped by hand. A '-' stops it at
    // once and the result is 0.
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value, 10);
    (void)stop;
    // from_chars leaves the value untouched on overflow, so without this branch too large a number
    // would read as 0.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<uint64_t>::max();
    // Text after the digits is ignored: "12ab" gives 12.
    return error == std::errc() ? value : 0;
}
} // namespace

Table& TutorialLevels()
{
    static Table table;
    return table;
}

Table& HardDifficulties()
{
    static Table table;
    return table;
}

bool Insert(Table& table, const char* name, int32_t level)
{
    return table.emplace(HashName(name), Level{name ? name : "", level}).second;
}

void FillTables()
{
    static constexpr const char* kTutorials[] = {
        "COMPLETE_00_TUTORIAL", "COMPLETE_01_TUTORIAL", "COMPLETE_02_TUTORIAL",
        "COMPLETE_03_TUTORIAL", "COMPLETE_04_TUTORIAL", "COMPLETE_05_TUTORIAL",
    };
    static constexpr const char* kDifficulties[] = {"DIFFICULTY_EMPEROR", "DIFFICULTY_IMMORTAL", "DIFFICULTY_DEITY"};
    // The array index becomes the level, so the names must stay in ascending order without gaps
    // for AdvanceHashedOption to step through them.
    for (int32_t i = 0; i < 6; ++i)
        Insert(TutorialLevels(), kTutorials[i], i);
    for (int32_t i = 0; i < 3; ++i)
        Insert(HardDifficulties(), kDifficulties[i], i);
}

uint64_t HashName(const char* name)
{
    return Platform::HashBytesFNV1a64(name ? name : "", name ? std::strlen(name) : 0);
}

void SetOptionsStore(AppHost::Config* store)
{
    StorePointer() = store;
}

AppHost::Config* GetOptionsStore()
{
    return StorePointer();
}

uint64_t ReadHashedOption(const char* optionKey)
{
    const AppHost::Config* store = StorePointer();
    if (!store || !optionKey)
        return 0;
    return ParseUnsigned(store->GetString(DebugSection(), AppHost::Config::KeyId(optionKey)));
}

bool SetHashedOption(const char* optionKey, const char* name)
{
    AppHost::Config* store = StorePointer();
    if (store && optionKey)
    {
        // The largest 64-bit value has 20 digits, so 24 bytes hold it with its NUL.
        char text[24];
        std::snprintf(text, sizeof(text), "%" PRIu64, HashName(name));
        store->SetString(DebugSection(), AppHost::Config::KeyId(optionKey), text);
    }
    return true;
}

bool SetHashedOptionIfUnknown(const Table& table, const char* optionKey, const char* name)
{
    if (table.count(ReadHashedOption(optionKey)) != 0)
        return false;
    return SetHashedOption(optionKey, name);
}

void AdvanceHashedOption(const Table& table, const char* optionKey)
{
    const auto current = table.find(ReadHashedOption(optionKey));
    if (current != table.end())
    {
        // The map is ordered by hash, not by level, so the next level has to be searched for. From
        // DIFFICULTY_IMMORTAL (1) the search finds DIFFICULTY_DEITY (2); from there no entry has
        // level 3 and the invalid name is stored.
        for (const auto& [hash, entry] : table)
        {
            if (entry.level == current->second.level + 1)
            {
                SetHashedOption(optionKey, entry.name.c_str());
                return;
            }
        }
    }
    SetHashedOption(optionKey, kInvalidValue);
}

bool CompareRulesetRanks(int32_t typeA, int32_t priorityA, int32_t typeB, int32_t priorityB)
{
    const bool elite = HardDifficulties().count(ReadHashedOption(kEndGameStateKey)) != 0;
    const bool newPlayer = TutorialLevels().count(ReadHashedOption(kTutorialStateKey)) != 0;
    // Within one type the lower priority ranks below; equal priorities give false both ways, which
    // a sort treats as equivalent.
    if (typeA == typeB)
        return priorityA < priorityB;
    // The player's own type ranks above every other. Both sides are needed: refusing only
    // "a below b" leaves it unordered against the rest, which is no strict weak ordering, and
    // the sort could then leave another ruleset last.
    if (elite && typeA == 1)
        return false;
    if (elite && typeB == 1)
        return true;
    if (!elite && newPlayer && typeA == 2)
        return false;
    if (!elite && newPlayer && typeB == 2)
        return true;
    // The remaining types rank by descending number. From lowest to highest that gives 2, 1, 0 for
    // a player in neither table, 2, 0, 1 for an elite one and 1, 0, 2 for a new one; elite wins
    // when both apply.
    return typeA > typeB;
}

bool CompareRulesets(const Config::Ruleset& a, const Config::Ruleset& b)
{
    return CompareRulesetRanks(a.GetType(), a.GetPriority(), b.GetType(), b.GetPriority());
}
} // namespace App::OmbrelLive::Telemetry::PlayerExperience
