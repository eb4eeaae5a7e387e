#pragma once
// Reference behaviours of the depth resolves, named by the pixel shader, so the resolved depth
// the later passes read holds what the shaders of the resolve packages write.
//
// What each reads: texture table entry 0, the source depth (a view of a D24S8, D32 or D16
// resource, single-sampled or multisampled: a multisampled one gives the nearest of its
// samples); root constant buffer 0, the resolve record (little-endian floats): the clip range
// (A, B) at 0, A = (far + near) / (2 near), B = (far - near) / (2 near).
// - kDepthResolvePlain: the source depth as it is; no record.
// - kDepthResolveLinear: the linear depth 1 / (A - B (2d - 1)) (the view distance over the far
//   clip distance), clamped to 0..1.
// - kDepthResolveRefract: the linear depth, and into the colour target's alpha the mask 1
//   where the source is nearer than the far plane (d < 1), 0 elsewhere, as the pipeline's
//   write mask lets it (the resolve's pipeline keeps the colour).
// - kDepthResolveAny: linear with a record whose A is above 0, plain without; the mask too when
//   the draw has a colour target.
// Every pixel of the viewport, within the scissor rectangle, the target and the source, is
// written through the pipeline's depth test (the resolves' always passes). A draw without its
// depth target or source, or with a short or non-finite record, draws nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsDepthResolveBehaviour(uint8_t behaviour);
// Draws one draw of a resolve behaviour; false when it draws nothing because it cannot run it.
bool DrawDepthResolve(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                      const Raster::Targets& targets);
} // namespace D3D12Internal
