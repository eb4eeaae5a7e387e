#pragma once
// The world-view state world anchors project with: the game view publishes it once per frame
// before the UI update (the visible wrapped copies of the map, their offsets and view
// matrices, the camera projection) and clears it when it ends. With zero copies (no game
// view) every world anchor stays hidden.
#include <cstdint>

#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

namespace KilnUI
{
struct WorldViewState
{
    static constexpr uint32_t kMaxCopies = 4;

    uint32_t copyCount = 0;
    ZhqVector3 copyOffsets[kMaxCopies] = {};
    ZhqMatrixRow copyViews[kMaxCopies] = {};
    ZhqMatrixRow projection{ZhqVector4{1, 0, 0, 0}, ZhqVector4{0, 1, 0, 0}, ZhqVector4{0, 0, 1, 0},
                            ZhqVector4{0, 0, 0, 1}};
    // copyViews[i] x projection, made by Publish.
    ZhqMatrixRow copyViewProjections[kMaxCopies] = {};

    // Stores the frame's state (count cut to kMaxCopies) and the combined matrices.
    void Publish(uint32_t count, const ZhqVector3* offsets, const ZhqMatrixRow* views,
                 const ZhqMatrixRow& projectionMatrix);
    // Zero copies.
    void Clear();
};

namespace Detail
{
// Constant-initialised: every anchor reads it every frame, without a call.
constinit inline WorldViewState g_WorldViewState;
} // namespace Detail

// The process's record (one UI per process), read by world anchors on the UI thread.
inline WorldViewState& GetWorldViewState()
{
    return Detail::g_WorldViewState;
}
} // namespace KilnUI
