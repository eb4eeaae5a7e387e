#pragma once
// The application's achievements and statistics, kept by the store's user-statistics
// interface (names are the store's API names). Without the store every operation answers false
// or "". A successful unlock is announced as LocalMachineEvent::AchievementUnlocked, a shown
// progress as LocalMachineEvent::AchievementProgress. Called from the UI thread and from game
// code threads.
#include <cstdint>
#include <mutex>

namespace App
{
class SteamStats
{
public:
    // Asks the store for the current statistics.
    SteamStats();
    ~SteamStats();
    SteamStats(const SteamStats&) = delete;
    SteamStats& operator=(const SteamStats&) = delete;

    bool IsAchievementUnlocked(const char* name);
    bool GetStatFloat(const char* name, float& value);
    bool GetStatInt(const char* name, int32_t& value);
    // Sets and stores the achievement.
    bool UnlockAchievement(const char* name);
    bool SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum);
    // The result of storing; false when the update fails.
    bool UpdateAverageRateStat(const char* name, float count, double seconds);
    // Read, add, write and store; false when a step fails.
    bool AddToStatFloat(const char* name, float delta);
    bool AddToStatInt(const char* name, int32_t delta);
    bool ResetAll(bool achievementsToo);
    uint32_t GetAchievementHash(const char* name);
    // The first achievement, in the store's order, whose name hashes to hash; "" when none.
    const char* GetAchievementName(uint32_t hash);
    // The display attributes "name" and "desc"; "" for an unknown achievement.
    const char* GetAchievementDisplayName(const char* name);
    const char* GetAchievementDescription(const char* name);

private:
    // Two threads adding to one statistic must not lose either addition.
    std::mutex m_AddLock;
};
} // namespace App
