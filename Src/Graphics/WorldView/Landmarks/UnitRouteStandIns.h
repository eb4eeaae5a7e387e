#pragma once
// Stand-in for the world view's wonder movies, replaced by the units-and-routes subsystem.
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace WorldViewStandIn
{
class WonderMovieSystem : public System
{
public:
    WonderMovieSystem() : System("WonderMovieSystem") {}
    void Create() { Record("Create"); }
    void Update(uint32_t worker, float elapsed, int32_t turn);
    void StopMovie();
    void Release()
    {
        wonders.clear();
        state &= ~kPlaying;
        Record("Release");
    }

    // The wonders on the map and the movie the event handlers start.
    struct Wonder
    {
        uint64_t plotKey;
        uint64_t city;
        uint32_t building;
    };
    bool IsPlaying() const { return (state & kPlaying) != 0; }
    // The wonder-movie art: an element of that name hash.
    bool HasWonderArt(uint32_t buildingHash) const;
    void AddWonder(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t building, uint32_t flag);
    void RemoveWonder(uint32_t worker, uint64_t city, uint64_t plotKey);
    // (low, high, third) of the plot's wonder; all 0 without one.
    void GetBuildRange(uint64_t plotKey, int32_t& low, int32_t& high, int32_t& third) const;
    void SetWonderState(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t code) const
    {
        Trace("SetWonderState", {worker, city, plotKey, code});
    }
    void SetWonderProgress(uint32_t worker, uint64_t city, uint64_t plotKey, int32_t progress) const
    {
        Trace("SetWonderProgress", {worker, city, plotKey, progress});
    }
    void SetWonderVisibility(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetWonderVisibility", {worker, city, plotKey, code, fade, delay});
    }
    void ResetVisibility(uint32_t code) const { Trace("ResetVisibility", {code}); }
    void SetCombatVisibility(uint32_t worker, uint64_t city, uint64_t plotKey, bool visible) const
    {
        Trace("SetCombatVisibility", {worker, city, plotKey, visible});
    }
    // False (nothing plays) when startSucceeds is off.
    bool StartMovie(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t sequenceNumber);

    std::vector<Wonder> wonders;
    // Scripted by tests: the art's wonders, build ranges (low, high, third) and the movie's
    // time-of-day preset with its blend time and restore value.
    std::vector<uint32_t> wonderArt;
    int32_t buildRange[3] = {0, 0, 0};
    bool startSucceeds = true;
    uint32_t artTimeOfDayPreset = 0;
    float artBlendTime = 0.0f;
    float artRestoreValue = 0.0f;
    uint64_t movieCity = 0;

    // Bit 1 of the state: a movie plays.
    static constexpr uint32_t kPlaying = 0x2;
    uint32_t state = 0;
    uint32_t sequence = 0;
    uint64_t plotKey = 0;
    int32_t cityId = 0; // the low 32 bits of movieCity
    float elapsed = 0.0f;
    float revealThreshold = 0.0f;
    bool hasCameraTrack = false;
    float cameraTrackValue = 0.0f; // radians, the track's value at the camera's time
    float cameraTarget[3] = {0.0f, 0.0f, 0.0f};
    bool setsTimeOfDay = false;
    float timeOfDay = 0.0f;
};
} // namespace WorldViewStandIn
