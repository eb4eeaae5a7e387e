#pragma once
// The stats of one group: real and integer stats by name in the SDK's ordered maps (byte
// order; a lookup splays, so every use, reads included, is serialised by the owner), with
// the array form a group carries under "values".
#include <cstdint>

#include "Tamber/API/PlayerStats/PlayerStat.h"
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/String.h"

namespace tamber::playerstats {

class PlayerStatQueue : public IContainable {
public:
    using RealMap = map<string, PlayerStat<double>>;
    using IntegerMap = map<string, PlayerStat<int64_t>>;

    PlayerStatQueue() = default;
    PlayerStatQueue(const PlayerStatQueue& other);
    PlayerStatQueue& operator=(const PlayerStatQueue& other);
    virtual ~PlayerStatQueue() = default;

    // Replaces both maps by the array's stats (the group id stays). False at the first element
    // that is no container (the stats before it stay) or when a stat's settings refuse.
    bool fromContainer(Container& container) override;
    // Every integer stat, then every real stat, each in name order. False when a container
    // could not be had (nothing is written past it).
    bool toContainer(Container& container) override;

    bool hasStat(const string& name);
    // A real sum stat (default 0) marked user-defined; false when a real stat has the name.
    bool addUserDefinedStat(const string& name);
    // Real stats first; an integer stat takes the value truncated toward zero (clamped).
    // False when neither map has the name.
    bool setServerValue(const string& name, double value, int64_t count);
    // Takes in the service's queue of the same group; always true.
    bool mergeFrom(const PlayerStatQueue& other);
    // Real stats are looked at first.
    bool hasDirtyStats();

    PlayerStat<double>* findReal(const string& name);
    PlayerStat<int64_t>* findInteger(const string& name);
    // Inserts a stat made without arguments for a new name.
    PlayerStat<double>& real(const string& name) { return m_realStats[name]; }
    PlayerStat<int64_t>& integer(const string& name) { return m_integerStats[name]; }
    uint64_t size() const { return m_realStats.size() + m_integerStats.size(); }

    RealMap m_realStats;
    IntegerMap m_integerStats;
    string m_groupId;
};

} // namespace tamber::playerstats
