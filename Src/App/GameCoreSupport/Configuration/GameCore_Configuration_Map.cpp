/*
 * Finds or creates the map section of a configuration tree and reads and writes its settings. The
 * binding helpers also serve the rest of the configuration: one yields the container under a key,
 * the other points a copied tree at a single manager. MapConfiguration works through the cached
 * m_pMap, so Bind has to run again whenever the root's content is replaced.
 */
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"

#include "App/GameCoreSupport/Configuration/ConfigurationChangeListener.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "Events/Events_Base.h"

namespace ConfigurationBinding
{
// Gives the map under key, creating an empty one when the key is absent or holds something else.
// The result is null for a null parent or when the new map could not be stored.
Data::TypedVariantMap* BindContainer(Data::TypedVariantMap* parent, uint32_t key, Data::TypedVariantManager* manager)
{
    if (!parent)
        return nullptr;
    if (const Data::TypedVariant* cell = parent->Find(key))
    {
        // A cell of map type with a null pointer is not accepted either; it falls through and is
        // replaced.
        if (cell->m_eType == Data::dvt_TypedVariantMap)
            if (Data::TypedVariantMap* map = cell->AsTypedVariantMap())
                return map;
        ConfigurationChangeListener::WriteLogLine("Config key 0x%08x held %s, not a map: replaced by an empty map",
                                                  unsigned(key), Data::Variant::GetTypeName(cell->m_eType));
    }
    Data::TypedVariant* stored = parent->SetMap(key, new Data::TypedVariantMap(manager));
    return stored ? stored->AsTypedVariantMap() : nullptr;
}

namespace
{
void AdoptIn(Data::TypedVariant& value, Data::TypedVariantManager* manager, uint32_t depth);

void AdoptMap(Data::TypedVariantMap& map, Data::TypedVariantManager* manager, uint32_t depth)
{
    map.SetManager(manager);
    for (auto& entry : map.GetEntries())
        AdoptIn(const_cast<Data::TypedVariant&>(entry.second), manager, depth + 1);
}

void AdoptIn(Data::TypedVariant& value, Data::TypedVariantManager* manager, uint32_t depth)
{
    // Bounds the recursion between AdoptIn and AdoptMap. The root counts as 0, a map in it as 1, a
    // list in that map as 2 and a record in that list as 3; values beyond the limit keep the
    // manager they have.
    if (depth > Data::kMaxVariantNesting)
        return;
    if (value.m_eType == Data::dvt_TypedVariantMap)
    {
        if (Data::TypedVariantMap* map = value.AsTypedVariantMap())
            AdoptMap(*map, manager, depth);
    }
    else if (value.m_eType == Data::dvt_TypedVariantVector)
    {
        if (Data::TypedVariantVector* vector = value.AsTypedVariantVector())
        {
            vector->SetManager(manager);
            for (uint32_t i = 0; i < vector->GetCount(); ++i)
                if (Data::TypedVariant* element = vector->GetAt(i))
                    AdoptIn(*element, manager, depth + 1);
        }
    }
}
} // namespace

void AdoptManager(Data::TypedVariantMap& map, Data::TypedVariantManager* manager)
{
    AdoptMap(map, manager, 0);
}
} // namespace ConfigurationBinding

void MapConfiguration::RegisterKeyNames(Data::TypedVariantManager& registry)
{
    ConfigurationKeys::RegisterTable(registry, ConfigurationKeys::KeyTable::C);
}

void MapConfiguration::Bind(Data::TypedVariantMap* root)
{
    m_pRoot = root;
    // A null root gives a null m_pMap, so the return below comes before root is dereferenced for
    // its listener.
    m_pMap = ConfigurationBinding::BindContainer(root, ConfigKey::MAP_ROOT, root ? root->GetManager() : nullptr);
    if (!m_pMap)
        return;
    // Written at every bind, also over an existing value, unlike the type of the game section.
    m_pMap->SetUInt(ConfigKey::CONFIGURATION_TYPE, ConfigKey::CONFIGURATION_MAP);
    m_pMap->SetListener(root->GetListener());
}

using namespace ConfigurationKeys;

// Like the getters below, this works while unbound: Cell turns a null m_pMap into the empty cell,
// which reads as null here and as 0 for numbers.
const char* MapConfiguration::GetMapName() const
{
    return ReadText(Cell(m_pMap, ConfigKey::MAP_NAME), nullptr);
}
uint32_t MapConfiguration::GetRandomSeed() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::RANDOM_SEED));
}
uint32_t MapConfiguration::GetMapSize() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::MAP_SIZE));
}
uint32_t MapConfiguration::GetMinMajorPlayers() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::MAP_MIN_MAJOR_PLAYERS));
}
uint32_t MapConfiguration::GetMaxMajorPlayers() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::MAP_MAX_MAJOR_PLAYERS));
}
uint32_t MapConfiguration::GetMinMinorPlayers() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::MAP_MIN_MINOR_PLAYERS));
}
uint32_t MapConfiguration::GetMaxMinorPlayers() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::MAP_MAX_MINOR_PLAYERS));
}

bool MapConfiguration::GetScript(char* buffer, size_t size) const
{
    return ReadWideOrNarrow(Cell(m_pMap, ConfigKey::MAP_SCRIPT), buffer, size);
}

// Stored as a signed Int, unlike the player counts. The getter takes the low 32 bits, so
// 0xFFFFFFFF is stored as -1 and still reads back as 0xFFFFFFFF.
void MapConfiguration::SetMapSize(uint32_t size)
{
    if (m_pMap)
        m_pMap->SetInt(ConfigKey::MAP_SIZE, int32_t(size));
}

void MapConfiguration::SetScript(const char16_t* script)
{
    if (m_pMap)
        m_pMap->SetString16(ConfigKey::MAP_SCRIPT, script);
}

// An unchanged count causes neither a write nor an event. With 2 stored, setting 2 does nothing,
// while setting 4 stores 4 and then queues an event carrying 4. An absent count reads as 0, so
// setting 0 leaves the key absent.
void MapConfiguration::SetMinMajorPlayers(uint32_t count)
{
    if (!m_pMap || count == GetMinMajorPlayers())
        return;
    m_pMap->SetUInt(ConfigKey::MAP_MIN_MAJOR_PLAYERS, count);
    if (auto event = Events::Queue<SerialEvent::MapMinMajorPlayersChanged>())
        event->m_iResult = int32_t(count);
}

void MapConfiguration::SetMaxMajorPlayers(uint32_t count)
{
    if (!m_pMap || count == GetMaxMajorPlayers())
        return;
    m_pMap->SetUInt(ConfigKey::MAP_MAX_MAJOR_PLAYERS, count);
    if (auto event = Events::Queue<SerialEvent::MapMaxMajorPlayersChanged>())
        event->m_iResult = int32_t(count);
}

// Writes without comparing and queues no event, unlike the major player counts.
void MapConfiguration::SetMinMinorPlayers(uint32_t count)
{
    if (m_pMap)
        m_pMap->SetUInt(ConfigKey::MAP_MIN_MINOR_PLAYERS, count);
}

void MapConfiguration::SetMaxMinorPlayers(uint32_t count)
{
    if (m_pMap)
        m_pMap->SetUInt(ConfigKey::MAP_MAX_MINOR_PLAYERS, count);
}
