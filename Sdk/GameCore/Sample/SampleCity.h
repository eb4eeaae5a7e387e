#pragma once
// The sample library's city centres. A city the game founds (the message player's
// CITY_ADDED_TO_MAP) gets its centre district at once, as a real founding does: district
// kDistrictsPerPlayer + c of its player for city c, of the catalogue's first district type
// ("DISTRICT_CITY_CENTER") on the city's plot, reported to the host right after the city
// (DISTRICT_ADDED_TO_MAP with the district, its plot and its progress, built), and shown to its
// player (DISTRICT_VISIBILITY_CHANGED, visible). The host's
// queries of that district (type, city, plot) answer from here; every other district keeps
// the sample world's fixed facts. A new context starts with no city founded.
//
// A game saves its cities after the visibility record (a record of its own, empty when no city
// stands, so the world's record can follow it); a loaded game takes them back and reports them to the host itself, each
// city and its centre as a founding reports them, instead of the message player founding them
// again.
#include <cstdint>
#include <mutex>
#include <vector>

#include "GameCore/Sample/SampleStats.h"
#include "MessagePlayer.h"

namespace GameCore
{
class IHostServices;
class IStateInput;
class IStateOutput;
} // namespace GameCore

namespace GameCoreSample
{
// The index of "DISTRICT_CITY_CENTER" among the catalogue's district types.
constexpr int32_t kCityCentreDistrictType = 0;
// A centre's progress as reported: built.
constexpr int32_t kCityCentreProgress = 100;

struct CityCentre
{
    int32_t city;
    int32_t x;
    int32_t y;
};

class CityCentres
{
public:
    // The library's one set (the district objects ask it).
    static CityCentres& Get();

    static constexpr int32_t DistrictOf(int32_t city) { return kDistrictsPerPlayer + city; }

    void Clear();
    void SetTrace(void (*trace)(const char*)) { m_pfnTrace = trace; }
    // Founds the city's centre; false (and traced) when the city has no district slot or its
    // centre stands already.
    bool Found(const CityNote& note);
    // The centre that district is, if it is one.
    bool Find(int32_t player, int32_t district, CityCentre& centre) const;
    // The district of the centre that stands on the plot, if one does.
    bool DistrictAt(int32_t x, int32_t y, int32_t& district) const;
    // The message player's city observer: founds the centre and reports it.
    static void OnCityAdded(void* centres, GameCore::IHostServices* host, const CityNote& note);

    // The founded cities as one record (false: not written).
    bool WriteRecord(GameCore::IStateOutput* output) const;
    // 1: a record was read into saved (the set is unchanged); 0: no record (the state ends
    // first); -1: damaged.
    static int32_t ReadRecord(GameCore::IStateInput* input, std::vector<CityNote>& saved);
    // Founds the saved cities over an empty set.
    void Restore(const std::vector<CityNote>& saved);
    // Tells the host of every founded city as the messages would: the city, that its player
    // sees it, and its centre.
    void ReportAll(GameCore::IHostServices* host) const;

private:
    static void ReportCentre(GameCore::IHostServices* host, const CityNote& note);
    // The founded cities, player by player.
    std::vector<CityNote> Founded() const;

    mutable std::mutex m_Lock;
    bool m_bFounded[kPlayerCount][kCitiesPerPlayer] = {};
    CityCentre m_Centres[kPlayerCount][kCitiesPerPlayer] = {};
    void (*m_pfnTrace)(const char*) = nullptr;
};
} // namespace GameCoreSample
