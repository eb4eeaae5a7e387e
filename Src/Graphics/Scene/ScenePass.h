#pragma once
// A pass of a system whose drawing is not built yet: one named command set into its targets,
// so the frame's submission shows where it draws.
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
