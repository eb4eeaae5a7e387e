#include "Graphics/WorldView/Landmarks/UnitRouteStandIns.h"

#include <algorithm>

namespace WorldViewStandIn
{
namespace
{
template <typename T> bool Holds(const std::vector<T>& values, T value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

void WonderMovieSystem::Update(uint32_t worker, float frameElapsed, int32_t turn)
{
    (void)worker;
    if (state & kPlaying)
        elapsed += frameElapsed;
    RecordF(GetName(), "Update", "%d", turn);
}

bool WonderMovieSystem::HasWonderArt(uint32_t buildingHash) const
{
    return Holds(wonderArt, buildingHash);
}

// The first entry for a plot wins: a second call with the same key, even for another city, adds
// nothing but is still traced.
void WonderMovieSystem::AddWonder(uint32_t worker, uint64_t city, uint64_t key, uint32_t building, uint32_t flag)
{
    const bool known = std::any_of(wonders.begin(), wonders.end(), [&](const Wonder& w) { return w.plotKey == key; });
    if (!known)
        wonders.push_back({key, city, building});
    Trace("AddWonder", {worker, city, key, building, flag});
}

// Both city and key must match, so a call naming another city leaves the entry alone.
void WonderMovieSystem::RemoveWonder(uint32_t worker, uint64_t city, uint64_t key)
{
    std::erase_if(wonders, [&](const Wonder& w) { return w.plotKey == key && w.city == city; });
    Trace("RemoveWonder", {worker, city, key});
}

void WonderMovieSystem::GetBuildRange(uint64_t key, int32_t& low, int32_t& high, int32_t& third) const
{
    const bool known = std::any_of(wonders.begin(), wonders.end(), [&](const Wonder& w) { return w.plotKey == key; });
    low = known ? buildRange[0] : 0;
    high = known ? buildRange[1] : 0;
    third = known ? buildRange[2] : 0;
}

bool WonderMovieSystem::StartMovie(uint32_t worker, uint64_t city, uint64_t key, uint32_t sequenceNumber)
{
    // Traced before the success test, so refused starts show up too.
    Trace("StartMovie", {worker, city, key, sequenceNumber});
    if (!startSucceeds)
        return false;
    state |= kPlaying;
    movieCity = city;
    cityId = static_cast<int32_t>(city);
    plotKey = key;
    sequence = sequenceNumber;
    elapsed = 0.0f;
    return true;
}

void WonderMovieSystem::StopMovie()
{
    // Only the bit goes; city, plot, sequence and elapsed time stay readable until the next start.
    state &= ~kPlaying;
    Record("StopMovie");
}
} // namespace WorldViewStandIn
