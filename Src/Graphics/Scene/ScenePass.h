#pragma once
// A named pass: one command set that draws nothing into its targets, so the frame's submission
// shows where each pass draws; the systems submit their own sets beside it.
#include <cstdint>

namespace Graphics
{
class CommandStream;

// Where a pass draws: colour target (0 for none), depth target and the region.
struct ScenePassTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
};

// Records one pass as a command set named name and submits it; false when refused.
bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants);
} // namespace Graphics
