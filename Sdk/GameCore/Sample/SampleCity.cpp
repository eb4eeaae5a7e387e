#include "SampleCity.h"

#include <cstdio>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/HostServices.h"

namespace GameCoreSample
{
namespace
{
// "DISTRICT_ADDED_TO_MAP" and "DISTRICT_VISIBILITY_CHANGED", the district key and the value key
// (the progress, or the visibility).
constexpr uint32_t kDistrictAddedMessage = 0xC3183902u;
constexpr uint32_t kDistrictVisibilityMessage = 0x28D6EBBEu;
constexpr int32_t kVisible = 2;
constexpr uint32_t kDistrictKey = 0xF343DC5Au;
constexpr uint32_t kValueKey = 0xD6FCF3E4u;
constexpr uint16_t kComponentDistrict = 3;

bool IsSlot(int32_t player, int32_t city)
{
    return player >= 0 && player < kPlayerCount && city >= 0 && city < kCitiesPerPlayer;
}
} // namespace

CityCentres& CityCentres::Get()
{
    static CityCentres centres;
    return centres;
}

void CityCentres::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& founded : m_bFounded)
        for (bool& city : founded)
            city = false;
}

bool CityCentres::Found(const CityNote& note)
{
    char line[64];
    bool founded = false;
    if (IsSlot(note.player, note.id))
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        bool& slot = m_bFounded[note.player][note.id];
        founded = !slot;
        if (founded)
            m_Centres[note.player][note.id] = {note.id, note.x, note.y};
        slot = true;
    }
    if (founded)
        std::snprintf(line, sizeof line, "city %d %d centre %d", int(note.player), int(note.id),
                      int(DistrictOf(note.id)));
    else
        std::snprintf(line, sizeof line, "city %d %d no centre", int(note.player), int(note.id));
    if (m_pfnTrace)
        m_pfnTrace(line);
    return founded;
}

bool CityCentres::Find(int32_t player, int32_t district, CityCentre& centre) const
{
    const int32_t city = district - kDistrictsPerPlayer;
    if (!IsSlot(player, city))
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_bFounded[player][city])
        return false;
    centre = m_Centres[player][city];
    return true;
}

bool CityCentres::DistrictAt(int32_t x, int32_t y, int32_t& district) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int32_t player = 0; player < kPlayerCount; ++player)
        for (int32_t city = 0; city < kCitiesPerPlayer; ++city)
            if (m_bFounded[player][city] && m_Centres[player][city].x == x && m_Centres[player][city].y == y)
            {
                district = DistrictOf(city);
                return true;
            }
    return false;
}

void CityCentres::OnCityAdded(void* centres, GameCore::IHostServices* host, const CityNote& note)
{
    if (!centres || !static_cast<CityCentres*>(centres)->Found(note) || !host)
        return;
    // The map and its values come from the host's own variant types, as the player's do.
    Data::TypedVariantMap* map = new Data::TypedVariantMap();
    SetComponentReference(*map, kDistrictKey, note.player, kComponentDistrict, DistrictOf(note.id));
    SetPairValue(*map, kLocationKey, note.x, note.y);
    map->SetInt(kValueKey, kCityCentreProgress);
    host->LockGameCore();
    host->ReceiveGameMessage(kDistrictAddedMessage, map);
    // Its player sees the centre it founded, as it sees the city.
    map->SetInt(kValueKey, kVisible);
    host->ReceiveGameMessage(kDistrictVisibilityMessage, map);
    host->UnlockGameCore();
    delete map;
}
} // namespace GameCoreSample
