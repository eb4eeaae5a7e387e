#include "Tamber/API/PlayerStats/StatGroup.h"

#include "Tamber/API/PlayerStats/PlayerStatsSettings.h"

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber::playerstats {

bool FlushSettings::shouldFlush(const Settings& settings, int64_t now)
{
    if (m_manualFlush) {
        Logger::log(1, "PlayerStats::FlushSettings::shouldFlush() - Will flush since manual flush has been requested.");
        return true;
    }
    const uint64_t threshold = static_cast<uint64_t>(m_flushOnCount);
    if (threshold != 0 && m_statsAccumulated >= threshold) {
        if (!settings.statsFlushSettingsUseFloodControl) {
            Logger::log(1,
                        "PlayerStats::FlushSettings::shouldFlush() - Will flush since number of stats accumulated=[%d] "
                        "is greater or equal to threshold=[%d]",
                        static_cast<int32_t>(m_statsAccumulated), static_cast<int32_t>(threshold));
            return true;
        }
        if (m_floodControlStartTime == 0) {
            m_floodControlStartTime = now;
            m_lastChangeTime = now;
            m_lastChangeCount = m_statsAccumulated;
        } else if (now - m_floodControlStartTime >= settings.statsFlushSettingsFloodControlMaxTime) {
            Logger::log(1,
                        "PlayerStats::FlushSettings::shouldFlush() - Will flush since number of stats accumulated=[%d] "
                        "is greater or equal to threshold=[%d] and flood control has reached a maximum %d seconds",
                        static_cast<int32_t>(m_statsAccumulated), static_cast<int32_t>(threshold),
                        static_cast<int32_t>(settings.statsFlushSettingsFloodControlMaxTime));
            return true;
        } else if (m_statsAccumulated == m_lastChangeCount &&
                   now - m_lastChangeTime >= settings.statsFlushSettingsFloodControlMinTime) {
            Logger::log(1,
                        "PlayerStats::FlushSettings::shouldFlush() - Will flush since number of stats accumulated=[%d] "
                        "is greater or equal to threshold=[%d] and flood control has reached %d seconds with no new "
                        "events",
                        static_cast<int32_t>(m_statsAccumulated), static_cast<int32_t>(threshold),
                        static_cast<int32_t>(settings.statsFlushSettingsFloodControlMinTime));
            return true;
        } else if (m_statsAccumulated != m_lastChangeCount) {
            m_lastChangeCount = m_statsAccumulated;
            m_lastChangeTime = now;
        }
    }
    // The period in milliseconds; a period too long to count in them never comes.
    const int64_t period = m_flushPeriodicallyInSeconds;
    if (period > 0 && period <= INT64_MAX / 1000 && m_msSinceLastFlush >= static_cast<uint64_t>(period) * 1000 &&
        m_statsAccumulated != 0) {
        Logger::log(1,
                    "PlayerStats::FlushSettings::shouldFlush() - Will flush since number of ms since last flush=[%d "
                    "ms] is greater than internal time [%d] and there are [%d] stats waiting to be flushed.",
                    static_cast<int32_t>(m_msSinceLastFlush), static_cast<int32_t>(period * 1000),
                    static_cast<int32_t>(m_statsAccumulated));
        return true;
    }
    return false;
}

void FlushSettings::restart()
{
    m_manualFlush = false;
    m_statsAccumulated = 0;
    m_msSinceLastFlush = 0;
    m_floodControlStartTime = 0;
    m_lastChangeTime = 0;
}

bool GroupProperty::fromContainer(Container& container)
{
    *this = GroupProperty();
    // A definition that names no period has none: the 120 s hold only for an unread group.
    m_flushSettings.m_flushPeriodicallyInSeconds = 0;
    container.findBool(staticstring::literal("allowServerFlush"), m_allowServerFlush);
    container.findBool(staticstring::literal("allowGetValues"), m_allowGetValues);
    container.findBool(staticstring::literal("allowSetValues"), m_allowSetValues);
    container.findBool(staticstring::literal("allowResetValues"), m_allowResetValues);
    container.findI64(staticstring::literal("autoRefreshInSeconds"), m_autoRefreshInSeconds);
    container.findI64(staticstring::literal("supportCustomFields"), m_supportCustomFields);
    container.findI64(staticstring::literal("flushOnCount"), m_flushSettings.m_flushOnCount);
    container.findI64(staticstring::literal("flushPeriodicallyInSeconds"),
                      m_flushSettings.m_flushPeriodicallyInSeconds);
    return true;
}

bool GroupProperty::toContainer(Container& container)
{
    container.insertBool(staticstring::literal("allowServerFlush"), m_allowServerFlush);
    container.insertBool(staticstring::literal("allowGetValues"), m_allowGetValues);
    container.insertBool(staticstring::literal("allowSetValues"), m_allowSetValues);
    container.insertBool(staticstring::literal("allowResetValues"), m_allowResetValues);
    container.insertI64(staticstring::literal("autoRefreshInSeconds"), m_autoRefreshInSeconds);
    container.insertI64(staticstring::literal("supportCustomFields"), m_supportCustomFields);
    container.insertI64(staticstring::literal("flushOnCount"), m_flushSettings.m_flushOnCount);
    container.insertI64(staticstring::literal("flushPeriodicallyInSeconds"),
                        m_flushSettings.m_flushPeriodicallyInSeconds);
    return true;
}

Group::Group()
{
    reset();
}

void Group::reset()
{
    m_version = 0;
    m_id.clear();
    m_name.clear();
    m_lastRefresh = Utility::getTime();
    m_property = GroupProperty();
}

bool Group::fromContainer(Container& container)
{
    reset();
    container.findI64(staticstring::literal("version"), m_version);
    const bool hasId = container.findString(staticstring::literal("statGroupId"), m_id) != Container::end();
    const bool hasName = container.findString(staticstring::literal("statGroupName"), m_name) != Container::end();
    Container* props = nullptr;
    bool propsRead = false;
    if (container.findContainer(staticstring::literal("props"), props) != Container::end() && props != nullptr) {
        propsRead = m_property.fromContainer(*props);
        Logger::log(0, "PlayerStats::Group::fromContainer: Group '%s' property 'allowServerFlush' = '%s'",
                    m_name.c_str(), m_property.m_allowServerFlush ? "TRUE" : "FALSE");
    }
    Container* values = nullptr;
    bool valuesRead = false;
    if (container.findContainer(staticstring::literal("values"), values) != Container::end() && values != nullptr)
        valuesRead = m_queue.fromContainer(*values);
    m_queue.m_groupId = m_id;
    return hasId && hasName && propsRead && valuesRead;
}

bool Group::toContainer(Container& container)
{
    container.clear(Container::kOwnedBySdk, false);
    container.insertI64(staticstring::literal("version"), m_version);
    container.insertString(staticstring::literal("statGroupId"), m_id.c_str());
    container.insertString(staticstring::literal("statGroupName"), m_name.c_str());
    Container* props = Container::create();
    Container* values = Container::create();
    if (props == nullptr || values == nullptr) {
        Container::destroy(props);
        Container::destroy(values);
        return false;
    }
    const bool propsWritten = m_property.toContainer(*props);
    const bool valuesWritten = m_queue.toContainer(*values);
    if (container.insert(staticstring::literal("props"), props) == Container::end()) {
        Container::destroy(props);
        Container::destroy(values);
        return false;
    }
    if (container.insert(staticstring::literal("values"), values) == Container::end()) {
        Container::destroy(values);
        return false;
    }
    return propsWritten && valuesWritten;
}

bool Group::mergeFrom(const Group& other, int32_t)
{
    if (!(other.m_id == m_id))
        Asserter::fail("other.getId() == getId()", __LINE__, __FILE__, "%s", "");
    m_version = other.m_version;
    m_name = other.m_name;
    m_property = other.m_property;
    return m_queue.mergeFrom(other.m_queue);
}

bool Group::addUserDefinedStat(const char* name)
{
    return m_queue.addUserDefinedStat(string(name != nullptr ? name : ""));
}

Group::TickResult Group::tickResult(int64_t now, int64_t tolerance) const
{
    const int64_t interval = m_property.m_autoRefreshInSeconds;
    if (interval <= 0)
        return TR_NoRefresh;
    // Received times and intervals are outside data: the sums must not overflow.
    int64_t elapsed = 0;
    if (__builtin_sub_overflow(now, m_lastRefresh, &elapsed))
        return TR_NoRefresh;
    if (elapsed >= interval)
        return TR_RefreshDue;
    int64_t reach = 0;
    if (!__builtin_add_overflow(elapsed, tolerance, &reach) && reach >= interval)
        return TR_RefreshTolerated;
    return TR_NoRefresh;
}

} // namespace tamber::playerstats
