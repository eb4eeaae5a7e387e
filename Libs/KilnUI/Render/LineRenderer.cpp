/*
 * Collects polylines in one shared point array, with a start and a count for each strip, and turns
 * them into draws on Submit. Initialize makes the two pipelines that Submit needs; points go in
 * through BeginStrip and AddPoint, or AddLine. Submit cuts each strip into chunks, copies a
 * chunk's points into a constant record and draws segments and joints from it. It then clears the
 * collection, so lines must be added again for the next draw.
 */
#include "KilnUI/Render/LineRenderer.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <cstring>

namespace KilnUI
{
namespace
{
constexpr uint16_t kLinePackage = 74;

uint32_t MakePipeline()
{
    Graphics::DrawState state;
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = kLinePackage;
    // The shaders read the points from the draw's record: no vertex buffer, as the line control.
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        state.indexBuffer = manager->GetQuadIndexBuffer();
    return Graphics::Renderer::CreateStateBlock(state);
}

// `offset` counts bytes and advances by 4 per value.
void PutFloats(uint8_t* record, uint32_t offset, std::initializer_list<float> values)
{
    for (float value : values)
    {
        std::memcpy(record + offset, &value, 4);
        offset += 4;
    }
}
} // namespace

bool LineRenderer::Initialize(uint32_t pointCapacity)
{
    // Releases the pipelines of an earlier Initialize before their handles are overwritten.
    Destroy();
    m_uSegmentPipeline = MakePipeline();
    m_uJointPipeline = MakePipeline();
    m_Points.reserve(pointCapacity);
    Clear();
    return m_uSegmentPipeline != 0 && m_uJointPipeline != 0;
}

void LineRenderer::BeginStrip()
{
    m_Strips.push_back(Strip{int32_t(m_Points.size()), 0});
    // Kept as an index because m_Strips may move its storage when it grows.
    m_iCurrentStrip = int64_t(m_Strips.size()) - 1;
}

void LineRenderer::AddPoint(const Point& point)
{
    if (m_iCurrentStrip < 0)
        return;
    m_Points.push_back(point);
    ++m_Strips[size_t(m_iCurrentStrip)].count;
}

void LineRenderer::AddLine(const Point& a, const Point& b)
{
    m_Strips.push_back(Strip{int32_t(m_Points.size()), 2});
    m_Points.push_back(a);
    m_Points.push_back(b);
    // Points are appended to the end of the shared array, so a strip left open across this line
    // would no longer be contiguous.
    m_iCurrentStrip = -1;
}

void LineRenderer::Clear()
{
    m_Points.clear();
    m_Strips.clear();
    m_iCurrentStrip = -1;
}

void LineRenderer::DrawChunk(Graphics::CommandStream* stream, uint32_t pipeline, uint16_t primitive, uint16_t variant,
                             uint32_t primitives)
{
    Graphics::DrawState state;
    if (!Graphics::Renderer::CopyStateBlock(pipeline, state))
        return;
    state.primitiveType = primitive;
    state.primitiveCount = primitives;
    state.firstIndex = 0;
    const uint32_t id = stream->AddStateRecord(state);
    // Both 0 and kNoRecord mean the state was not recorded, and the draw is skipped.
    if (id == 0 || id == Graphics::kNoRecord)
        return;
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("UILineShader");
    stream->Draw(id, shaders ? shaders->instance : 0, variant);
}

void LineRenderer::Submit(Graphics::CommandStream* stream, const ZhqMatrixRow& transform, const ZhqVector2& offset,
                          float alpha, const ZhqVector4& color)
{
    PLATFORM_PROFILE_SCOPE("LineRenderer_SubmitClipped", 0.01);
    if (stream != nullptr)
    {
        for (const Strip& strip : m_Strips)
        {
            uint32_t start = uint32_t(strip.start);
            uint32_t remaining = uint32_t(strip.count);
            // A strip with fewer than two points draws nothing.
            while (remaining > 1)
            {
                const uint32_t count = std::min(remaining, kMaxChunkPoints);
                uint8_t* record = stream->AllocateConstantData(uint16_t(RecordBytes(count)));
                // Without room for the record the rest of this strip is given up; the next strips
                // are still tried.
                if (record == nullptr)
                    break;
                PutFloats(record, 0, {1.0f, 1.0f, 1.0f, 1.0f});
                PutFloats(record, 16, {offset.x, offset.y});
                PutFloats(record, 28, {alpha});
                PutFloats(record, 32, {1.0f, 1.0f, 0.0f, 0.0f});
                PutFloats(record, 48, {color.x, color.z, color.y, color.w});
                std::memcpy(record + 64, &transform, 64);
                // Byte 128 is where the eight 16-byte blocks counted by RecordBytes end.
                std::memcpy(record + 128, &m_Points[start], size_t(count) * sizeof(Point));
                // A chunk with more to follow leaves its last segment to the next one. For 200
                // points the first chunk draws 126 segments and 126 joints, the second starts at
                // point 126 with 74 points and draws 73 and 72: 199 segments and 198 joints in
                // total, none twice.
                DrawChunk(stream, m_uSegmentPipeline, kSegmentPrimitive, kSegmentVariant,
                          remaining > count ? count - 2 : count - 1);
                if (count > 2)
                    DrawChunk(stream, m_uJointPipeline, kJointPrimitive, kJointVariant, count - 2);
                if (remaining <= count)
                    break;
                start += kChunkStep;
                remaining -= kChunkStep;
            }
        }
    }
    // Runs for a null stream too, so undrawn points do not pile up.
    Clear();
}

void LineRenderer::Destroy()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Point>().swap(m_Points);
    std::vector<Strip>().swap(m_Strips);
    m_iCurrentStrip = -1;
    if (m_uSegmentPipeline)
        Graphics::Renderer::ReleaseStateBlock(m_uSegmentPipeline);
    if (m_uJointPipeline)
        Graphics::Renderer::ReleaseStateBlock(m_uJointPipeline);
    // Zeroed handles make a second Destroy harmless, such as the destructor's after an explicit
    // call.
    m_uSegmentPipeline = m_uJointPipeline = 0;
}
} // namespace KilnUI
