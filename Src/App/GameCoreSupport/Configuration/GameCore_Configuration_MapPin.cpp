/*
 * Reads and writes one map pin, stored as a nested map inside its player's own map, and decides
 * which slots may see it. Bind comes first: it finds or creates both nested levels and keeps raw
 * pointers that the getters, setters and AssignFrom work through. The pin owns none of these maps,
 * so its pointers last only while the player's map keeps them, and PlayerConfiguration rebuilds
 * its pins after it copies, clears or removes pin data. Visibility combines the stored number with
 * the owner's slot and, for team pins, with the teams of two players.
 */
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_MapPin.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "DataVariant/Data_TypedVariantMap.h"

using namespace ConfigurationKeys;

namespace
{
// The special player id of the observer who sees everything.
constexpr int32_t kObserverPlayer = 1000;
} // namespace

void MapPinConfiguration::RegisterKeyNames(Data::TypedVariantManager& registry)
{
    RegisterTable(registry, KeyTable::E);
}

void MapPinConfiguration::Bind(int32_t id, PlayerConfiguration* owner)
{
    m_iId = id;
    m_pOwner = owner;
    m_pOwnerMap = owner ? owner->GetMap() : nullptr;
    m_pMap = nullptr;
    if (!m_pOwnerMap)
        return;
    Data::TypedVariant* pinsCell = m_pOwnerMap->Find(ConfigKey::MAP_PINS);
    Data::TypedVariantMap* pins = nullptr;
    // A missing MAP_PINS map is created, but a value of another type is left untouched and the pin
    // then stays unbound.
    if (!pinsCell)
    {
        Data::TypedVariant* stored =
            m_pOwnerMap->SetMap(ConfigKey::MAP_PINS, new Data::TypedVariantMap(m_pOwnerMap->GetManager()));
        pins = stored ? stored->AsTypedVariantMap() : nullptr;
    }
    else if (pinsCell->m_eType == Data::dvt_TypedVariantMap)
        pins = pinsCell->AsTypedVariantMap();
    if (!pins)
        return;
    const Data::TypedVariant* cell = pins->Find(uint32_t(id));
    // Binding an unused id creates its empty map; AddMapPin relies on this to make a new pin.
    if (!cell)
    {
        Data::TypedVariant* stored = pins->SetMap(uint32_t(id), new Data::TypedVariantMap(m_pOwnerMap->GetManager()));
        m_pMap = stored ? stored->AsTypedVariantMap() : nullptr;
    }
    else if (cell->m_eType == Data::dvt_TypedVariantMap)
        m_pMap = cell->AsTypedVariantMap();
    // A pin map that came in with a copied tree may still carry another manager, so it is given
    // the owner's.
    if (m_pMap)
        m_pMap->SetManager(m_pOwnerMap->GetManager());
}

void MapPinConfiguration::AssignFrom(const MapPinConfiguration& other)
{
    if (!m_pMap || other.m_pMap == m_pMap)
        return;
    // Read before the copy, because CopyFrom can bring in the other tree's manager. The pin's id
    // and owner do not change; an unbound source empties this pin.
    Data::TypedVariantManager* manager = m_pMap->GetManager();
    if (other.m_pMap)
        m_pMap->CopyFrom(*other.m_pMap);
    else
        m_pMap->Clear();
    ConfigurationBinding::AdoptManager(*m_pMap, manager);
}

int32_t MapPinConfiguration::GetPlayerID() const
{
    return m_pOwner ? m_pOwner->GetID() : -1;
}

uint32_t MapPinConfiguration::GetHexX() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::HEX_X));
}
void MapPinConfiguration::SetHexX(uint32_t x)
{
    if (m_pMap)
        m_pMap->SetUInt(ConfigKey::HEX_X, x);
}
uint32_t MapPinConfiguration::GetHexY() const
{
    return ReadNumber(Cell(m_pMap, ConfigKey::HEX_Y));
}
void MapPinConfiguration::SetHexY(uint32_t y)
{
    if (m_pMap)
        m_pMap->SetUInt(ConfigKey::HEX_Y, y);
}
const char* MapPinConfiguration::GetIconName() const
{
    return ReadText(Cell(m_pMap, ConfigKey::PIN_ICON), nullptr);
}
void MapPinConfiguration::SetIconName(const char* name)
{
    if (m_pMap)
        m_pMap->SetString(ConfigKey::PIN_ICON, name);
}
const char* MapPinConfiguration::GetName() const
{
    return ReadText(Cell(m_pMap, ConfigKey::PIN_NAME), nullptr);
}
void MapPinConfiguration::SetName(const char* name)
{
    if (m_pMap)
        m_pMap->SetString(ConfigKey::PIN_NAME, name);
}
int32_t MapPinConfiguration::GetVisibility() const
{
    return int32_t(ReadNumber(Cell(m_pMap, ConfigKey::PIN_VISIBILITY)));
}
void MapPinConfiguration::SetVisibility(int32_t visibility)
{
    if (m_pMap)
        m_pMap->SetInt(ConfigKey::PIN_VISIBILITY, visibility);
}

bool MapPinConfiguration::IsVisible(int32_t slot) const
{
    // Must come before the range check, which would reject 1000 as a slot.
    if (slot == kObserverPlayer)
        return true;
    // The unsigned comparison also rejects negative slots: -1 becomes 4294967295.
    if (uint32_t(slot) >= uint32_t(ConfigKey::kPlayerSlots))
        return false;
    const int32_t owner = GetPlayerID();
    if (slot == owner)
        return true;
    const int32_t visibility = GetVisibility();
    if (visibility == kVisibleToAll)
        return true;
    if (visibility == kVisibleToTeam)
    {
        // The other player is looked up in the live configuration, so without one a team pin is
        // visible to its owner alone.
        GameCoreConfiguration* live = GameCoreConfiguration::Get();
        const PlayerConfiguration* other = live ? live->GetPlayer(slot) : nullptr;
        if (!m_pOwner || !other)
            return false;
        const int32_t team = m_pOwner->GetTeam();
        // Without a team the owner's "team" is the owner alone; -1 is no team to share.
        return team != -1 && other->GetTeam() == team;
    }
    // A plain slot number shares the pin with that one player: with visibility 5 and owner 2,
    // slots 2 and 5 see it and slot 3 does not.
    return visibility >= 0 && visibility == slot;
}

bool MapPinConfiguration::IsPrivate() const
{
    const int32_t visibility = GetVisibility();
    // The sign test matters for an unowned pin: its player id is -1, which would otherwise equal a
    // stored visibility of -1.
    return visibility >= 0 && visibility == GetPlayerID();
}
