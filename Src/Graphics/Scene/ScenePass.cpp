/*
 * Records a pass as an empty command set with its targets, viewport and name, then submits it; if
 * the stream refuses the set, nothing is submitted.
 */
#include "Graphics/Scene/ScenePass.h"

#include "Graphics/CommandStream.h"

namespace Graphics
{
namespace
{
// The sets draw nothing, so the default pipeline template serves.
constexpr uint16_t kScenePassPipeline = 0;
} // namespace

bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants)
{
    const float* rect = targets.rect;
    // The edges become origin and size: 100, 50, 740, 530 gives a viewport at 100, 50 of 640 x
    // 480.
    const float viewport[6] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0.0f, 1.0f};
    const uint8_t colourCount = targets.colour != 0 ? 1 : 0;
    if (stream.BeginCommandSet(kScenePassPipeline, colourCount, &targets.colour, targets.depth, viewport, 0, name, 0) ==
        kNoRecord)
        return false;
    if (constants != 0)
        stream.SetResource(0, constants);
    const uint32_t set = stream.EndCommandSet();
    if (set == kNoRecord)
        return false;
    stream.Submit(set);
    return true;
}
} // namespace Graphics
