#pragma once
// One statistics group as the service defines it: id, name, version, permissions, flush
// settings and refresh interval, with the group's stats. The same Container form comes from
// the service, goes into the cached group list and goes back to callers.
#include <cstdint>

#include "Tamber/API/PlayerStats/PlayerStatQueue.h"
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/String.h"

namespace tamber::playerstats {

class Settings;

// A group's flush bookkeeping: the threshold and period come from the definition, the
// counters exist only while the program runs.
struct FlushSettings {
    int64_t m_flushOnCount = 512;
    int64_t m_flushPeriodicallyInSeconds = 120;
    uint64_t m_msSinceLastFlush = 0;
    uint64_t m_statsAccumulated = 0;
    bool m_manualFlush = false;
    int64_t m_floodControlStartTime = 0;
    int64_t m_lastChangeTime = 0;
    uint64_t m_lastChangeCount = 0;

    // Whether the group's values are due to be sent at now: a manual request, the count
    // threshold (with flood control when the settings ask for it) or the period. Starts and
    // follows the flood control.
    bool shouldFlush(const Settings& settings, int64_t now);
    // The counters back to a fresh period (the last change count stays).
    void restart();
};

class GroupProperty : public IContainable {
public:
    GroupProperty() = default;
    GroupProperty(const GroupProperty&) = default;
    GroupProperty& operator=(const GroupProperty&) = default;
    virtual ~GroupProperty() = default;

    // Every default first (a read definition without a period gets 0, not 120); always true.
    bool fromContainer(Container& container) override;
    bool toContainer(Container& container) override;

    FlushSettings m_flushSettings;
    bool m_allowServerFlush = true;
    bool m_allowGetValues = true;
    bool m_allowSetValues = true;
    bool m_allowResetValues = true;
    int64_t m_autoRefreshInSeconds = 0;
    int64_t m_supportCustomFields = 0;
};

class Group : public IContainable {
public:
    // Whether the one-second tick asks for the group's values.
    enum TickResult : int32_t {
        TR_RefreshDue = 0,
        TR_RefreshTolerated = 1,
        TR_NoRefresh = 2,
    };

    Group();
    Group(const Group&) = default;
    Group& operator=(const Group&) = default;
    virtual ~Group() = default;

    // Version 0, no id or name, refreshed now, default properties (the stats stay).
    void reset();
    // True only when id, name, props and values were all there and both read.
    bool fromContainer(Container& container) override;
    bool toContainer(Container& container) override;
    // Takes the service's newer definition of the same group: its version, name and
    // properties, its stats merged into ours. Id and last refresh stay.
    bool mergeFrom(const Group& other, int32_t mode);
    bool addUserDefinedStat(const char* name);
    // The refresh verdict at now, with the tolerance of the API's settings.
    TickResult tickResult(int64_t now, int64_t tolerance) const;

    const string& getId() const { return m_id; }
    bool isAllowSet() const { return m_property.m_allowSetValues; }

    string m_id;
    string m_name;
    int64_t m_version = 0;
    int64_t m_lastRefresh = 0;
    GroupProperty m_property;
    PlayerStatQueue m_queue;
};

} // namespace tamber::playerstats
