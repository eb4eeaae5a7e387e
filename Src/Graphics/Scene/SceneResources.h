#pragma once
// Stand-ins for the game view's program-lifetime scene resources, replaced by scene
// rendering support: the colour keys, the sky box and the game lighting record their calls
// in Platform::StandInTrace; the lighting hands out two fixed resource handles.
#include <cstdint>

namespace ColorKey
{
void Setup();
void Shutdown();
} // namespace ColorKey

namespace SkyBox
{
void Load();
void Unload();
} // namespace SkyBox

namespace GameLighting
{
// Loads the lighting below assetRoot with the shadow settings.
void Load(const char* assetRoot, bool enableShadows, int32_t shadowMapResolution, int32_t maxLights);
void Unload();
bool IsLoaded();
// The two resource handles the leader screen shares (0 while unloaded).
uint16_t GetFirstHandle();
uint16_t GetSecondHandle();
} // namespace GameLighting
