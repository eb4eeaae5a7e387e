#pragma once
// One decal a landmark lays on the terrain: its model and decal index, states, priority,
// ground extent, the buffer slice that draws it and its textures. A plain 84-byte record.
//
// Stands in for the decal record of the scene-rendering support work, which takes it over
// with its readers; the layout and descriptor ("DecalDesc") are final.
#include <cstdint>

#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqVector.h"

struct DecalDesc
{
    uint32_t nModelIndex = 0;
    uint32_t nIndexInModel = 0;
    uint32_t ePrimType = 0;
    uint32_t nStateVisibilityMask = 0;
    float fDecalPriority = 0.0f;
    ZhqRect kAABB{};
    ZhqVector2 v2Centroid{};
    uint32_t nVBIndex = 0;
    uint32_t nIBIndex = 0;
    uint32_t nVertexStart = 0;
    uint32_t nIndexStart = 0;
    uint32_t nIndices = 0;
    uint32_t nBaseColorTexIndex = UINT32_MAX;
    uint32_t nHeightmapTexIndex = UINT32_MAX;
    uint32_t nSpecTexIndex = UINT32_MAX;
    uint32_t nFOWColorTexIndex = UINT32_MAX;
    bool bBaseColorIsBigData = false;
    bool bHeightmapIsBigData = false;
    bool bSpecIsBigData = false;
    bool bFOWColorIsBigData = false;
};
static_assert(sizeof(DecalDesc) == 84 && alignof(DecalDesc) == 4, "a decal description is 84 bytes");
static_assert(offsetof(DecalDesc, kAABB) == 20 && offsetof(DecalDesc, v2Centroid) == 36 &&
                  offsetof(DecalDesc, nVBIndex) == 44 && offsetof(DecalDesc, nFOWColorTexIndex) == 76 &&
                  offsetof(DecalDesc, bBaseColorIsBigData) == 80 && offsetof(DecalDesc, bFOWColorIsBigData) == 83,
              "decal description layout");
