#pragma once
// The world frame's last step: the scene graded by the colour keys of the time of day (or the
// one the console chose), with bloom unless it is off, written to the frame's output.
#include "Graphics/Scene/RenderView.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
}
struct WorldViewFrameOutput;

struct WorldViewCompositeKeys
{
    uint32_t count = 0;
    uint16_t textures[ViewLighting::kMaxColorKeys] = {};
    float weights[ViewLighting::kMaxColorKeys] = {};
};

// The console's key (a texture, 0 for none) alone at weight 1, else the top keys of the frame's
// lighting (the time of day's, evaluated with the rest of the view's lighting).
WorldViewCompositeKeys WorldView_CompositeKeys(const ViewLighting& lighting, uint16_t consoleKey);

// Records the composite of `scene` into the output (bloom on: the chain's eleven passes; off:
// the colour-key pass). `logged` asks for the frame's "Renderer.log" line.
void WorldView_Composite(const RenderView& view, uint16_t scene, const WorldViewFrameOutput& output, bool bloom,
                         bool logged);
// The blitter's stream once made (null before the first composite).
Graphics::CommandStream* WorldView_GetCompositeStream();
// Lets the composite's blitter go (the world view's targets are released).
void WorldView_ReleaseComposite();
