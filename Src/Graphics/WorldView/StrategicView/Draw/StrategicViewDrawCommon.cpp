#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"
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
    return Platform::TempHeapAllocateWithFallback(bytes == 0 ? 16 : bytes, 16);
}

void StrategicView_FreeRecords(void* records)
{
    if (records)
        Platform::TempHeapFreeWithFallback(records);
}
} // namespace StrategicView
