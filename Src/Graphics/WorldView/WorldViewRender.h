#pragma once
// The constant records the world render writes every frame, and what the last render did.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

struct WorldViewViewRecord
{
    ZhqMatrixRow viewProjection;
    ZhqMatrixRow inverseViewProjection;
    float time[4];  // total time, frame time
    float light[4]; // the sun's colour and the scene exposure: what lights the ground and models
};
static_assert(sizeof(WorldViewViewRecord) == 160, "the view record the world's shaders read");

struct WorldViewRenderFrameInfo
{
    bool submitted = false;   // the main stream took the frame's passes
    int32_t fogWorker = -1;   // the worker the fog-of-war job ran on
    uint32_t overlayMask = 0; // the overlays recorded and submitted
    uint32_t frame = 0;       // the renderer's frame counter when it submitted
};
const WorldViewRenderFrameInfo& WorldView_GetLastRenderInfo();
