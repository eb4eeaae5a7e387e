/*
 * Turns configuration changes into log lines and queued events. OnValuesChanged works out which
 * configuration the container describes, writes the line at once and appends to m_Pending. Flush
 * passes that queue on to the event system in order, unless a batch is open, so a batch delays the
 * events but not the log.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationChangeListener.h"

#include <cstdarg>
#include <cstdio>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "Events/Events_Base.h"

void ConfigurationChangeListener::WriteLogLine(const char* format, ...)
{
    // Opened by name on each line: the set finds its entry and an open file stays open, and a
    // set replaced since (tests) is never reached through a stale pointer.
    LogFileSet* set = LogFileSet::Get();
    LogFile* file = set ? set->OpenFile(u"GameCoreAppConfig.log", 0, nullptr) : nullptr;
    if (!file)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The finished text goes through %s so that a percent sign in it is not taken as a format.
    // vsnprintf has already cut it to 511 characters at most.
    file->Printf("%s", line);
}

void ConfigurationChangeListener::OnValuesChanged(uint32_t keyCount, const uint32_t* keys,
                                                  const Data::TypedVariant* value, Data::VariantContainer* container)
{
    if (!m_bEnabled || !keys)
        return;
    const bool removed = value == nullptr;
    uint32_t type = 0;
    int32_t player = 0;
    // A null container counts as a plain variant map, so read, which casts the container by its
    // kind, is not called for it, and type and player stay 0.
    const Data::VariantContainerKind kind = container ? container->GetKind() : Data::vck_VariantMap;
    auto read = [&](uint32_t key) {
        if (kind == Data::vck_TypedVariantMap)
            return ConfigurationKeys::ReadNumber(static_cast<const Data::TypedVariantMap*>(container)->FindOrNone(key));
        return ConfigurationKeys::ReadNumber(
            static_cast<const Data::TypedVariantVectorMap*>(container)->FindOrNone(key));
    };
    if (kind == Data::vck_TypedVariantMap || kind == Data::vck_TypedVariantVectorMap)
    {
        type = read(ConfigKey::CONFIGURATION_TYPE);
        if (type == ConfigKey::CONFIGURATION_PLAYER)
            player = int32_t(read(ConfigKey::PLAYER_ID));
    }
    const Data::TypedVariantManager* names = container ? container->GetManager() : nullptr;
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        if (names)
        {
            const char* typeName = names->GetKeyName(type);
            const char* keyName = names->GetKeyName(keys[i]);
            WriteLogLine("Config %s, Key %s (0x%08x), subtype %d %s", typeName ? typeName : "Unknown",
                         keyName ? keyName : "Unknown", unsigned(keys[i]), int(player),
                         removed ? "removed" : "changed");
        }
        m_Pending.push_back(Change{keys[i], type, player, removed});
    }
    Flush();
}

bool ConfigurationChangeListener::OnQuery(uint32_t what, const void*)
{
    return SetEnabled(what != 0);
}

void ConfigurationChangeListener::EndBatch()
{
    // Only the outermost end flushes: after two begins, the first end takes the depth from 2 to 1
    // and the events stay. An end without a begin is ignored.
    if (m_iBatchDepth > 0 && --m_iBatchDepth == 0)
        Flush();
}

// Turning tracking off refuses new changes only; those already pending still go out at the next
// flush. The returned flag lets a caller put the old state back.
bool ConfigurationChangeListener::SetEnabled(bool enabled)
{
    const bool previous = m_bEnabled;
    m_bEnabled = enabled;
    return previous;
}

void ConfigurationChangeListener::Flush()
{
    if (m_iBatchDepth != 0)
        return;
    while (!m_Pending.empty())
    {
        const Change change = m_Pending.front();
        m_Pending.pop_front();
        // A full queue drops this one; the line is already written.
        if (auto event = Events::Queue<SerialEvent::GameConfigurationParameterChanged>())
        {
            event->m_uNameHash = change.m_uKey;
            event->m_uKind = change.m_uConfigurationType;
            event->m_iPlayer = change.m_iPlayer;
            event->m_bFlag = change.m_bRemoved ? 1 : 0;
        }
    }
}
