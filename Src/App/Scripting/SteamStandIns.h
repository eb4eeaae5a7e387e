#pragma once
// Stand-in for the store statistics object, replaced by the store library. Each call is
// appended to the stand-in trace.
#include <cstdint>
#include <mutex>

namespace App
{
// Stand-in for the store statistics object (requests the current statistics when built),
// replaced by the store library's user statistics. It answers from a fixed table of three
// achievements and three statistics; unknown names fail as the store would. A successful
// unlock posts LocalMachineEvent::AchievementUnlocked, a successful progress
// LocalMachineEvent::AchievementProgress. Safe to call from any thread.
class SteamStats
{
public:
    SteamStats();
    ~SteamStats();

    bool IsAchievementUnlocked(const char* name);
    bool GetStatFloat(const char* name, float& value);
    bool GetStatInt(const char* name, int32_t& value);
    bool UnlockAchievement(const char* name);
    bool SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum);
    bool UpdateAverageRateStat(const char* name, float count, double seconds);
    bool AddToStatFloat(const char* name, float delta);
    bool AddToStatInt(const char* name, int32_t delta);
    bool ResetAll(bool achievementsToo);
    uint32_t GetAchievementHash(const char* name);
    // The first achievement, in table order, whose name hashes to hash; "" when none.
    const char* GetAchievementName(uint32_t hash);
    // The display attributes "name" and "desc"; "" for an unknown achievement.
    const char* GetAchievementDisplayName(const char* name);
    const char* GetAchievementDescription(const char* name);

    static constexpr int kAchievementCount = 3;
    static constexpr int kStatCount = 3;

private:
    std::mutex m_Lock;
    bool m_abUnlocked[kAchievementCount] = {};
    float m_afStats[kStatCount] = {};
    int32_t m_aiStats[kStatCount] = {};
};
} // namespace App
