#pragma once
// The world frame's last step: the scene graded by the colour keys of the time of day (or the
// one the console chose), with bloom unless it is off, written to the frame's output.
#include "Graphics/Scene/Lighting/TimeOfDay.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
}
struct RenderView;
struct WorldViewFrameOutput;
namespace WorldViewInternal
{
struct WorldViewState;
}

struct WorldViewCompositeKeys
{
    uint32_t count = 0;
    uint16_t textures[Lighting::kMaxActiveColorKeys] = {};
    float weights[Lighting::kMaxActiveColorKeys] = {};
};

// The console's key (a texture, 0 for none) alone at weight 1, else the environment's top keys.
WorldViewCompositeKeys WorldView_CompositeKeys(const Lighting::LightEnvironment& environment, uint16_t consoleKey);

// Records the composite of `scene` into the output (bloom on: the chain's eleven passes; off:
// the colour-key pass). `logged` asks for the frame's "Renderer.log" line.
void WorldView_Composite(WorldViewInternal::WorldViewState& state, const RenderView& view, uint16_t scene,
                         const WorldViewFrameOutput& output, bool bloom, bool logged);
// The blitter's stream once made (null before the first composite).
Graphics::CommandStream* WorldView_GetCompositeStream();
// Lets the composite's blitter go (the world view's targets are released).
void WorldView_ReleaseComposite();
