#pragma once
// One decal a landmark lays on the terrain: its model and decal index, states, priority,
// ground extent, the buffer slice that draws it and its textures. A plain 84-byte record of
// the landmark package entries' decal lists, so its layout is a file format.
#include <cstddef>
#include <cstdint>

#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqVector.h"

namespace Reflection
{
struct TypeInfo;
}

struct DecalDesc
{
    // The reflected record ("DecalDesc", 84 bytes, the fields below in order), built once on
    // first use; callers racing for it wait for the one build.
    static const Reflection::TypeInfo* DescribeFields();
    // The interned name "DecalDesc".
    static const char* GetTypeName();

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
static_assert(offsetof(DecalDesc, nModelIndex) == 0 && offsetof(DecalDesc, nIndexInModel) == 4 &&
                  offsetof(DecalDesc, ePrimType) == 8 && offsetof(DecalDesc, nStateVisibilityMask) == 12 &&
                  offsetof(DecalDesc, fDecalPriority) == 16 && offsetof(DecalDesc, kAABB) == 20 &&
                  offsetof(DecalDesc, v2Centroid) == 36 && offsetof(DecalDesc, nVBIndex) == 44 &&
                  offsetof(DecalDesc, nIBIndex) == 48 && offsetof(DecalDesc, nVertexStart) == 52 &&
                  offsetof(DecalDesc, nIndexStart) == 56 && offsetof(DecalDesc, nIndices) == 60 &&
                  offsetof(DecalDesc, nBaseColorTexIndex) == 64 && offsetof(DecalDesc, nHeightmapTexIndex) == 68 &&
                  offsetof(DecalDesc, nSpecTexIndex) == 72 && offsetof(DecalDesc, nFOWColorTexIndex) == 76 &&
                  offsetof(DecalDesc, bBaseColorIsBigData) == 80 && offsetof(DecalDesc, bHeightmapIsBigData) == 81 &&
                  offsetof(DecalDesc, bSpecIsBigData) == 82 && offsetof(DecalDesc, bFOWColorIsBigData) == 83,
              "decal description layout");
