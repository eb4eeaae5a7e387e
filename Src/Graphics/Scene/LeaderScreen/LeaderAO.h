#pragma once
// The leader scene's ambient occlusion: computed at full resolution from the single-sample
// depth into an 8-bit target, then filtered in two passes. Off, the result reads 1 everywhere.
#include <cstdint>

#include "Types/Math/ZhqMatrixRow.h"

namespace Graphics
{
class CommandStream;
}

struct LeaderAO
{
    static constexpr uint16_t kPassKind = 68;
    static constexpr uint32_t kSetFlags = 128;
    static constexpr uint16_t kGenerateMethod = 3;
    static constexpr uint16_t kFirstFilterMethod = 0;
    static constexpr uint16_t kSecondFilterMethod = 1;
    static constexpr uint32_t kFormat = 61;

    uint16_t first = 0;  // "LeaderAO1", the result
    uint16_t second = 0; // "LeaderAO2"
    uint16_t randomNormals = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Graphics::CommandStream* stream = nullptr;
    uint16_t instance = 0;
    uint16_t handleSet = 0;
    uint16_t constantSet = 0;
    bool enabled = true;
    bool filterEnabled = true;

    bool Create(uint32_t width, uint32_t height);
    bool Resize(uint32_t width, uint32_t height);
    void Destroy();
    // params: the leader entry's three values that follow its camera.
    void Run(uint16_t depthView, const ZhqMatrixRow& projection, const ZhqMatrixRow& inverseProjection,
             const float params[3]);
};
