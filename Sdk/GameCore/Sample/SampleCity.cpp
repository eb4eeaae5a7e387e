/*
 * Keeps the founded cities in a fixed grid of player and city slots and tells the host of their
 * centre districts. A new city enters through OnCityAdded, which records it and then reports its
 * centre; Find and DistrictAt answer from the same grid. Saving copies the grid into a checksummed
 * record. Loading takes three steps, ReadRecord, Restore and ReportAll, because reading leaves the
 * grid alone and restoring sends the host nothing. One mutex guards the grid and is released
 * before the trace or the host is called.
 */
#include "SampleCity.h"

#include <cstdio>
#include <cstring>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "GameCore/HostServices.h"
#include "Platform/TextHash.h"
#include "SavedRecordHead.h"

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
// Exactly eight characters with no terminating zero, so it is copied by size and never handled as
// a string.
constexpr char kRecordMagic[8] = {'S', 'M', 'P', 'L', 'C', 'T', 'Y', '1'};

struct RecordHead
{
    char magic[8];
    uint32_t count;
    uint32_t check; // over the cities that follow
};
// Written and hashed as raw memory. Four 32-bit fields leave no padding, so the check depends on
// the values alone; a change of field size or order changes the saved format.
struct SavedCity
{
    int32_t player;
    int32_t city;
    int32_t x;
    int32_t y;
};

// Both ends are tested because the numbers come from messages, records and queries and then index
// the arrays directly.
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
    // Only the flags are reset: old coordinates stay in m_Centres, which is read only where the
    // flag is set.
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
        // Test and set share one lock, so two calls for the same city cannot both found it. A
        // repeated founding keeps the first plot.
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
    // Called with the lock released, so a trace function may itself query this set without
    // deadlocking.
    if (m_pfnTrace)
        m_pfnTrace(line);
    return founded;
}

bool CityCentres::Find(int32_t player, int32_t district, CityCentre& centre) const
{
    // Reverses DistrictOf: kDistrictsPerPlayer + 3 gives city 3, while a district below
    // kDistrictsPerPlayer gives a negative city and fails the slot test.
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
    // Coordinates are compared as given, without wrapping x. Were two centres on one plot, the
    // lowest player and then the lowest city would answer.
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
    // Found runs before the host test, so a city is recorded even when there is no host to tell. A
    // repeated city or one without a slot ends here and sends no second centre.
    if (!centres || !static_cast<CityCentres*>(centres)->Found(note) || !host)
        return;
    ReportCentre(host, note);
}

std::vector<CityNote> CityCentres::Founded() const
{
    // A copy, so callers can loop over it and call the host without holding m_Lock, which is not
    // recursive and which Find and DistrictAt take.
    std::vector<CityNote> founded;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int32_t player = 0; player < kPlayerCount; ++player)
        for (int32_t city = 0; city < kCitiesPerPlayer; ++city)
            if (m_bFounded[player][city])
                founded.push_back(
                    {static_cast<int16_t>(player), city, m_Centres[player][city].x, m_Centres[player][city].y});
    return founded;
}

bool CityCentres::WriteRecord(GameCore::IStateOutput* output) const
{
    std::vector<SavedCity> cities;
    for (const CityNote& note : Founded())
        cities.push_back({note.player, note.id, note.x, note.y});
    RecordHead head{};
    std::memcpy(head.magic, kRecordMagic, sizeof head.magic);
    head.count = static_cast<uint32_t>(cities.size());
    const size_t bytes = cities.size() * sizeof(SavedCity);
    head.check = Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(cities.data()), bytes);
    // An empty record is its head alone.
    return output && output->Write(&head, sizeof head) && (bytes == 0 || output->Write(cities.data(), bytes));
}

int32_t CityCentres::ReadRecord(GameCore::IStateInput* input, std::vector<CityNote>& saved)
{
    RecordHead head{};
    if (const int32_t read = SampleSaves::ReadRecordHead(input, head, kRecordMagic); read <= 0)
        return read;
    // Bounds the count before it sizes the allocation; a valid record cannot hold more cities than
    // there are slots.
    if (head.count > uint32_t(kPlayerCount * kCitiesPerPlayer))
        return -1;
    std::vector<SavedCity> cities(head.count);
    const uint64_t bytes = cities.size() * sizeof(SavedCity);
    if ((bytes > 0 && input->Read(cities.data(), bytes) != bytes) ||
        head.check != Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(cities.data()), bytes))
        return -1;
    saved.clear();
    for (const SavedCity& city : cities)
    {
        // A matching check does not prove the indices are in range. The test also comes before the
        // narrowing to int16_t, which could turn a wrong player into a valid one. After a failure
        // here saved holds only the cities before it, so use it only when the result is 1.
        if (!IsSlot(city.player, city.city))
            return -1;
        saved.push_back({static_cast<int16_t>(city.player), city.city, city.x, city.y});
    }
    return 1;
}

void CityCentres::Restore(const std::vector<CityNote>& saved)
{
    // Neither call is made under the lock, since Clear and Found each take it themselves. Of two
    // entries for one city the first wins.
    Clear();
    for (const CityNote& note : saved)
        Found(note);
}

void CityCentres::ReportAll(GameCore::IHostServices* host) const
{
    for (const CityNote& note : Founded())
    {
        if (!host)
            return;
        Data::TypedVariantMap* map = new Data::TypedVariantMap();
        SetComponentReference(*map, kCityKey, note.player, kCityComponentType, note.id);
        SetPairValue(*map, kLocationKey, note.x, note.y);
        host->LockGameCore();
        host->ReceiveGameMessage(kCityAddedMessage, map);
        host->UnlockGameCore();
        delete map;
        // A fresh map, because the visibility message carries the city and a value but no
        // location. The maps stay owned here and are deleted after each send.
        map = new Data::TypedVariantMap();
        SetComponentReference(*map, kCityKey, note.player, kCityComponentType, note.id);
        map->SetInt(kValueKey, kVisible);
        host->LockGameCore();
        host->ReceiveGameMessage(kCityVisibilityMessage, map);
        host->UnlockGameCore();
        delete map;
        ReportCentre(host, note);
    }
}

void CityCentres::ReportCentre(GameCore::IHostServices* host, const CityNote& note)
{
    // The map and its values come from the host's own variant types, as the player's do.
    Data::TypedVariantMap* map = new Data::TypedVariantMap();
    SetComponentReference(*map, kDistrictKey, note.player, kComponentDistrict, DistrictOf(note.id));
    SetPairValue(*map, kLocationKey, note.x, note.y);
    map->SetInt(kValueKey, kCityCentreProgress);
    // One lock spans both messages, so the centre's arrival and its visibility go out together.
    // The same map serves twice: only the value changes, from progress 100 to visibility 2, and
    // the district and plot stay in it.
    host->LockGameCore();
    host->ReceiveGameMessage(kDistrictAddedMessage, map);
    // Its player sees the centre it founded, as it sees the city.
    map->SetInt(kValueKey, kVisible);
    host->ReceiveGameMessage(kDistrictVisibilityMessage, map);
    host->UnlockGameCore();
    delete map;
}
} // namespace GameCoreSample
