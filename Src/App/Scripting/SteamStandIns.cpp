/*
 * Answers achievement and statistic calls from two fixed name tables and per-object arrays, where
 * a name's position in its table is its index in the arrays. One mutex guards the arrays; trace
 * entries are recorded and events queued outside it. Values start at zero and locked, and live
 * only as long as the object.
 */
#include "App/Scripting/SteamStandIns.h"

#include <cstring>

#include "App/GameCoreSupport/GameCore_Hash.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Platform/StandInTrace.h"

namespace App
{
namespace
{
struct AchievementRow
{
    const char* name;
    const char* displayName;
    const char* description;
};

// A row's position is also its index in m_abUnlocked. Raising kAchievementCount needs a new row
// here: a missing one would be zero-filled and hand strcmp a null name.
constexpr AchievementRow kAchievements[SteamStats::kAchievementCount] = {
    {"ACH_FIRST_HARVEST", "First Harvest", "Gather the first harvest."},
    {"ACH_RIVER_CROSSING", "River Crossing", "Cross a river with a whole army."},
    {"ACH_QUIET_YEAR", "Quiet Year", "Let a year pass in peace."},
};

// Statistics: the first is kept as a float, the others as integers; the average rate is a
// float statistic too.
constexpr const char* kStats[SteamStats::kStatCount] = {"STAT_DISTANCE", "STAT_HARVESTS", "STAT_RATE"};

int FindAchievement(const char* name)
{
    // The null test sits in the loop condition, so a null name skips the loop and gives -1 without
    // reaching strcmp. "ACH_QUIET_YEAR" gives 2.
    for (int i = 0; name && i < SteamStats::kAchievementCount; ++i)
        if (std::strcmp(kAchievements[i].name, name) == 0)
            return i;
    return -1;
}

int FindStat(const char* name)
{
    for (int i = 0; name && i < SteamStats::kStatCount; ++i)
        if (std::strcmp(kStats[i], name) == 0)
            return i;
    return -1;
}

void Record(const char* what)
{
    Platform::StandInTrace::Record("SteamStats", what);
}
} // namespace

SteamStats::SteamStats()
{
    Record("Create");
}

SteamStats::~SteamStats() = default;

bool SteamStats::IsAchievementUnlocked(const char* name)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindAchievement(name);
    return i >= 0 && m_abUnlocked[i];
}

bool SteamStats::GetStatFloat(const char* name, float& value)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindStat(name);
    if (i < 0)
        return false;
    // Float and integer values sit in separate arrays under the same index, with no conversion
    // between them: on a new object, AddToStatInt("STAT_HARVESTS", 5) makes GetStatInt give 5
    // while GetStatFloat still gives 0.
    value = m_afStats[i];
    return true;
}

bool SteamStats::GetStatInt(const char* name, int32_t& value)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindStat(name);
    if (i < 0)
        return false;
    value = m_aiStats[i];
    return true;
}

bool SteamStats::UnlockAchievement(const char* name)
{
    {
        // The inner scope releases the mutex before the trace and the event queue are used, so
        // neither runs under it.
        std::lock_guard<std::mutex> guard(m_Lock);
        const int i = FindAchievement(name);
        if (i < 0)
            return false;
        m_abUnlocked[i] = true;
    }
    Record("UnlockAchievement");
    // Without a record the event is skipped, but the unlock stands and the call still succeeds.
    // Unlocking an already unlocked achievement posts again.
    if (auto record = Events::Queue<LocalMachineEvent::AchievementUnlocked>())
        record->m_uValue = GameCore::MakeHash(name);
    return true;
}

bool SteamStats::SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum)
{
    // Needs no lock, since only the constant table is read. Progress is not kept in the object; it
    // leaves through the event alone, and current equal to maximum does not unlock.
    if (FindAchievement(name) < 0)
        return false;
    Record("SetAchievementProgress");
    if (auto record = Events::Queue<LocalMachineEvent::AchievementProgress>())
    {
        record->m_uNameHash = GameCore::MakeHash(name);
        record->m_iProgress = static_cast<int32_t>(current);
        record->m_iMaximum = static_cast<int32_t>(maximum);
    }
    return true;
}

bool SteamStats::UpdateAverageRateStat(const char* name, float count, double seconds)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindStat(name);
    // The negated comparison refuses NaN as well as zero and negative durations, before the
    // division.
    if (i < 0 || !(seconds > 0.0))
        return false;
    // Overwrites the previous value: a count of 30 over 60.0 seconds stores 0.5.
    m_afStats[i] = static_cast<float>(count / seconds);
    return true;
}

bool SteamStats::AddToStatFloat(const char* name, float delta)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindStat(name);
    if (i < 0)
        return false;
    m_afStats[i] += delta;
    return true;
}

bool SteamStats::AddToStatInt(const char* name, int32_t delta)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const int i = FindStat(name);
    if (i < 0)
        return false;
    // The store keeps 32-bit statistics; wrap rather than overflow.
    m_aiStats[i] = static_cast<int32_t>(static_cast<uint32_t>(m_aiStats[i]) + static_cast<uint32_t>(delta));
    return true;
}

bool SteamStats::ResetAll(bool achievementsToo)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (int i = 0; i < kStatCount; ++i)
    {
        m_afStats[i] = 0.0f;
        m_aiStats[i] = 0;
    }
    if (achievementsToo)
        for (bool& unlocked : m_abUnlocked)
            unlocked = false;
    return true;
}

uint32_t SteamStats::GetAchievementHash(const char* name)
{
    // Any non-null name is hashed, listed or not; 0 stands for null.
    return name ? GameCore::MakeHash(name) : 0;
}

const char* SteamStats::GetAchievementName(uint32_t hash)
{
    // Uses the same hash as the posted events, so the m_uValue of an unlock leads back to its
    // name.
    for (const AchievementRow& row : kAchievements)
        if (GameCore::MakeHash(row.name) == hash)
            return row.name;
    return "";
}

const char* SteamStats::GetAchievementDisplayName(const char* name)
{
    const int i = FindAchievement(name);
    return i < 0 ? "" : kAchievements[i].displayName;
}

const char* SteamStats::GetAchievementDescription(const char* name)
{
    const int i = FindAchievement(name);
    return i < 0 ? "" : kAchievements[i].description;
}
} // namespace App
