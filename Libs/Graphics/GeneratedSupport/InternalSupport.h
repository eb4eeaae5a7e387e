#pragma once
// The renderer's internal entries the generated init and reload call: the package handed over
// with the global constant-set handles to fill, the reload of a new package, the default quad.
// Declared for the module; the Graphics library defines them beside it when it compiles it.
#include "GraphicsSupport.h"

namespace Graphics::_INTERNAL
{
struct InitResultState
{
    uint32 nGlobalHandles;
    Primitives::ConstantSetHandle* pGlobalHandles;
};
// Builds everything the package describes; the package's bytes stay the renderer's on success
// (freed with the next package or at shut-down). False, with nothing created and the bytes the
// caller's, when the package is refused; the reason is in "Renderer.log".
bool InitFromShaderDef(const Types::IOPath* userFolder, Platform::MemoryBuffer& buffer, InitResultState& state,
                       bool reloadable);
// Rebuilds the shader programs and pipeline states from a new package; the renderer keeps its
// own copy of the bytes. False, with the current shaders kept, when the package is refused.
bool ReloadFromShaderDef(Platform::MemoryBuffer& buffer);

namespace DefaultObjects
{
bool CreateDefaultVBandIBs(const void* vertices, uint32 vertexFormat);
}
} // namespace Graphics::_INTERNAL
