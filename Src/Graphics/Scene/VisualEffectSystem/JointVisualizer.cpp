/*
 * Draws the effect system's live instances as coloured axis lines, one command set per map copy
 * that has lines. Render creates the stream on first use and replaces the vertex buffer when it is
 * too small, maps it, lets WriteVertices fill it, then places each copy's draw from the ranges
 * that call left in m_Ranges. Stream, buffer and capacity persist between calls, so a frame that
 * needs no growth reuses them.
 */
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr uint32_t kLineVertexFormat = 6;
constexpr uint32_t kDynamicUsage = 2;
constexpr uint16_t kPipeline = 43;
constexpr uint16_t kLinesNotIndexed = 5;

JointVertex Vertex(const float p[3], uint32_t colour)
{
    // The braces zero zero0 and zero1 as well, so no stack leftovers reach the vertex buffer.
    JointVertex v{};
    std::memcpy(v.position, p, sizeof v.position);
    v.colour = colour;
    return v;
}
} // namespace

// The renderer may be gone at exit: the owner releases (Release) while it runs.
JointVisualizer::~JointVisualizer() = default;

void JointVisualizer::Release()
{
    // Both handles are cleared after release, so a second call does nothing and a later Render
    // builds everything afresh.
    if (m_uVertexBuffer)
        Renderer::ReleaseVertexBuffer(m_uVertexBuffer);
    m_uVertexBuffer = 0;
    m_uCapacity = 0;
    if (m_pStream)
        CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
}

uint32_t JointVisualizer::WriteVertices(const VisualEffectSystem& effects, uint32_t copyCount, JointVertex* out,
                                        uint32_t capacity, JointLineRange (&ranges)[kCopies])
{
    // All four ranges are cleared, not just those below copyCount, because Render walks all of
    // them and would otherwise draw a previous call's lines.
    for (JointLineRange& range : ranges)
        range = JointLineRange{};
    const uint32_t uint32Colours[3] = {kRed, kGreen, kBlue};
    uint32_t written = 0;
    for (uint32_t c = 0; c < std::min(copyCount, kCopies); ++c)
    {
        ranges[c].firstVertex = written;
        for (uint32_t i = 0; i < effects.GetLiveCount(); ++i)
        {
            const VFXInstance& instance = effects.GetInstance(i);
            // An instance is written whole or skipped: at capacity 6 the first passes (0 + 6) and
            // a second fails (6 + 6 > 6). Its single view matches at most one copy, so six
            // vertices per live instance are enough for all copies together.
            if (instance.view != c || written + kVerticesPerInstance > capacity)
                continue;
            for (uint32_t axis = 0; axis < 3; ++axis)
            {
                float end[3];
                for (int k = 0; k < 3; ++k)
                    end[k] = instance.position[k] + instance.rotation[axis][k] * kAxisLength;
                out[written++] = Vertex(instance.position, uint32Colours[axis]);
                out[written++] = Vertex(end, uint32Colours[axis]);
            }
            ranges[c].lineCount += 3;
        }
    }
    return written;
}

void JointVisualizer::Render(const VisualEffectSystem& effects, uint32_t worker, uint16_t colour, uint16_t depth,
                             uint32_t copyCount, const VFXTextureRecord& textures)
{
    // Cleared before the early returns, so a call that draws nothing reports 0.
    m_uLastSets = 0;
    if ((effects.GetFlags() & VisualEffectSystem::kDrawJoints) == 0 || effects.GetLiveCount() == 0)
        return;
    if (!m_pStream)
        m_pStream = CommandStream::Create({4096, 0, 0, 4096, 64, 0, 64, 0, 0}, worker);
    if (!m_pStream)
        return;
    const uint32_t needed = kVerticesPerInstance * effects.GetLiveCount();
    if (m_uCapacity < needed)
    {
        // The line format is the shader package's; without the package it is ours.
        if (GetVertexFormatStride(kLineVertexFormat) == 0)
            RegisterVertexFormatStride(kLineVertexFormat, sizeof(JointVertex));
        if (m_uVertexBuffer)
            Renderer::ReleaseVertexBuffer(m_uVertexBuffer);
        // Zeroed before the creation: if that fails, the next call finds 0 below needed and tries
        // again instead of mapping a missing buffer.
        m_uCapacity = 0;
        m_uVertexBuffer = Renderer::CreateVertexBuffer(kDynamicUsage, kLineVertexFormat, needed, nullptr, 0, 0);
        if (!m_uVertexBuffer)
            return;
        m_uCapacity = needed;
    }
    auto* vertices = reinterpret_cast<JointVertex*>(Renderer::MapVertexBuffer(m_uVertexBuffer));
    if (!vertices)
        return;
    WriteVertices(effects, copyCount, vertices, m_uCapacity, m_Ranges);

    for (uint32_t c = 0; c < kCopies; ++c)
    {
        if (m_Ranges[c].lineCount == 0 || textures.base == 0)
            continue;
        DrawState state{};
        state.primitiveType = kLinesNotIndexed;
        state.primitiveCount = m_Ranges[c].lineCount;
        // All copies share one buffer, so each draw starts at its own vertex: after two instances
        // in copy 0, copy 1 starts at 12.
        state.firstIndex = m_Ranges[c].firstVertex;
        state.vertexBuffer = m_uVertexBuffer;
        const uint32_t record = m_pStream->AddStateRecord(state);
        // A failed record or command set costs only this copy; the loop goes on with the others.
        if (record == 0)
            continue;
        if (m_pStream->BeginCommandSet(kPipeline, 1, &colour, depth, nullptr, 0, "JointVisualizer", 0) == kNoRecord)
            continue;
        m_pStream->SetResource(0, textures.base);
        m_pStream->SetResource(1, textures.copies[c]);
        m_pStream->Draw(record, 0, 0);
        m_pStream->EndCommandSet();
        ++m_uLastSets;
    }
    if (m_uLastSets)
        m_pStream->SubmitAll();
}
} // namespace Graphics
