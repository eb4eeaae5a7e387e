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
    // What the fogged ground reads the fog by: the mask's world minimum and 1 / its extent (the
    // view's visible ground), the terrain hatches' colour and count, the hatches' and the full
    // fog parchment's UV transforms (u = (x, y) . (a, b), v = (x, y) . (c, d) of a world point),
    // and the coastlines' stripe colour and stripe count across the coast's band.
    float fogMask[4];
    float fogHatchColour[4];
    float fogHatchUV[4];
    float fogParchmentUV[4];
    float fogCoastStripes[4];
};
static_assert(sizeof(WorldViewViewRecord) == 240, "the view record the world's shaders read");

struct WorldViewRenderFrameInfo
{
    bool submitted = false;   // the main stream took the frame's passes
    int32_t fogWorker = -1;   // the worker the fog-of-war job ran on
    uint32_t overlayMask = 0; // the overlays recorded and submitted
    uint32_t frame = 0;       // the renderer's frame counter when it submitted
};
const WorldViewRenderFrameInfo& WorldView_GetLastRenderInfo();
