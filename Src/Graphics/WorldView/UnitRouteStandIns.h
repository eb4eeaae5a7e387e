#pragma once
// Stand-ins for the world view's routes, wonder movies and fog-of-war meshes, replaced by the
// units-and-routes subsystem. The route system's asynchronous step is counted, not recorded.
#include "Graphics/WorldView/LandmarkStandIns.h"

#include <cstdint>

namespace WorldViewStandIn
{
class RouteSystem : public AsyncSystem
{
public:
    RouteSystem() : AsyncSystem("RouteSystem") {}
};

class WonderMovieSystem : public System
{
public:
    WonderMovieSystem() : System("WonderMovieSystem") {}
    void Create() { Record("Create"); }
    void Update(uint32_t worker, float elapsed, int32_t turn);
    void StopMovie();
    void Release() { Record("Release"); }

    // Bit 1 of the state: a movie plays.
    static constexpr uint32_t kPlaying = 0x2;
    uint32_t state = 0;
    uint32_t sequence = 0;
    uint64_t plotKey = 0;
    int32_t cityId = 0;
    float elapsed = 0.0f;
    float revealThreshold = 0.0f;
    bool hasCameraTrack = false;
    float cameraTrackValue = 0.0f; // radians, the track's value at the camera's time
    float cameraTarget[3] = {0.0f, 0.0f, 0.0f};
    bool setsTimeOfDay = false;
    float timeOfDay = 0.0f;
    float wavesValue = 0.0f; // handed to the coastal waves
};

class FOWMeshVisSystem : public System
{
public:
    FOWMeshVisSystem() : System("FOWMeshVisSystem") {}
    void Load() { Record("Load"); }
    void UpdateVises(uint32_t) { Record("UpdateVises"); }
    void Release(uint32_t) { Record("Release"); }
};

using FOWMeshResources = ArtConsumer;
} // namespace WorldViewStandIn
