#pragma once
// The store's user-statistics interface, offline: achievements (API name, achieved flag and
// the display attributes "name" and "desc") and statistics (32-bit integer, float and
// average rate) that tests set up through Store::Test. Reached through SteamUserStats(),
// null while the store is not running. One lock guards it all: game code calls it from any
// thread. Returned texts stay valid until Store::Test::Reset.
#include "Store/Steam.h"

#include <string>

struct UserStatsReceived_t
{
    enum
    {
        k_iCallback = 1101
    };
    uint64_t m_nGameID;
    EResult m_eResult;
    CSteamID m_steamIDUser;
};

class ISteamUserStats
{
public:
    // Answered by UserStatsReceived_t at the next pump.
    bool RequestCurrentStats();
    bool GetAchievement(const char* name, bool* achieved);
    bool SetAchievement(const char* name);
    bool IndicateAchievementProgress(const char* name, uint32_t current, uint32_t maximum);
    uint32_t GetNumAchievements();
    // Null past the end.
    const char* GetAchievementName(uint32_t index);
    // "" for an unknown achievement or key.
    const char* GetAchievementDisplayAttribute(const char* name, const char* key);

    // The getters and setters fail on an unknown name or a statistic of the other kind; an
    // average-rate statistic reads as a float.
    bool GetStat(const char* name, int32_t* value);
    bool GetStat(const char* name, float* value);
    bool SetStat(const char* name, int32_t value);
    bool SetStat(const char* name, float value);
    // The rate over every counted period so far; fails for a period that is not positive.
    bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength);
    bool StoreStats();
    bool ResetAllStats(bool achievementsToo);
};

ISteamUserStats* SteamUserStats();

namespace Store::Test
{
enum class StatKind
{
    Int,
    Float,
    AverageRate,
};

// The calls a test can make the store refuse.
enum class StatsCall
{
    GetAchievement,
    SetAchievement,
    IndicateAchievementProgress,
    GetStat,
    SetStat,
    UpdateAvgRateStat,
    StoreStats,
    ResetAllStats,
};

// Achievements are listed in the order they are added.
void AddAchievement(const char* name, const char* displayName, const char* description);
void AddStat(const char* name, StatKind kind);
void RefuseStatsCall(StatsCall call, bool refuse);
int32_t GetRequestCurrentStatsCount();
int32_t GetStoreStatsCount();
// The last progress shown as "<name> <current>/<maximum>", "" when none.
std::string GetLastAchievementProgress();
} // namespace Store::Test

namespace Store::Detail
{
void ResetUserStats();
} // namespace Store::Detail
