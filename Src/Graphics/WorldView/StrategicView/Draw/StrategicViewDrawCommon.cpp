/*
 * Supplies the small steps the builders share: picking a cell's first blend texture, deciding
 * whether a cell is drawn, filling a draw state and getting memory for records. The instance cache
 * joins a view's constant set with a builder's own under one program, on first use, and holds the
 * result until Release.
 */
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Platform/TempHeap.h"

namespace StrategicView
{
uint32_t StrategicView_BlendTexture(const StrategicViewCell& cell)
{
    const BlendEntry* blend = cell.m_pTerrainBlend;
    return blend && blend->m_pTextures && blend->m_nCount != 0 ? blend->m_pTextures[0] : kMissingTexture;
}

bool StrategicView_IsDrawnCell(const StrategicViewCell& cell)
{
    const bool revealed = cell.m_fRevealed[0] != 0.0f || cell.m_fRevealed[1] != 0.0f || cell.m_fRevealed[2] != 0.0f;
    return revealed && cell.m_pTerrainBlend && cell.m_pTerrainBlendCorners;
}

Graphics::DrawState StrategicView_HexDrawState(uint16_t program, uint32_t triangles, uint32_t indexBuffer,
                                               uint32_t vertexBuffer, uint32_t textureCount)
{
    Graphics::DrawState state;
    // Clears the padding bytes too, not just the members left unset below.
    std::memset(&state, 0, sizeof state);
    state.shaderPackage = program;
    state.primitiveCount = triangles;
    state.indexBuffer = indexBuffer;
    state.vertexBuffer = vertexBuffer;
    state.textureCount = textureCount;
    return state;
}

void* StrategicView_AllocateRecords(size_t bytes)
{
    // A request for 0 bytes becomes 16, so an empty record list still asks for a real block.
    return Platform::TempHeapAllocateWithFallback(bytes == 0 ? 16 : bytes, 16);
}

void StrategicView_FreeRecords(void* records)
{
    if (records)
        Platform::TempHeapFreeWithFallback(records);
}

// A hit compares the view constants alone, so one object must keep to one ownConstants and one
// program. The result is 0 when an input handle is 0, the table is full or creation fails.
uint16_t StrategicViewProgramInstances::For(uint16_t viewConstants, uint16_t ownConstants, uint16_t program)
{
    // Zero marks a free entry, so a zero view handle would match one in the search below.
    if (viewConstants == 0 || ownConstants == 0)
        return 0;
    for (const ViewInstance& made : m_aMade)
        if (made.viewConstants == viewConstants)
            return made.instance;
    for (ViewInstance& made : m_aMade)
        if (made.viewConstants == 0)
        {
            // The instance releases each set it holds.
            const uint16_t sets[2] = {ownConstants, viewConstants};
            for (uint16_t set : sets)
                Graphics::Renderer::AddRefConstantSet(set);
            made.instance = Graphics::Renderer::CreateShaderPackageInstance(sets, 2, program);
            if (made.instance == 0)
                for (uint16_t set : sets)
                    Graphics::Renderer::ReleaseConstantSet(set);
            // After a failure the entry stays free, and the next call tries again.
            made.viewConstants = made.instance ? viewConstants : 0;
            return made.instance;
        }
    return 0;
}

void StrategicViewProgramInstances::Release()
{
    for (ViewInstance& made : m_aMade)
    {
        if (made.instance)
            Graphics::Renderer::ReleaseShaderPackageInstance(made.instance);
        made = {};
    }
}
} // namespace StrategicView
