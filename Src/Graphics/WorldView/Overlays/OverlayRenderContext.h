#pragma once
// What one overlay's Render receives for one map copy; read during the call only.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
}

struct OverlayRenderContext
{
    uint32_t viewIndex = 0;
    uint32_t workerIndex = 0;
    uint32_t viewCount = 0;
    // Visible world rectangle (min x, min y, max x, max y), already moved by the copy's offset.
    float viewRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ZhqMatrixRow worldToHex{};
    ZhqMatrixRow hexToWorld{};
    float viewport[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    uint16_t target = 0;
    ZhqMatrixRow overlayViewProj{};
    ZhqMatrixRow overlayToUV{};
    Graphics::CommandStream* stream = nullptr;
    uint16_t constants = 0;
    float deltaTime = 0.0f;
};
