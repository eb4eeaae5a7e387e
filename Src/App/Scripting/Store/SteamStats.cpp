/*
 * Forwards achievement and statistic calls to the store's interface, which is fetched anew in
 * every method and may be null. Each method checks the interface and the name first, then chains
 * the store calls so that the first failure ends the operation. Unlocks and shown progress also
 * queue an event that carries the hash of the name, which GetAchievementName can turn back into
 * text. The only state held here is the lock for the two adding methods.
 */
#include "App/Scripting/Store/SteamStats.h"

#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"
#include "Store/UserStats.h"

namespace App
{
SteamStats::SteamStats()
{
    if (ISteamUserStats* stats = SteamUserStats())
        stats->RequestCurrentStats();
}

SteamStats::~SteamStats() = default;

bool SteamStats::IsAchievementUnlocked(const char* name)
{
    ISteamUserStats* stats = SteamUserStats();
    bool achieved = false;
    // The call's own result only says that the achievement could be read; whether it is unlocked
    // arrives in the out parameter, so both must be true.
    return stats && name && stats->GetAchievement(name, &achieved) && achieved;
}

bool SteamStats::GetStatFloat(const char* name, float& value)
{
    ISteamUserStats* stats = SteamUserStats();
    // The type of value selects the store's float or integer overload.
    return stats && name && stats->GetStat(name, &value);
}

bool SteamStats::GetStatInt(const char* name, int32_t& value)
{
    ISteamUserStats* stats = SteamUserStats();
    return stats && name && stats->GetStat(name, &value);
}

bool SteamStats::UnlockAchievement(const char* name)
{
    ISteamUserStats* stats = SteamUserStats();
    // The event is queued only after both setting and storing succeed, so a failed store announces
    // nothing.
    if (!stats || !name || !stats->SetAchievement(name) || !stats->StoreStats())
        return false;
    // Without a record the event is dropped, but the unlock still counts as successful.
    if (auto record = Events::Queue<LocalMachineEvent::AchievementUnlocked>())
        record->m_uValue = GameCore::MakeHash(name);
    return true;
}

bool SteamStats::SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum)
{
    ISteamUserStats* stats = SteamUserStats();
    if (!stats || !name || !stats->IndicateAchievementProgress(name, current, maximum))
        return false;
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
    ISteamUserStats* stats = SteamUserStats();
    return stats && name && stats->UpdateAvgRateStat(name, count, seconds) && stats->StoreStats();
}

bool SteamStats::AddToStatFloat(const char* name, float delta)
{
    ISteamUserStats* stats = SteamUserStats();
    if (!stats || !name)
        return false;
    // Held from the read to the store, so another add cannot read the old value in between. With 5
    // stored, adding 1 and 2 from two threads gives 8.
    std::lock_guard<std::mutex> guard(m_AddLock);
    float value = 0.0f;
    return stats->GetStat(name, &value) && stats->SetStat(name, value + delta) && stats->StoreStats();
}

// Adding 1 to 2147483647 stores -2147483648, because the sum is formed in unsigned arithmetic.
bool SteamStats::AddToStatInt(const char* name, int32_t delta)
{
    ISteamUserStats* stats = SteamUserStats();
    if (!stats || !name)
        return false;
    std::lock_guard<std::mutex> guard(m_AddLock);
    int32_t value = 0;
    if (!stats->GetStat(name, &value))
        return false;
    // The store keeps 32-bit statistics; wrap rather than overflow.
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
    return stats->SetStat(name, sum) && stats->StoreStats();
}

bool SteamStats::ResetAll(bool achievementsToo)
{
    ISteamUserStats* stats = SteamUserStats();
    return stats && stats->ResetAllStats(achievementsToo);
}

uint32_t SteamStats::GetAchievementHash(const char* name)
{
    return name ? GameCore::MakeHash(name) : 0;
}

// A hash cannot be reversed, so each call walks the store's list and hashes every name until one
// matches.
const char* SteamStats::GetAchievementName(uint32_t hash)
{
    ISteamUserStats* stats = SteamUserStats();
    if (!stats)
        return "";
    const uint32_t count = stats->GetNumAchievements();
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = stats->GetAchievementName(i);
        if (name && GameCore::MakeHash(name) == hash)
            return name;
    }
    return "";
}

const char* SteamStats::GetAchievementDisplayName(const char* name)
{
    ISteamUserStats* stats = SteamUserStats();
    return stats && name ? stats->GetAchievementDisplayAttribute(name, "name") : "";
}

const char* SteamStats::GetAchievementDescription(const char* name)
{
    ISteamUserStats* stats = SteamUserStats();
    return stats && name ? stats->GetAchievementDisplayAttribute(name, "desc") : "";
}
} // namespace App
