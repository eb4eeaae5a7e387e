/*
 * Keeps one arrow for each pair that lies on the map and draws those aimed at the focused plot, as
 * an arched tube and a head model. AddArrows works out the placement once, Focus marks the arc as
 * stale, Update builds the first matching arrow's arc into the single shared vertex buffer, and
 * Render records the draws for each wrap copy. Load has to come first, since AddArrows does
 * nothing without resources and Render nothing without a stream. Update has to run after Focus for
 * the vertices to match the focused arrow.
 */
#include "Graphics/WorldView/Overlays/RangeArrows.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr char kDefaultArt[] = "DefaultRangeArrows";
constexpr uint16_t kConstantSlot = 0;

// The world centre of a plot through the hex-to-world rows (q, r, s, origin).
void PlotCentre(const ZhqMatrixRow& m, int32_t x, int32_t y, float out[2])
{
    // Offset columns become hex axes whose sum is zero: every two rows take one column off q. Plot
    // (3, 2) gives q = 2, r = 2, s = -4.
    const float q = static_cast<float>(x - (y >> 1));
    const float r = static_cast<float>(y);
    const float s = -(q + r);
    out[0] = q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x;
    out[1] = q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y;
}

float Length(const RangeArrow& arrow)
{
    const float dx = arrow.toWorld[0] - arrow.fromWorld[0];
    const float dy = arrow.toWorld[1] - arrow.fromWorld[1];
    return std::sqrt(dx * dx + dy * dy);
}

ZhqMatrixRow Translation(float x, float y, float z)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow3 = {x, y, z, 1.0f};
    return m;
}
} // namespace

RangeArrows::~RangeArrows()
{
    Init();
}

// Releases what Load made. Handles are zeroed after release, so it can run repeatedly, as it does
// from both Load and the destructor. The focus, the flags and the head callback are not reset
// here.
void RangeArrows::Init()
{
    for (uint16_t& buffer : m_HeadConstants)
    {
        if (buffer)
            Graphics::Renderer::ReleaseConstantSet(buffer);
        buffer = 0;
    }
    m_Arrows.clear();
    if (m_Stream)
        Graphics::CommandStream::Destroy(m_Stream);
    m_Stream = nullptr;
    if (m_ArcIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_ArcIndexBuffer);
    if (m_ArcVertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_ArcVertexBuffer);
    m_ArcIndexBuffer = m_ArcVertexBuffer = 0;
    m_Resources = nullptr;
}

bool RangeArrows::Load(RangeArrowResources* resources)
{
    Init();
    m_Resources = resources;
    // The instance values are copied, so a later change to the resources' handle sets goes unseen
    // until the next Load.
    m_ArcInstance = resources ? resources->arc.instance : 0;
    m_HeadInstance = resources ? resources->head.instance : 0;
    // One buffer per wrap copy, because Render writes that copy's own view-projection into it.
    for (uint16_t& buffer : m_HeadConstants)
        buffer = Graphics::Renderer::CreateConstantSet(0, kHeadViewBytes);
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.uploadSpace = 114688;
    desc.commandSets = 8;
    desc.stateRecords = 1024;
    m_Stream = Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
    // The triangles join the same vertices whatever the arc's shape, so the indices are filled
    // once; the vertex buffer starts without data and is filled by Update.
    uint16_t indices[kArcIndices];
    BuildArcIndices(indices);
    m_ArcIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kArcIndices, indices, 0, 0);
    // The buffer needs the vertex size before the shader package registers its layout.
    if (Graphics::GetVertexFormatStride(kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kVertexFormat, sizeof(RangeArcVertex));
    m_ArcVertexBuffer = Graphics::Renderer::CreateVertexBuffer(1, kVertexFormat, kArcVertices, nullptr, 0, 0);
    const float params[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(m_ArcParams, params, sizeof params);
    m_Focus = kNoFocus;
    return m_Stream != nullptr && m_ArcIndexBuffer != 0 && m_ArcVertexBuffer != 0;
}

void RangeArrows::AddArrows(const RangeArrowPair* pairs, uint32_t count)
{
    if (pairs == nullptr || count == 0 || m_Resources == nullptr || m_Resources->arts.empty())
        return;
    // Every arrow takes its look from this one named art; without it no arrow is added, however
    // many arts are loaded.
    const RangeArrowArt* art = m_Resources->FindArt(Platform::HashString(kDefaultArt));
    if (art == nullptr)
        return;
    const int32_t width = m_Resources->mapSize[0];
    const int32_t height = m_Resources->mapSize[1];
    const auto onMap = [&](int32_t x, int32_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
    for (uint32_t i = 0; i < count; ++i)
    {
        const RangeArrowPair& pair = pairs[i];
        // Pairs come from scripts: one off the map has no plot to aim from or at.
        if (!onMap(pair.fromX, pair.fromY) || !onMap(pair.toX, pair.toY))
            continue;
        RangeArrow arrow;
        PlotCentre(m_Resources->hexToWorld, pair.fromX, pair.fromY, arrow.fromWorld);
        // The shorter way across the seam.
        int32_t tx = pair.toX;
        // On a map 80 columns wide, going from column 78 to 2 is a difference of -76, below -40,
        // so tx becomes 82: four columns onward instead of 76 back. A difference of exactly half
        // the width is left alone.
        if (tx - pair.fromX > width / 2)
            tx -= width;
        else if (tx - pair.fromX < -(width / 2))
            tx += width;
        PlotCentre(m_Resources->hexToWorld, tx, pair.toY, arrow.toWorld);
        // The key uses the column on the map, not the unwrapped tx, or Focus would miss arrows
        // that cross the seam.
        arrow.group = GroupOf(pair.toX, pair.toY);
        arrow.halfWidth = art->width / 2.0f;
        arrow.halfThickness = art->thickness / 2.0f;
        arrow.height = art->height;
        arrow.animSpeed = art->animSpeed;
        arrow.texture = art->texture;
        arrow.headModel = art->headModel;
        const float dx = arrow.toWorld[0] - arrow.fromWorld[0];
        const float length = Length(arrow);
        // An arrow onto its own plot has no direction: it keeps +x.
        const float c = length > 0.0f ? std::clamp(dx / length, -1.0f, 1.0f) : 1.0f;
        float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        // The square root loses the sign of the sine, so it is taken from the rows. This holds for
        // a matrix in which world y rises with the row.
        if (pair.fromY > pair.toY)
            s = -s;
        ZhqMatrixRow rotation = ZhqMatrixRow::Identity();
        // The first row is where local +x ends up: a target straight along +y has c = 0 and s = 1,
        // which turns (1, 0) into (0, 1).
        rotation.mRow0 = {c, s, 0.0f, 0.0f};
        rotation.mRow1 = {-s, c, 0.0f, 0.0f};
        // The rotation is applied before the move, so the arrow turns about its own start and not
        // about the world origin.
        arrow.transform = ZhqMatrixRow::Multiply(rotation, Translation(arrow.fromWorld[0], arrow.fromWorld[1], 0.0f));
        m_Arrows.push_back(arrow);
        // An arc asked for before these arrows waits for the next focus.
        flags = static_cast<uint8_t>(flags & ~1u);
    }
}

void RangeArrows::Focus(int32_t x, int32_t y)
{
    // Only marks the work; Update does it. Growth is not reset, so an arrow focused again without
    // Unfocus in between carries on from the time it had reached.
    flags |= 1u;
    m_Focus = GroupOf(x, y);
}

RangeArrow* RangeArrows::FirstOfFocus()
{
    // The first in order of adding wins. Update and Unfocus both search this way, so the arrow
    // whose arc was built is the one whose time is reset.
    for (RangeArrow& arrow : m_Arrows)
        if (arrow.group == m_Focus)
            return &arrow;
    return nullptr;
}

void RangeArrows::Unfocus()
{
    // The search goes by m_Focus, so the reset has to come before the focus is forgotten.
    if (RangeArrow* arrow = FirstOfFocus())
        arrow->animTime = 0.0f;
    // kNoFocus equals GroupOf(-1, -1), a plot AddArrows rejects, so on maps under 65535 plots a
    // side no arrow matches it.
    m_Focus = kNoFocus;
}

bool RangeArrows::HasArrow(uint32_t group) const
{
    return std::any_of(m_Arrows.begin(), m_Arrows.end(), [&](const RangeArrow& a) { return a.group == group; });
}

void RangeArrows::BuildArc(float length, float height, float halfWidth, float halfThickness,
                           RangeArcVertex (&out)[kArcVertices])
{
    for (uint32_t j = 0; j <= kSegments; ++j)
    {
        const float x = length * static_cast<float>(j) / static_cast<float>(kSegments);
        const float half = x - length / 2.0f;
        // Flat for an arrow of no length (the parabola would divide by zero).
        const float z = length > 0.0f ? height - half * half * 4.0f * height / (length * length) : 0.0f;
        const float u = static_cast<float>(j) / static_cast<float>(kSegments);
        // Each ring goes round the tube: top at -y, top at +y, bottom at +y, bottom at -y.
        // BuildArcIndices counts on this order.
        out[4 * j + 0] = {x, -halfWidth, z + halfThickness, u, 0.0f};
        out[4 * j + 1] = {x, halfWidth, z + halfThickness, u, 1.0f};
        out[4 * j + 2] = {x, halfWidth, z - halfThickness, u, 0.0f};
        out[4 * j + 3] = {x, -halfWidth, z - halfThickness, u, 1.0f};
    }
}

void RangeArrows::BuildArcIndices(uint16_t (&out)[kArcIndices])
{
    uint32_t n = 0;
    for (uint32_t j = 1; j <= kSegments; ++j)
    {
        // First vertices of the previous and the current ring: 0 and 4 for the first segment. The
        // highest index is 4 * 64 + 3 = 259, well within 16 bits.
        const uint16_t P = static_cast<uint16_t>(4 * (j - 1));
        const uint16_t C = static_cast<uint16_t>(4 * j);
        // Two triangles for each of the four walls, in the order top, -y side, bottom, +y side.
        // The tube's ends stay open.
        const uint16_t segment[24] = {P,
                                      C,
                                      static_cast<uint16_t>(C + 1),
                                      P,
                                      static_cast<uint16_t>(C + 1),
                                      static_cast<uint16_t>(P + 1),
                                      static_cast<uint16_t>(P + 3),
                                      static_cast<uint16_t>(C + 3),
                                      C,
                                      static_cast<uint16_t>(P + 3),
                                      C,
                                      P,
                                      static_cast<uint16_t>(P + 3),
                                      static_cast<uint16_t>(C + 2),
                                      static_cast<uint16_t>(C + 3),
                                      static_cast<uint16_t>(P + 3),
                                      static_cast<uint16_t>(P + 2),
                                      static_cast<uint16_t>(C + 2),
                                      static_cast<uint16_t>(P + 2),
                                      static_cast<uint16_t>(C + 1),
                                      static_cast<uint16_t>(C + 2),
                                      static_cast<uint16_t>(P + 2),
                                      static_cast<uint16_t>(P + 1),
                                      static_cast<uint16_t>(C + 1)};
        std::memcpy(out + n, segment, sizeof segment);
        n += 24;
    }
}

void RangeArrows::Update(int32_t workerIndex)
{
    (void)workerIndex;
    if (!(flags & 1u))
        return;
    if (RangeArrow* arrow = FirstOfFocus())
    {
        // There is one vertex array and one buffer for all arrows, so building this arc overwrites
        // the one before. The array is filled even without a buffer, and GetArcVertices exposes
        // it.
        BuildArc(Length(*arrow), arrow->height, arrow->halfWidth, arrow->halfThickness, m_ArcVertices);
        arrow->primitiveCount = kArcTriangles;
        if (m_ArcVertexBuffer)
            Graphics::Renderer::UpdateVertexBuffer(m_ArcVertexBuffer, m_ArcVertices);
    }
    // Cleared even when no arrow matched, so arrows added later need another Focus before an arc
    // is built.
    flags = static_cast<uint8_t>(flags & ~1u);
}

void RangeArrows::Render(const RenderView& view, const uint16_t* copyConstants, uint32_t workerIndex)
{
    (void)workerIndex;
    if (m_Stream == nullptr)
        return;
    Graphics::CommandStream& stream = *m_Stream;
    // The cap is the size of m_HeadConstants, which is indexed by copy below. When copyConstants
    // is given, it has to hold at least this many entries.
    const uint32_t copies = std::min(view.GetWrapCopyCount(), kMaxCopies);
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPass;
    desc.targetCount = 1;
    desc.targets = &view.target.colorTarget;
    desc.depthTarget = view.target.depthTarget;
    desc.viewIndex = view.GetViewIndex();
    for (uint32_t i = 0; i < copies; ++i)
    {
        // Declared outside the arrow loop because the head pass below reads the value the arc pass
        // leaves behind. It stays 1, the full arc, if the arc's command set cannot begin.
        float growth = 1.0f;
        if (stream.BeginCommandSet(desc, "WorldView RangedArrow") != Graphics::kNoRecord)
        {
            if (copyConstants)
                stream.SetResource(kConstantSlot, copyConstants[i]);
            for (RangeArrow& arrow : m_Arrows)
            {
                if (arrow.group != m_Focus)
                    continue;
                // The growth advances once per map copy drawn.
                if (arrow.animSpeed > 0.0f && arrow.animTime * arrow.animSpeed < 1.0f)
                {
                    arrow.animTime += view.frameTime;
                    growth = arrow.animTime * arrow.animSpeed;
                }
                else
                    growth = 1.0f;
                // The other arrows of the group have no arc and draw nothing.
                if (arrow.primitiveCount == 0)
                    continue;
                Graphics::DrawState state = {};
                state.shaderPackage = kArcProgram;
                state.primitiveCount = arrow.primitiveCount;
                state.indexBuffer = m_ArcIndexBuffer;
                state.vertexBuffer = m_ArcVertexBuffer;
                state.textureCount = 2;
                state.textures[0] = arrow.texture;
                const uint32_t record = stream.AddStateRecord(state);
                RangeArcConstants block = {};
                block.transform = arrow.transform;
                std::memcpy(block.arcParams, m_ArcParams, sizeof block.arcParams);
                block.growth = growth;
                if (uint8_t* constants = stream.AllocateConstantData(sizeof block))
                    std::memcpy(constants, &block, sizeof block);
                stream.Draw(record, m_ArcInstance, 0);
            }
            const uint32_t set = stream.EndCommandSet();
            if (set != Graphics::kNoRecord)
                stream.Submit(set);
        }
        // Heads go into a command set of their own. If it cannot begin, the loop moves on to the
        // next copy, and the arc already submitted stays.
        if (stream.BeginCommandSet(desc, "WorldView RangedArrowHead") == Graphics::kNoRecord)
            continue;
        if (uint8_t* block = m_HeadConstants[i] ? Graphics::Renderer::MapBuffer(m_HeadConstants[i]) : nullptr)
        {
            const ZhqMatrixRow viewProjection = view.GetCopyViewProjection(i);
            // The matrix takes 64 bytes and this scale the next 4, within the 80 reserved in Load.
            // A zoom of 0 gives 0 instead of a division by zero.
            const float inverseScale = view.zoom != 0.0f ? 1.0f / view.zoom : 0.0f;
            std::memcpy(block, &viewProjection, sizeof viewProjection);
            std::memcpy(block + sizeof viewProjection, &inverseScale, sizeof inverseScale);
            stream.SetResource(kConstantSlot, m_HeadConstants[i]);
        }
        for (const RangeArrow& arrow : m_Arrows)
        {
            // Unlike the arc pass, this one does not look at primitiveCount, so arrows of the
            // group without a built arc can still get a head.
            if (arrow.group != m_Focus || arrow.headModel == nullptr)
                continue;
            // Without a callback from SetHeadDraw no head is drawn.
            const uint32_t headState = m_HeadDraw ? m_HeadDraw(arrow.headModel) : 0;
            if (headState == 0)
                continue;
            const float length = Length(arrow);
            const float h = arrow.height;
            // The same parabola as in BuildArc, written as h - k * v * v with v measured from the
            // middle. Length 8, height 2 and growth 0.25 give k = 0.125, v = -2 and a height of
            // 1.5, which is BuildArc's z at x = 2.
            const float k = length > 0.0f ? 4.0f * h / (length * length) : 0.0f;
            const float v = length * growth - length / 2.0f;
            // The head sits on the arc at the growth and follows its slope.
            ZhqMatrixRow rotation;
            // The slope of that parabola is -2 * k * v, so 0.5 in the same example, or about 27
            // degrees. The last angle is a fixed quarter turn.
            ZhqMatrixRow::RotationYawPitchRoll(rotation, -std::atan(-2.0f * k * v), 0.0f, 1.5707964f);
            const ZhqMatrixRow onArc = Translation(length * growth, 0.0f, h - v * v * k);
            RangeHeadConstants head = {};
            // The head is tilted first, then moved along the arc in the arrow's own space, and
            // only then turned and placed in the world with the arrow.
            head.world = ZhqMatrixRow::Multiply(ZhqMatrixRow::Multiply(rotation, onArc), arrow.transform);
            head.scale0[0] = head.scale0[1] = 1.0f;
            head.scale1[0] = head.scale1[1] = 1.0f;
            if (uint8_t* constants = stream.AllocateConstantData(sizeof head))
                std::memcpy(constants, &head, sizeof head);
            stream.Draw(headState, m_HeadInstance, 0);
        }
        const uint32_t set = stream.EndCommandSet();
        if (set != Graphics::kNoRecord)
            stream.Submit(set);
    }
}
