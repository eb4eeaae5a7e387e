/*
 * Gives back the renderer objects that compiled draw data holds, through one pair of function
 * pointers that every record shares. The default pair skips handle 0 and forwards other handles to
 * the renderer; an installed pair receives every handle, zeros included.
 */
#include "ZhqModelFramework/ModelDrawData.h"

#include "Graphics/Renderer.h"

namespace ZhqModel
{
namespace
{
void ReleaseRendererStateBlock(uint32_t handle)
{
    if (handle != 0)
        Graphics::Renderer::ReleaseStateBlock(handle);
}

void ReleaseRendererHandleSet(uint16_t handle)
{
    if (handle != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(handle);
}

// Constant initialization makes both pointers usable before any dynamic initializer runs.
constinit ModelDrawReleaser g_Releaser{&ReleaseRendererStateBlock, &ReleaseRendererHandleSet};
} // namespace

ModelDrawReleaser ModelDrawData::SetReleaser(const ModelDrawReleaser& releaser)
{
    const ModelDrawReleaser previous = g_Releaser;
    g_Releaser = releaser;
    return previous;
}

void ModelDrawData::ReleaseStateBlock(uint32_t handle)
{
    g_Releaser.pfnReleaseStateBlock(handle);
}

void ModelDrawData::ReleaseHandleSet(uint16_t handle)
{
    g_Releaser.pfnReleaseHandleSet(handle);
}

void ModelDrawData::Release()
{
    // The releaser is read once: a record holds thousands of handles.
    const ModelDrawReleaser releaser = g_Releaser;
    // Handles go back before the vectors that list them are freed; the emptied vectors then leave
    // a second Release nothing to give back.
    for (uint32_t handle : m_StateBlocks)
        releaser.pfnReleaseStateBlock(handle);
    for (uint16_t handle : m_DrawHandleSets)
        releaser.pfnReleaseHandleSet(handle);
    m_StateBlocks.Release();
    m_DrawHandleSets.Release();
    m_Batches.Release();
    m_Draws.Release();
    m_MaterialData.Release();
    m_nModelCount = 0;
}
} // namespace ZhqModel
