#pragma once
// A running store with three achievements and three statistics (a float, an integer and an
// average rate), for tests of the achievements object and its callers.
#include "Store/Steam.h"
#include "Store/UserStats.h"

namespace StoreStatsFixture
{
inline bool Start()
{
    Store::Test::Reset();
    if (!SteamAPI_Init())
        return false;
    Store::Test::AddAchievement("ACH_FIRST_HARVEST", "First Harvest", "Gather the first harvest.");
    Store::Test::AddAchievement("ACH_RIVER_CROSSING", "River Crossing", "Cross a river with a whole army.");
    Store::Test::AddAchievement("ACH_QUIET_YEAR", "Quiet Year", "Let a year pass in peace.");
    Store::Test::AddStat("STAT_DISTANCE", Store::Test::StatKind::Float);
    Store::Test::AddStat("STAT_HARVESTS", Store::Test::StatKind::Int);
    Store::Test::AddStat("STAT_RATE", Store::Test::StatKind::AverageRate);
    return true;
}

inline void Stop()
{
    SteamAPI_Shutdown();
    Store::Test::Reset();
}
} // namespace StoreStatsFixture
