/*
 * Holds achievements and statistics in memory and answers the ISteamUserStats calls from them. The
 * Store::Test functions fill both lists, choose which calls are refused and read back what was
 * counted. The methods reach the one shared state through UserStats(), take its lock, look an
 * entry up by name and then read or change it. A call that fails returns before it writes to the
 * state or to the caller's output. RequestCurrentStats leaves the lists alone: it counts the
 * request and queues an answer for the next pump.
 */
#include "Store/UserStats.h"
#include "Store/Ugc.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace
{
struct Achievement
{
    std::string name;
    std::string displayName;
    std::string description;
    bool achieved = false;
};

// Which value counts depends on kind: intValue for Int, floatValue for Float. For AverageRate,
// floatValue is the quotient of the two totals, worked out again at each update.
struct Stat
{
    std::string name;
    Store::Test::StatKind kind = Store::Test::StatKind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double countedTotal = 0.0; // average rate: everything counted and the time it took
    double secondsTotal = 0.0;
};

// Sizes the refusal table from the last enumerator: ResetAllStats is 7, so there are 8 slots. A
// call added to StatsCall after it would index past the table unless this line names the new last
// one.
constexpr int kCallCount = int(Store::Test::StatsCall::ResetAllStats) + 1;

struct UserStatsState
{
    // Not recursive: a method that holds it must not call another one that takes it. The helpers
    // below that receive the state expect the caller to hold it already.
    std::mutex lock;
    // Deques: the texts handed out stay where they are while entries are added.
    std::deque<Achievement> achievements;
    std::deque<Stat> stats;
    bool refused[kCallCount] = {};
    int32_t requests = 0;
    int32_t stores = 0;
    std::string lastProgress;
};

// Built on first use, so test code that runs during static initialisation still finds a
// constructed state.
UserStatsState& UserStats()
{
    static UserStatsState state;
    return state;
}

ISteamUserStats g_userStats;

bool Refused(const UserStatsState& state, Store::Test::StatsCall call)
{
    return state.refused[int(call)];
}

// Compares in the order of adding and returns the first match. When a name is added twice, the
// second entry still counts and is listed by index, but lookups by name do not reach it. A null
// name finds nothing, which the callers turn into a failure.
Achievement* FindAchievement(UserStatsState& state, const char* name)
{
    if (!name)
        return nullptr;
    for (Achievement& achievement : state.achievements)
        if (achievement.name == name)
            return &achievement;
    return nullptr;
}

Stat* FindStat(UserStatsState& state, const char* name)
{
    if (!name)
        return nullptr;
    for (Stat& stat : state.stats)
        if (stat.name == name)
            return &stat;
    return nullptr;
}
} // namespace

bool ISteamUserStats::RequestCurrentStats()
{
    {
        // The inner block releases the lock before SteamUtils, SteamUser and QueueCallback are
        // called, so this lock is not held while another part of the store takes its own.
        UserStatsState& state = UserStats();
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.requests;
    }
    UserStatsReceived_t answer{};
    // Without a utilities or user interface the answer is still queued, with game id 0 or a
    // default CSteamID.
    answer.m_nGameID = SteamUtils() ? SteamUtils()->GetAppID() : 0;
    answer.m_eResult = k_EResultOK;
    answer.m_steamIDUser = SteamUser() ? SteamUser()->GetSteamID() : CSteamID();
    Store::Test::QueueCallback(UserStatsReceived_t::k_iCallback, &answer, sizeof answer);
    return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    const Achievement* achievement = FindAchievement(state, name);
    if (!achievement || !achieved || Refused(state, Store::Test::StatsCall::GetAchievement))
        return false;
    *achieved = achievement->achieved;
    return true;
}

bool ISteamUserStats::SetAchievement(const char* name)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Achievement* achievement = FindAchievement(state, name);
    if (!achievement || Refused(state, Store::Test::StatsCall::SetAchievement))
        return false;
    achievement->achieved = true;
    return true;
}

bool ISteamUserStats::IndicateAchievementProgress(const char* name, uint32_t current, uint32_t maximum)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    const Achievement* achievement = FindAchievement(state, name);
    // Progress of an achievement already earned is not shown.
    if (!achievement || achievement->achieved || Refused(state, Store::Test::StatsCall::IndicateAchievementProgress))
        return false;
    // Records the text and nothing else: a progress of 10/10 does not earn the achievement, that
    // takes SetAchievement. Each call replaces the text before it.
    state.lastProgress = achievement->name + " " + std::to_string(current) + "/" + std::to_string(maximum);
    return true;
}

uint32_t ISteamUserStats::GetNumAchievements()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    return uint32_t(state.achievements.size());
}

const char* ISteamUserStats::GetAchievementName(uint32_t index)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    // The pointer is used after the lock is released. That works because a name is not changed
    // once its entry is in the deque.
    return index < state.achievements.size() ? state.achievements[index].name.c_str() : nullptr;
}

const char* ISteamUserStats::GetAchievementDisplayAttribute(const char* name, const char* key)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    const Achievement* achievement = FindAchievement(state, name);
    if (!achievement || !key)
        return "";
    if (std::strcmp(key, "name") == 0)
        return achievement->displayName.c_str();
    if (std::strcmp(key, "desc") == 0)
        return achievement->description.c_str();
    return "";
}

bool ISteamUserStats::GetStat(const char* name, int32_t* value)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    const Stat* stat = FindStat(state, name);
    if (!stat || !value || stat->kind != Store::Test::StatKind::Int || Refused(state, Store::Test::StatsCall::GetStat))
        return false;
    *value = stat->intValue;
    return true;
}

bool ISteamUserStats::GetStat(const char* name, float* value)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    const Stat* stat = FindStat(state, name);
    // Rejects just the integer kind, so a Float and an AverageRate statistic are both read from
    // floatValue.
    if (!stat || !value || stat->kind == Store::Test::StatKind::Int || Refused(state, Store::Test::StatsCall::GetStat))
        return false;
    *value = stat->floatValue;
    return true;
}

bool ISteamUserStats::SetStat(const char* name, int32_t value)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Stat* stat = FindStat(state, name);
    if (!stat || stat->kind != Store::Test::StatKind::Int || Refused(state, Store::Test::StatsCall::SetStat))
        return false;
    stat->intValue = value;
    return true;
}

bool ISteamUserStats::SetStat(const char* name, float value)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Stat* stat = FindStat(state, name);
    // An average rate only changes through UpdateAvgRateStat.
    if (!stat || stat->kind != Store::Test::StatKind::Float || Refused(state, Store::Test::StatsCall::SetStat))
        return false;
    stat->floatValue = value;
    return true;
}

bool ISteamUserStats::UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Stat* stat = FindStat(state, name);
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones. Once NaN got into the total, every later rate would be NaN too.
    if (!stat || stat->kind != Store::Test::StatKind::AverageRate || !(sessionLength > 0.0) ||
        Refused(state, Store::Test::StatsCall::UpdateAvgRateStat))
        return false;
    // The rate is weighted by time, not a mean of rates: 10 in 2 seconds and then 20 in 3 seconds
    // gives 30 / 5 = 6. The totals stay in double, so the rounding of floatValue does not build up
    // from one update to the next.
    stat->countedTotal += countThisSession;
    stat->secondsTotal += sessionLength;
    stat->floatValue = float(stat->countedTotal / stat->secondsTotal);
    return true;
}

bool ISteamUserStats::StoreStats()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    if (Refused(state, Store::Test::StatsCall::StoreStats))
        return false;
    // Storing is just counted, as the values already live in memory. A refused call returns above
    // and is not counted.
    ++state.stores;
    return true;
}

bool ISteamUserStats::ResetAllStats(bool achievementsToo)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    if (Refused(state, Store::Test::StatsCall::ResetAllStats))
        return false;
    // The two totals are cleared with the visible value; otherwise the next UpdateAvgRateStat
    // would bring the old periods back into the rate. The entries themselves, the call counters
    // and the last progress text stay.
    for (Stat& stat : state.stats)
    {
        stat.intValue = 0;
        stat.floatValue = 0.0f;
        stat.countedTotal = 0.0;
        stat.secondsTotal = 0.0;
    }
    if (achievementsToo)
        for (Achievement& achievement : state.achievements)
            achievement.achieved = false;
    return true;
}

ISteamUserStats* SteamUserStats()
{
    // The running check is made here and not in the methods, so a pointer kept from earlier still
    // reaches the same object and state.
    return Store::Detail::IsStoreInitialized() ? &g_userStats : nullptr;
}

namespace Store::Test
{
void AddAchievement(const char* name, const char* displayName, const char* description)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Achievement achievement;
    // A null text is stored as "", since building a std::string from a null pointer is undefined.
    achievement.name = name ? name : "";
    achievement.displayName = displayName ? displayName : "";
    achievement.description = description ? description : "";
    state.achievements.push_back(std::move(achievement));
}

void AddStat(const char* name, StatKind kind)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    Stat stat;
    stat.name = name ? name : "";
    stat.kind = kind;
    state.stats.push_back(std::move(stat));
}

void RefuseStatsCall(StatsCall call, bool refuse)
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    // The refusal lasts until it is lifted with false or ResetUserStats clears it; it is not used
    // up by one call.
    state.refused[int(call)] = refuse;
}

int32_t GetRequestCurrentStatsCount()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.requests;
}

int32_t GetStoreStatsCount()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.stores;
}

std::string GetLastAchievementProgress()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.lastProgress;
}
} // namespace Store::Test

void Store::Detail::ResetUserStats()
{
    UserStatsState& state = UserStats();
    std::lock_guard<std::mutex> guard(state.lock);
    // Destroys the strings behind the pointers handed out by GetAchievementName and
    // GetAchievementDisplayAttribute, so callers must drop those before a reset.
    state.achievements.clear();
    state.stats.clear();
    for (bool& refused : state.refused)
        refused = false;
    state.requests = 0;
    state.stores = 0;
    state.lastProgress.clear();
}
