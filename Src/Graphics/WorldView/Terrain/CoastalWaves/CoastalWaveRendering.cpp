// The "Waves" pass: one persistent draw state per chunk of up to 64 waves, and each frame one
// draw per chunk that a view copy sees, with the chunk's 16-byte wave states as its constants.
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"

#include <cstring>

namespace CoastalWaves
{
namespace
{
constexpr uint16_t kWaveTechnique = 68;
constexpr uint32_t kWaveVertexFormat = 29;
constexpr uint16_t kWavePipeline = 89;
constexpr uint32_t kConstantBlockBytes = 1024;
constexpr uint32_t kConstantBlocks = 48;
constexpr uint16_t kSplitAllNodes = 0x301;

// The 80-byte wave constants of a settings entry.
struct WaveConstants
{
    float startDistance, endDistance, one, tenth;
    float fadeIn[2], fadeOut[2], auxFadeIn[2], auxFadeOut[2];
    float color[3];
    float auxScroll;
    float pageScale[2];
    float auxTile[2];
};
static_assert(sizeof(WaveConstants) == 80, "the wave constants are 80 bytes");

float Inverse(float a, float b)
{
    return b != a ? 1.0f / (b - a) : 0.0f;
}

WaveConstants MakeConstants(const WaveSettingsEntry& s)
{
    WaveConstants c{};
    c.startDistance = s.startDistance;
    c.endDistance = s.endDistance;
    c.one = 1.0f;
    c.tenth = 0.1f;
    c.fadeIn[0] = s.fadeInStart;
    c.fadeIn[1] = Inverse(s.fadeInStart, s.fadeInEnd);
    c.fadeOut[0] = s.fadeOutStart;
    c.fadeOut[1] = Inverse(s.fadeOutStart, s.fadeOutEnd);
    c.auxFadeIn[0] = s.auxFadeInStart;
    c.auxFadeIn[1] = Inverse(s.auxFadeInStart, s.auxFadeInEnd);
    c.auxFadeOut[0] = s.auxFadeOutStart;
    c.auxFadeOut[1] = Inverse(s.auxFadeOutStart, s.auxFadeOutEnd);
    std::memcpy(c.color, s.color, sizeof c.color);
    c.auxScroll = s.waveWidth != 0.0f ? (s.endDistance - s.startDistance) * s.auxScrollRate / s.waveWidth : 0.0f;
    c.pageScale[0] = s.crestPagesU ? 1.0f / static_cast<float>(s.crestPagesU) : 0.0f;
    c.pageScale[1] = s.crestPagesV ? 1.0f / static_cast<float>(s.crestPagesV) : 0.0f;
    c.auxTile[0] = s.auxTileRateU;
    c.auxTile[1] = s.auxTileRateV;
    return c;
}
} // namespace

bool CoastalWaveSystem::Load()
{
    Init();
    if (Graphics::GetVertexFormatStride(kWaveVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kWaveVertexFormat, sizeof(WaveVertex));
    m_uConstantSet = Graphics::Renderer::CreateConstantSet(2, sizeof(WaveConstants));
    m_uConstants =
        m_uConstantSet ? Graphics::Renderer::CreateShaderPackageInstance(&m_uConstantSet, 1, kWaveTechnique) : 0;
    m_uTechnique = m_uConstants ? Graphics::Renderer::CreateHandleSet(kWaveTechnique, m_uConstants, nullptr, 0) : 0;
    if (m_uTechnique == 0)
    {
        Init();
        return false;
    }
    return true;
}

void CoastalWaveSystem::Init()
{
    if (m_uTechnique)
        Graphics::Renderer::ReleaseHandleSet(m_uTechnique);
    if (m_uConstants)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_uConstants); // and its constant set
    else if (m_uConstantSet)
        Graphics::Renderer::ReleaseConstantSet(m_uConstantSet);
    m_uTechnique = m_uConstants = m_uConstantSet = 0;
}

void CoastalWaveSystem::CreateChunkBuffers(WaveChunk& chunk)
{
    if (!m_uTechnique)
        return; // not loaded: placement only
    chunk.vertexBuffer =
        Graphics::Renderer::CreateVertexBuffer(0, kWaveVertexFormat, kChunkVertices, m_Vertices.data(), 0, 0);
    chunk.indexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kChunkIndices, m_Indices.data(), 0, 0);
}

void CoastalWaveSystem::CreateCommandStream()
{
    if (!m_uTechnique || m_pStream)
        return;
    Graphics::CommandStreamDesc desc{};
    desc.extraRanges = 4;
    desc.nodeDraws = kConstantBlocks;
    desc.nodeConstantBudget = kConstantBlocks * kConstantBlockBytes;
    desc.uploadSpace = 0;
    desc.commandSets = 4; // one per view copy
    m_pStream = Graphics::CommandStream::Create(desc, 0);
}

void CoastalWaveSystem::ReleaseDrawStates()
{
    for (WaveChunk& chunk : m_Chunks)
    {
        if (chunk.drawState)
            Graphics::Renderer::ReleaseStateBlock(chunk.drawState);
        chunk.drawState = 0;
    }
    m_bDrawStatesReady = false;
}

void CoastalWaveSystem::ReleaseGraphics()
{
    ReleaseDrawStates();
    for (WaveChunk& chunk : m_Chunks)
    {
        if (chunk.vertexBuffer)
            Graphics::Renderer::ReleaseVertexBuffer(chunk.vertexBuffer);
        if (chunk.indexBuffer)
            Graphics::Renderer::ReleaseIndexBuffer(chunk.indexBuffer);
        chunk.vertexBuffer = chunk.indexBuffer = 0;
    }
    if (m_pStream)
        Graphics::CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
}

void CoastalWaveSystem::CreateDrawStates(uint16_t firstTexture, uint16_t secondTexture)
{
    if (!m_bBuilt || m_bDrawStatesReady)
        return;
    ReleaseDrawStates(); // those of the last graphics options
    m_uFrameTextures[0] = firstTexture;
    m_uFrameTextures[1] = secondTexture;
    const WaveSettingsEntry* s = m_Settings.empty() ? nullptr : &m_Settings[0];
    for (WaveChunk& chunk : m_Chunks)
    {
        if (!chunk.vertexBuffer || !chunk.indexBuffer || !s)
            continue;
        Graphics::DrawState state{};
        state.shaderPackage = kWaveTechnique;
        state.primitiveType = 0; // indexed triangle list
        state.primitiveCount = 2 * kSections * chunk.waveCount;
        state.baseVertex = 0;
        state.indexBuffer = chunk.indexBuffer;
        state.vertexBuffer = chunk.vertexBuffer;
        state.textureCount = 5;
        const uint16_t textures[5] = {secondTexture, s->atlasTexture, s->auxTexture, m_uSceneTexture, firstTexture};
        std::memcpy(state.textures, textures, sizeof textures);
        chunk.drawState = Graphics::Renderer::CreateStateBlock(state);
    }
    m_bDrawStatesReady = true;
}

uint32_t CoastalWaveSystem::Render(const RenderView& view, const uint16_t* viewConstants)
{
    if (!m_bEnabled || !m_bDrawStatesReady || !m_pStream || m_Settings.empty())
        return 0;
    const uint32_t copies = view.GetWrapCopyCount();
    const ViewRegion& seen = view.visibleRegion;
    const float region[4] = {seen.minX, seen.minY, seen.maxX, seen.maxY};
    float offsets[kMaxWrapCopies][2] = {};
    for (uint32_t i = 0; i < copies; ++i)
        view.GetWrapCopyOffset(offsets[i], i);
    std::vector<VisibleChunk>& visible = m_Visible;
    CollectVisibleChunks(region, offsets, copies, visible);
    if (uint8_t* bytes = Graphics::Renderer::MapBuffer(m_uConstantSet))
    {
        const WaveConstants constants = MakeConstants(m_Settings[0]);
        std::memcpy(bytes, &constants, sizeof constants);
    }
    uint32_t draws = 0;
    size_t next = 0;
    for (uint32_t i = 0; i < copies; ++i)
    {
        Graphics::CommandSetDesc desc{};
        desc.pipelineTemplate = kWavePipeline;
        desc.targetCount = 1;
        desc.targets = &view.target.colorTarget;
        desc.depthTarget = view.target.depthTarget;
        desc.viewIndex = view.GetViewIndex();
        desc.multiGpu = kSplitAllNodes;
        const uint32_t set = m_pStream->BeginCommandSet(desc, "Waves");
        if (set == Graphics::kNoRecord)
            continue;
        m_pStream->SetResource(0, m_uConstants);
        if (viewConstants)
            m_pStream->SetResource(1, viewConstants[i]);
        for (; next < visible.size() && visible[next].copy == i; ++next)
        {
            const WaveChunk& chunk = m_Chunks[visible[next].chunk];
            // Out of constant memory this frame: the chunk waits for the next one.
            uint8_t* constants = m_pStream->AllocateConstantData(static_cast<uint16_t>(kConstantBlockBytes));
            if (!constants || !chunk.drawState)
                continue;
            std::memcpy(constants, m_States.data() + chunk.firstWave, sizeof(WaveState) * chunk.waveCount);
            // The device draws through the shader package instance (the technique's own).
            m_pStream->Draw(chunk.drawState, m_uConstants, 0);
            ++draws;
        }
        m_pStream->EndCommandSet();
        m_pStream->Submit(set);
    }
    return draws;
}
} // namespace CoastalWaves
