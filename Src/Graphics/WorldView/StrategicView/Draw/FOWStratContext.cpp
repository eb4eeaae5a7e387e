/*
 * Records the strategic view's fog in two stages. Set-up keeps the look and map pointers, places
 * the sprites and then builds the compass lines from positions those sprites yield. Each frame the
 * never-seen plots are batched once as hexagons, the target is cleared, and the batch is replayed
 * for each map copy before the sprites and lines are recorded. Load must come before Create, and
 * Create before Render. Render only records, so Submit has to follow it.
 */
#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"

#include "Graphics/WorldView/FogOfWar/FOWVertexFormats.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Types/Math/Half.h"

#include <algorithm>
#include <cstring>

namespace
{
// Cube coordinates of the six corners relative to the plot's centre. Each triple sums to 0 and is
// the mean of the three plots meeting there: (2/3, -1/3, -1/3) is a third of (0, 0, 0) + (1, -1,
// 0) + (1, 0, -1).
constexpr float kCornerCubes[6][3] = {{2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},
                                      {-1.0f / 3, 2.0f / 3, -1.0f / 3}, {-2.0f / 3, 1.0f / 3, 1.0f / 3},
                                      {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3}};
// Four triangles cover the hexagon without a centre vertex, all wound the same way round. The
// indices follow the corner order of kCornerCubes, so the two tables must change together.
constexpr uint16_t kHexIndices[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
constexpr int32_t kSpriteVariant = 3;
// The decorations' and compass lines' program (the fog's sprite program).
constexpr uint16_t kDecorationProgram = 11;
constexpr uint32_t kDynamicUsage = 1; // written every frame

// Multiplies the cube coordinates as a row vector, with the translation in mRow3. The result is a
// position, so a direction needs the image of (0, 0, 0) subtracted from it.
ZhqVector2 HexToWorld(const ZhqMatrixRow& m, float q, float r, float s)
{
    return {q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x,
            q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y};
}

// False means that no set was opened, so the caller must skip both its draws and EndCommandSet.
bool BeginSet(Graphics::CommandStream& stream, const uint16_t* target, const char* name, uint16_t pass = 0)
{
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = pass;
    desc.targetCount = 1;
    desc.targets = target;
    return stream.BeginCommandSet(desc, name) != Graphics::kNoRecord;
}

// Whether every plot beside (x, y) is never seen too (a plot past the map's top or bottom, or
// past its side when it does not wrap, counts as never seen).
bool AmongNeverSeen(const PlotVisibilityMap& map, int32_t width, int32_t height, bool wraps, int32_t x, int32_t y)
{
    // In row 3 the shift is 1 and the neighbours in rows 2 and 4 are at x and x + 1; in row 2 the
    // shift is 0 and they are at x - 1 and x.
    const int32_t shift = y & 1; // odd rows lie half a hex east
    const int32_t around[6][2] = {
        {x - 1, y}, {x + 1, y}, {x - 1 + shift, y + 1}, {x + shift, y + 1}, {x - 1 + shift, y - 1}, {x + shift, y - 1}};
    const uint8_t* states = map.GetStates();
    for (const auto& [nx, ny] : around)
    {
        if (ny < 0 || ny >= height || (!wraps && (nx < 0 || nx >= width)))
            continue;
        // Adding the width first keeps the remainder from going negative: with 80 columns, -1
        // becomes 79 and 80 becomes 0.
        const int32_t column = (nx + width) % width;
        // Rows are strided by the map's own width, as the width passed in may be the smaller,
        // clipped one.
        if ((states[size_t(ny) * size_t(map.GetWidth()) + size_t(column)] & PlotVisibilityMap::kStateMask) != 0)
            return false;
    }
    return true;
}

// Whether the hexagon lies in the visible world rectangle in some map copy (a view without a
// rectangle sees everything): the device would only clip the rest away.
bool InView(const FOWStratView& view, const FOWBackgroundVertex (&hexagon)[6])
{
    const float* rect = view.view;
    // A rectangle left at its zero default has no area and takes this path, so nothing is culled.
    if (!(rect[2] > rect[0] && rect[3] > rect[1]))
        return true;
    float x0 = hexagon[0].x, x1 = x0, y0 = hexagon[0].y, y1 = y0;
    for (const FOWBackgroundVertex& v : hexagon)
    {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // Only x needs testing per copy, since the copies' y offsets are not considered here.
    if (y1 < rect[1] || y0 > rect[3])
        return false;
    const uint32_t copies = view.copyOffsets ? std::max(view.copyCount, 1u) : 1;
    for (uint32_t i = 0; i < copies; ++i)
    {
        const float offset = view.copyOffsets ? view.copyOffsets[i][0] : 0.0f;
        // A hexagon spanning x 98 to 102 misses a view of 0 to 50 at offset 0, but at offset -100
        // it spans -2 to 2 and is kept.
        if (x1 + offset >= rect[0] && x0 + offset <= rect[2])
            return true;
    }
    return false;
}

bool IsWave(const FOWSystem& look, const FOWSpriteEntry* sprite)
{
    // A wave is recognised by its address, not its content. The pointer must lead into the look's
    // own vectors; a copy of a wave entry would not be found.
    for (const std::vector<FOWSpriteEntry>* waves : {&look.shallowWaves, &look.oceanWaves})
        if (!waves->empty() && sprite >= waves->data() && sprite < waves->data() + waves->size())
            return true;
    return false;
}
} // namespace

void FOWStrat_BackgroundHex(const FOWStratGeometry& geometry, int32_t x, int32_t y, bool viewWraps,
                            FOWBackgroundVertex out[6], float size)
{
    const ZhqMatrixRow& m = geometry.hexToWorld;
    const ZhqVector2 origin = HexToWorld(m, 0.0f, 0.0f, 0.0f);
    // Turns the offset row layout into cube coordinates whose sum is 0: plot (5, 3) gives q = 5 -
    // 1 = 4, r = 3 and s = -7.
    const float q = float(x - (y >> 1)), r = float(y);
    const ZhqVector2 centre = HexToWorld(m, q, r, -q - r);
    const float* rect = geometry.rect;
    for (int i = 0; i < 6; ++i)
    {
        const ZhqVector2 c = HexToWorld(m, kCornerCubes[i][0], kCornerCubes[i][1], kCornerCubes[i][2]);
        // Subtracting the origin drops the matrix's translation, so size scales the corner's
        // distance from the centre and not the centre itself.
        out[i].x = centre.x + size * (c.x - origin.x);
        out[i].y = centre.y + size * (c.y - origin.y);
        // In a wrapping view the corners may pass the side edge, where they overlap the next map
        // copy instead of being flattened at the seam.
        if (!viewWraps)
            out[i].x = std::clamp(out[i].x, rect[0], rect[2]);
        out[i].y = std::clamp(out[i].y, rect[1], rect[3]);
        // The corner values depend on neither size nor clamping: corner 0 gets 4/3, -2/3, -2/3
        // even when its position was squeezed.
        for (int k = 0; k < 3; ++k)
            out[i].corner[k] = Math::FloatToHalf(2.0f * kCornerCubes[i][k]);
        out[i].corner[3] = Math::FloatToHalf(1.0f);
        for (uint16_t& c4 : out[i].colour)
            c4 = Math::FloatToHalf(1.0f);
    }
}

bool FOWStratContext::Load(FOWSystem& look)
{
    m_pLook = &look;
    m_Sprites.Release();
    // The render context's geometry pool is made of this format.
    if (!FOWEnsureVertexFormat(kFOWBackgroundVertexFormat, sizeof(FOWBackgroundVertex)) || !m_Sprites.Create())
        return false;
    m_BackgroundProgram.Create(kFOWBackgroundProgram, kFOWBackgroundProgram);
    // The buffer is made only once, so loading again keeps the existing one. It holds four
    // vertices for each of kFOWMaxDrawnSprites sprites.
    if (m_SpriteVertices == 0 && FOWEnsureVertexFormat(kFOWPositionUVFormat, kFOWPositionUVStride))
        m_SpriteVertices = Graphics::Renderer::CreateVertexBuffer(kDynamicUsage, kFOWPositionUVFormat,
                                                                  4 * kFOWMaxDrawnSprites, nullptr, 0, 0);
    return m_SpriteVertices != 0;
}

bool FOWStratContext::Create(const PlotVisibilityMap* map, const FOWStratGeometry& geometry)
{
    if (m_pLook == nullptr || map == nullptr)
        return false;
    // Only the pointer is kept, so the map must outlive its use here. Its states are read afresh
    // each frame, so a newly revealed plot loses its hexagon without a Rebuild.
    m_pMap = map;
    // The seed is taken once here, and a later Rebuild places the sprites with the same one.
    m_uSeed = map->GetWaterHash();
    m_Geometry = geometry;
    // The visibility map caps its sides; the walk below never leaves its bytes.
    m_Geometry.width = std::min(geometry.width, map->GetWidth());
    m_Geometry.height = std::min(geometry.height, map->GetHeight());
    m_fWorldWidth = float(m_Geometry.width) * geometry.hexWidth;
    Rebuild();
    return true;
}

void FOWStratContext::PlaceSprites()
{
    FOWPlacementMap placement;
    std::copy(std::begin(m_Geometry.rect), std::end(m_Geometry.rect), placement.rect);
    placement.worldToHex = m_Geometry.worldToHex;
    placement.width = m_Geometry.width;
    placement.height = m_Geometry.height;
    placement.wraps = m_Geometry.wraps;
    placement.hexWidth = m_Geometry.hexWidth;
    placement.map = m_pMap;
    // Waves are dropped after placement, so the remaining instances stay exactly where the
    // placement put them.
    std::vector<FOWSpriteInstance> instances = FOWSprites_Place(*m_pLook, placement, m_uSeed);
    // This view draws no waves.
    std::erase_if(instances, [&](const FOWSpriteInstance& instance) { return IsWave(*m_pLook, instance.sprite); });
    m_Sprites.Build(m_Geometry.rect, std::move(instances));
}

void FOWStratContext::Rebuild()
{
    if (m_pMap == nullptr || m_pLook == nullptr)
        return;
    // The old lines go first, because the early return below would otherwise leave lines belonging
    // to the previous layout.
    m_CompassLines.Release();
    // Must precede the compass records, which read the compass positions and extents from the
    // freshly built sprite field.
    PlaceSprites();
    const auto lines = FOWCompass_Records(m_pLook->compassLineSeparation, m_pLook->compassLineWidth, m_Geometry.rect,
                                          m_Sprites.GetCompassPositions(), m_Sprites.GetCompassExtents());
    if (lines.empty())
        return;
    m_CompassLines.EnsureResourceSet();
    m_CompassLines.Build(lines, m_Geometry.rect, m_Geometry.wraps, m_fWorldWidth,
                         m_pLook->TextureOr(m_pLook->compassLineTexture), 0, 0,
                         static_cast<float>(m_pLook->compassLineTextureHeight));
}

uint32_t FOWStratContext::RenderBackground(const FOWStratView& view, StrategicView::StrategicViewRenderContext& context)
{
    Graphics::CommandStream& stream = *context.m_pStreamSmall;
    Graphics::DrawState state;
    std::memset(&state, 0, sizeof state);
    state.shaderPackage = kFOWBackgroundProgram;
    state.textureCount = 1;
    state.textures[0] = m_pLook->TextureOr(m_pLook->fullFogParchment);
    DynamicBatchBuilder& batch = context.m_DynamicGeometry;
    // The geometry is gathered once, between Begin and End, and its draws are registered before
    // the copies replay them. More copies therefore add draws but no vertices.
    batch.Begin(state, m_BackgroundProgram.instance, 0);
    uint32_t hexes = 0;
    const uint8_t* states = m_pMap->GetStates();
    // Without states no hexagon is added, yet the target is still cleared below.
    for (int32_t y = 0; states && y < m_Geometry.height; ++y)
        for (int32_t x = 0; x < m_Geometry.width; ++x)
        {
            if ((states[size_t(y) * size_t(m_pMap->GetWidth()) + size_t(x)] & PlotVisibilityMap::kStateMask) != 0)
                continue;
            // A plot among never-seen ones takes its own hexagon only: the hexagons of twice the
            // size overlap four deep, which the software device pays for at every pixel of them.
            FOWBackgroundVertex vertices[6];
            const bool inner = AmongNeverSeen(*m_pMap, m_Geometry.width, m_Geometry.height, m_Geometry.wraps, x, y);
            FOWStrat_BackgroundHex(m_Geometry, x, y, view.wraps, vertices, inner ? 1.0f : 2.0f);
            if (!InView(view, vertices))
                continue;
            // Only hexagons the batch accepted are counted, once each however many copies show
            // them.
            if (batch.AddGeometry(vertices, kHexIndices, 6, 12))
                ++hexes;
        }
    batch.End();
    batch.RegisterDraws(stream);

    const float clear[4] = {view.clearColour[0], view.clearColour[1], view.clearColour[2], 1.0f};
    // Cleared once, ahead of the copies' sets; a clear inside the loop would wipe the copies
    // already drawn.
    stream.ClearRT(view.colourTarget, clear);
    // The cap keeps i within m_BackgroundInstances, which has kMaxMapCopies entries.
    const uint32_t copies = std::min(std::max(view.copyCount, 1u), StrategicView::kMaxMapCopies);
    for (uint32_t i = 0; i < copies; ++i)
    {
        if (!BeginSet(stream, &view.colourTarget, "FOWBackground", kFOWBackgroundPass))
            break;
        const uint16_t copyView = view.copyViewConstants ? view.copyViewConstants[i] : 0;
        stream.SetResource(StrategicView::kConstantSetView, copyView);
        // The copy's view block places its hexagons; without an instance over it the draws keep
        // the program's own.
        const uint16_t instance = m_BackgroundInstances[i].For(copyView, copyView, kFOWBackgroundProgram);
        batch.GetDraws().ForEach([&](const BatchDrawRecord& record) {
            if (record.drawHandle != 0 && record.instance != 0)
                stream.Draw(record.drawHandle, instance ? instance : record.instance, record.method);
        });
        stream.EndCommandSet();
    }
    return hexes;
}

uint32_t FOWStratContext::Render(const FOWStratView& view, StrategicView::StrategicViewRenderContext& context)
{
    if (m_pMap == nullptr || m_pLook == nullptr || context.m_pStreamSmall == nullptr)
        return 0;
    // Comes first because it also clears the target that the sprites and lines are drawn on.
    const uint32_t hexes = RenderBackground(view, context);
    Graphics::CommandStream& stream = *context.m_pStreamSmall;
    const uint32_t copies = std::max(view.copyCount, 1u);
    static const float kNoOffset[1][2] = {{0.0f, 0.0f}};
    const float(*offsets)[2] = view.copyOffsets ? view.copyOffsets : kNoOffset;
    // Without offsets the sprites get a single zero offset, whatever copyCount says.
    const uint32_t offsetCount = view.copyOffsets ? copies : 1;
    if (BeginSet(stream, &view.colourTarget, "FOWSprites StratView", kFOWDecorationPass))
    {
        // One set serves all the sprites: the first copy's view block is bound, and the other
        // copies are reached through the offsets given to Draw.
        const uint16_t copyView = view.copyViewConstants ? view.copyViewConstants[0] : 0;
        stream.SetResource(StrategicView::kConstantSetView, copyView);
        // No visibility grid: this view draws every decoration in view.
        m_Sprites.Draw(stream, view.view, offsets, offsetCount, nullptr, kSpriteVariant, 0, 0,
                       view.spriteVertexBuffer ? view.spriteVertexBuffer : m_SpriteVertices,
                       m_DecorationInstances[0].For(copyView, copyView, kDecorationProgram));
        stream.EndCommandSet();
    }
    // Unlike the sprites, the lines are replayed in one set per copy, each with its own view block
    // and offset.
    if (m_CompassLines.GetQuadCount() != 0)
        for (uint32_t i = 0; i < copies; ++i)
        {
            if (!BeginSet(stream, &view.colourTarget, "FOWCompassLines StratView", kFOWDecorationPass))
                break;
            const uint16_t copyView = view.copyViewConstants ? view.copyViewConstants[i] : 0;
            stream.SetResource(StrategicView::kConstantSetView, copyView);
            if (uint8_t* constants = stream.AllocateConstantData(16))
            {
                // Four floats fill the 16 bytes: the copy's x and y offset, then two zeros.
                const float offset[4] = {view.copyOffsets ? view.copyOffsets[i][0] : 0.0f,
                                         view.copyOffsets ? view.copyOffsets[i][1] : 0.0f, 0.0f, 0.0f};
                std::memcpy(constants, offset, sizeof offset);
            }
            m_CompassLines.Draw(stream, true, m_DecorationInstances[i].For(copyView, copyView, kDecorationProgram));
            stream.EndCommandSet();
        }
    return hexes;
}

void FOWStratContext::Submit(StrategicView::StrategicViewRenderContext& context)
{
    if (context.m_pStreamSmall)
        context.m_pStreamSmall->SubmitAll();
}

void FOWStratContext::Shutdown()
{
    for (StrategicView::StrategicViewProgramInstances& instances : m_BackgroundInstances)
        instances.Release();
    for (StrategicView::StrategicViewProgramInstances& instances : m_DecorationInstances)
        instances.Release();
    m_BackgroundProgram.Release();
    if (m_SpriteVertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(m_SpriteVertices);
    // Zeroing the handle lets a later Load make a new buffer and keeps a second Shutdown from
    // releasing this one again.
    m_SpriteVertices = 0;
    // With no map, Render and Rebuild return at once until the next Create.
    m_pMap = nullptr;
    m_CompassLines.Release();
    m_Sprites.Release();
}
