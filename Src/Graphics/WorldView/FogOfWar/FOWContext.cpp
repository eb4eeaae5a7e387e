/*
 * Records the fog's drawing for each frame into two command streams, one for the masks and one for
 * the coastlines, sprites and compass lines laid over the world. Load makes the streams and
 * buffers, Create takes on a map and builds its geometry, and Rebuild makes that geometry again
 * from what Create kept. In a frame Update advances the fade, Render records both streams, and the
 * two submit calls send them. The mask stream has to be submitted first, because the decorations
 * sample the fog mask it draws. Shutdown lets go of the map, while Release gives up the graphics
 * resources.
 */
#include "Graphics/WorldView/FogOfWar/FOWContext.h"
#include "Graphics/WorldView/FogOfWar/FOWVertexFormats.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kStreamCopies = 4;
constexpr uint32_t kSpriteVertexCount = 4 * kFOWMaxDrawnSprites;
constexpr uint32_t kFloatTypedFormat = 41;
// RenderMask fills the projection at the start and three rows of 16 bytes from byte 64, up to 112.
// It leaves the rest of the block unwritten.
constexpr uint32_t kMaskConstantBytes = 272;
constexpr uint16_t kMaskProgram = 34;
// The mask's own pipeline: its two targets, no depth.
constexpr uint16_t kMaskPipeline = 99;
constexpr uint16_t kTriangleListNotIndexed = 4;
// Of the mask constants: the hex-to-world rows A, B and C after the projection, which the mask
// shader places each hex's corners by.
constexpr uint32_t kMaskHexRowsAt = 64;
constexpr uint16_t kCoastlineProgram = 35;
// The decorations, compass lines and coastlines: blended over the ground, tested against its depth.
constexpr uint16_t kDecorationPipeline = 89;
// The coast mask: its band into the mask's blue channel.
constexpr uint16_t kCoastMaskProgram = 36;
constexpr uint16_t kCoastMaskPipeline = 36;
// 16 bytes for the batch offset plus 16 for each of 250 hex centres. A batch of more than 250
// hexes would be written past the end of the block.
constexpr uint32_t kBatchConstantBytes = 4016;
// The six corners in fractional cube coordinates, in order around the hex. Each triple sums to 0,
// so HexCentre needs only the first two and derives the third: 2/3 and -1/3 give -1/3.
constexpr float kCornerCubes[6][3] = {{2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},
                                      {-1.0f / 3, 2.0f / 3, -1.0f / 3}, {-2.0f / 3, 1.0f / 3, 1.0f / 3},
                                      {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3}};

Graphics::CommandStream* CreateStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = kStreamCopies * 256;
    desc.nodeDraws = kStreamCopies * 256;
    desc.nodeConstantBudget = 1u << 20;
    desc.commandSets = kStreamCopies * 4;
    desc.stateRecords = kStreamCopies * 256;
    return Graphics::CommandStream::Create(desc, 0);
}

// A program's instance over the constant sets given, which it then holds a reference on each
// of; 0, holding none, when it cannot be made.
uint16_t MakeInstance(const uint16_t* sets, uint32_t count, uint16_t program)
{
    for (uint32_t i = 0; i < count; ++i)
        Graphics::Renderer::AddRefConstantSet(sets[i]);
    const uint16_t instance = Graphics::Renderer::CreateShaderPackageInstance(sets, count, program);
    if (instance == 0)
        for (uint32_t i = 0; i < count; ++i)
            Graphics::Renderer::ReleaseConstantSet(sets[i]);
    return instance;
}

// Takes the pointer by reference to null it, so a repeated Release does nothing more and Render
// sees that there is no stream.
void Destroy(Graphics::CommandStream*& stream)
{
    if (stream)
        Graphics::CommandStream::Destroy(stream);
    stream = nullptr;
}

// The third cube coordinate follows from q + r + s = 0. Each coordinate scales its own matrix row
// and mRow3 adds the translation, so (0, 0) gives the translation itself.
ZhqVector2 HexCentre(const ZhqMatrixRow& m, float q, float r)
{
    const float s = -q - r;
    return {q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x,
            q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y};
}

// A depth of 0 means no depth target. On false no set is open, so the caller must neither draw nor
// call EndCommandSet.
bool BeginSet(Graphics::CommandStream& stream, const uint16_t* targets, uint8_t count, uint16_t depth, const char* name,
              uint16_t pipeline = 0)
{
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = pipeline;
    desc.targetCount = count;
    desc.targets = targets;
    desc.depthTarget = depth;
    return stream.BeginCommandSet(desc, name) != Graphics::kNoRecord;
}
} // namespace

FOWContext::~FOWContext()
{
    Release();
}

void FOWContext::Release()
{
    Destroy(m_pMaskStream);
    Destroy(m_pDecorationStream);
    if (m_SpriteVertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(m_SpriteVertices);
    // This drops only the reference from creation. The mask and coast instances hold their own on
    // the same set until they are released further down.
    if (m_MaskConstants != 0)
        Graphics::Renderer::ReleaseConstantSet(m_MaskConstants);
    if (m_WeightBuffer != 0)
        Graphics::Renderer::ReleaseTexture(m_WeightBuffer);
    if (m_MaskInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_MaskInstance); // and its reference on the constants
    m_MaskInstance = 0;
    if (m_CoastInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_CoastInstance);
    m_CoastInstance = 0;
    m_Decorations.Release();
    m_Coastlines.Release();
    m_SpriteVertices = 0;
    m_MaskConstants = m_WeightBuffer = 0;
    m_Sprites.Release();
    m_CompassLines.Release();
    m_Coast.Release();
    m_LineSet = 0;
}

bool FOWContext::Load()
{
    Release();
    // A false Step or a failed Create at 1 or 2 clears ok and skips everything after it. From 3 on
    // ok stays true, and a stream or constant set that was not made is noticed by its null or zero
    // handle in the test at the end.
    bool ok = Step(1) && m_Sprites.Create();
    ok = ok && Step(2) && m_Coast.Create();
    if (ok && Step(3))
        m_pMaskStream = CreateStream();
    if (ok && Step(4))
        m_pDecorationStream = CreateStream();
    if (ok && Step(5) && FOWEnsureVertexFormat(kFOWPositionUVFormat, kFOWPositionUVStride))
        m_SpriteVertices =
            Graphics::Renderer::CreateVertexBuffer(1, kFOWPositionUVFormat, kSpriteVertexCount, nullptr, 0, 0);
    if (ok && Step(6))
        m_MaskConstants = Graphics::Renderer::CreateConstantSet(2, kMaskConstantBytes);
    if (ok && Step(7))
        m_WeightBuffer =
            Graphics::Renderer::CreateTypedBuffer(1, kFloatTypedFormat, FOWMaskFrame::kWeightFloats, nullptr, 0);
    if (ok && m_MaskConstants != 0 && Step(8))
    {
        // The mask draws read the mask constants (b7) and the look's line block (b8) through
        // their program's instance; it releases what it holds.
        const uint16_t sets[2] = {m_MaskConstants, m_Look.lineConstants};
        // Without the look's line block the instance is made over the mask constants alone, so the
        // mask does not depend on that block.
        m_MaskInstance = MakeInstance(sets, m_Look.lineConstants != 0 ? 2u : 1u, kMaskProgram);
    }
    if (ok && m_MaskConstants != 0 && m_Coast.constants != 0 && Step(9))
    {
        // The coast mask reads the coast constants (b7) and the mask constants (b8).
        const uint16_t sets[2] = {m_Coast.constants, m_MaskConstants};
        m_CoastInstance = MakeInstance(sets, 2, kCoastMaskProgram);
    }
    if (!ok || !m_pMaskStream || !m_pDecorationStream || m_MaskConstants == 0 || m_WeightBuffer == 0 ||
        m_MaskInstance == 0 || m_CoastInstance == 0)
    {
        Platform::LogLinePrintf(u"Renderer.log",
                                "Fog of war: its streams or buffers could not be made; nothing is drawn\r\n");
        // A failed load is undone as a whole. This nulls both streams, which is what Render and
        // the submit calls test.
        Release();
        return false;
    }
    m_LineSet = m_Look.lineResourceSet;
    return true;
}

// The grid is copied, but the map and the flag grid are kept as pointers and must stay alive until
// Shutdown. The look's values are read here, so it has to be loaded before. False, with nothing
// changed, when the map or grid is missing.
bool FOWContext::Create(const WorldViewFogCreateRecord& record)
{
    if (!record.map || !record.grid)
        return false;
    m_pMap = record.map;
    // The seed is kept with the map so that Rebuild passes the same one to sprite placement again.
    m_uSeed = m_pMap->GetWaterHash();
    m_PrimaryOverlay = record.primaryOverlay;
    m_HeightMask = record.terrainHeightMask;
    m_FogMask = record.fogMask;
    m_Grid = *record.grid;
    m_Rect[0] = m_Grid.boundsMin.x;
    m_Rect[1] = m_Grid.boundsMin.y;
    m_Rect[2] = m_Grid.boundsMax.x;
    m_Rect[3] = m_Grid.boundsMax.y;
    // The plot map caps its sides; every per-plot index below stays inside its arrays.
    m_iWidth = m_pMap->GetWidth();
    m_iHeight = m_pMap->GetHeight();
    m_bWraps = record.wraps;
    m_fHexWidth = record.hexWidth;
    // The distance in x by which compass lines are shifted when they cross the seam: 80 columns of
    // width 2 make 160.
    m_fWorldWidth = static_cast<float>(m_iWidth) * m_fHexWidth;
    // The grid is handed on without its size, so one that does not match the map would be read
    // with the wrong row length. It is dropped instead.
    const bool flagsFit = record.flagWidth == m_iWidth && record.flagHeight == m_iHeight;
    m_pFlags = flagsFit ? record.flagGrid : nullptr;
    m_bEnabled = true;
    m_bLoggedFirstFrame = false;
    // Placement comes before BuildCompassLines, which reads the positions and extents of the roses
    // placed here.
    PlaceSprites();
    // The coast lines are read now: an art reload rebuilds the mesh from what they gave.
    m_CoastGeometry = record.coastSplines ? FOWCoast_Build(*record.coastSplines) : FOWCoastGeometry{};
    m_Coast.Build(m_CoastGeometry, m_Look.coastalWavesExtrude, m_Look.coastalWavesTiling);
    BuildCompassLines();
    Platform::LogLinePrintf(
        u"Renderer.log",
        "Fog of war: a map of %dx%d plots, %u look textures loaded, %zu sprites placed (%zu compass "
        "roses), %u compass line quads\r\n",
        m_iWidth, m_iHeight, m_Look.texturesLoaded, m_Sprites.GetInstances().size(),
        m_Sprites.GetCompassPositions().size(), m_CompassLines.GetQuadCount());
    return true;
}

void FOWContext::PlaceSprites()
{
    FOWPlacementMap placement;
    std::copy(std::begin(m_Rect), std::end(m_Rect), placement.rect);
    placement.worldToHex = m_Grid.worldToHex;
    placement.width = m_iWidth;
    placement.height = m_iHeight;
    placement.wraps = m_bWraps;
    placement.hexWidth = m_fHexWidth;
    placement.map = m_pMap;
    m_Sprites.Build(m_Rect, FOWSprites_Place(m_Look, placement, m_uSeed));
}

void FOWContext::BuildCompassLines()
{
    // Released before the early return, so that a look or map that gives no lines does not keep
    // the quads built earlier.
    m_CompassLines.Release();
    const auto lines = FOWCompass_Records(m_Look.compassLineSeparation, m_Look.compassLineWidth, m_Rect,
                                          m_Sprites.GetCompassPositions(), m_Sprites.GetCompassExtents());
    if (lines.empty())
        return;
    m_CompassLines.EnsureResourceSet();
    m_CompassLines.Build(lines, m_Rect, m_bWraps, m_fWorldWidth, m_Look.TextureOr(m_Look.compassLineTexture),
                         m_PrimaryOverlay, m_FogMask, static_cast<float>(m_Look.compassLineTextureHeight));
}

// Uses the rectangle, seed and coast geometry kept by Create, so the spline set is not needed
// again. Does nothing before Create or after Shutdown.
void FOWContext::Rebuild()
{
    if (!m_pMap)
        return;
    m_CompassLines.Release();
    PlaceSprites();
    m_Coast.Build(m_CoastGeometry, m_Look.coastalWavesExtrude, m_Look.coastalWavesTiling);
    BuildCompassLines();
}

void FOWContext::Update(const WorldViewFogFrame& frame)
{
    if (!m_pMap || !m_pMap->GetStates())
        return;
    // Bit 3 marks a view that does not wrap: flags of 0x8 give false, and 0 gives true.
    const bool wrapsX = (frame.flags & 0x8u) == 0;
    const FOWPlotRect rect = FOWContext_GetViewPlotRect(m_Grid.worldToHex, frame.visibleMin, frame.visibleMax, wrapsX,
                                                        true, m_iWidth, m_iHeight);
    FOWFade_Update(*m_pMap, rect, frame.elapsed);
}

void FOWContext::Render(const WorldViewFogRenderRecord& record)
{
    if (!m_pMaskStream || !m_pDecorationStream)
        return;
    // Both streams are emptied before any decision, so a frame without fog cannot submit the
    // previous frame's draws again.
    m_pMaskStream->Reset();
    m_pDecorationStream->Reset();
    m_bRecordedLook = m_bEnabled && m_pMap && m_bMaskShown;
    if (!m_bRecordedLook)
    {
        static constexpr float kOne[4] = {1.0f, 1.0f, 1.0f, 1.0f}, kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Even with no fog to record the masks are cleared, or they would still hold the last fog
        // drawn into them. The height mask becomes 1 in every channel here, unlike the clear in
        // RenderMask.
        m_pMaskStream->ClearRT(m_HeightMask, kOne);
        m_pMaskStream->ClearRT(m_FogMask, kZero);
        return;
    }
    // The mask goes into its own stream. The other three share the decoration stream and are
    // blended in this order, so sprites lie over coastlines and compass lines over both.
    RenderMask(record);
    RenderCoastlines(record);
    RenderSprites(record);
    RenderCompassLines(record);
}

void FOWContext::RenderMask(const WorldViewFogRenderRecord& record)
{
    Graphics::CommandStream& stream = *m_pMaskStream;
    if (uint8_t* constants = Graphics::Renderer::MapBuffer(m_MaskConstants))
    {
        std::memcpy(constants, &record.maskProjection, sizeof record.maskProjection);
        const ZhqMatrixRow& m = m_Grid.hexToWorld;
        // Only the three axis rows go up, without the translation in mRow3; the hex centres are
        // sent separately with each batch.
        const float rows[3][4] = {
            {m.mRow0.x, m.mRow0.y, 0.0f, 0.0f}, {m.mRow1.x, m.mRow1.y, 0.0f, 0.0f}, {m.mRow2.x, m.mRow2.y, 0.0f, 0.0f}};
        std::memcpy(constants + kMaskHexRowsAt, rows, sizeof rows);
    }
    static constexpr float kMaskClear[4] = {0.0f, 0.0f, 0.0f, 0.0f}, kHeightClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clears come before the early returns, so a buffer that cannot be mapped leaves empty
    // masks and not those of an earlier frame.
    stream.ClearRT(m_FogMask, kMaskClear);
    stream.ClearRT(m_HeightMask, kHeightClear);
    auto* weights = reinterpret_cast<float*>(Graphics::Renderer::MapBufferTexture(m_WeightBuffer));
    if (!weights)
        return; // the coastline mask needs the mask too
    const uint16_t targets[2] = {m_FogMask, m_HeightMask};
    if (!BeginSet(stream, targets, 2, 0, "FOWMask", kMaskPipeline))
        return;
    stream.SetResource(0, m_MaskConstants);
    FOWMaskSource source;
    source.map = m_pMap;
    source.flagGrid = m_pFlags;
    source.wraps = m_bWraps;
    source.hexToWorld = m_Grid.hexToWorld;
    const FOWPlotRect rect = FOWContext_GetViewPlotRect(m_Grid.worldToHex, record.visibleMin, record.visibleMax,
                                                        record.wraps, false, m_iWidth, m_iHeight);
    FOWMask_Build(source, rect, m_Mask);
    // Load made the buffer for kWeightFloats floats, so the weights built for a frame must not
    // exceed that number.
    std::memcpy(weights, m_Mask.weights.data(), m_Mask.weights.size() * sizeof(float));
    for (const FOWMaskBatch& batch : m_Mask.batches)
    {
        uint8_t* constants = stream.AllocateConstantData(kBatchConstantBytes);
        // Out of constant space the remaining batches are dropped, but the loop is left by break
        // so that the open set is still ended.
        if (!constants)
            break;
        std::memset(constants, 0, kBatchConstantBytes);
        // The offset sits at byte 0 and the centre of hex h at 16 + 16 * h, so hex 2 is at 48.
        // Only x and y are copied; the memset leaves the other half of each slot zero.
        std::memcpy(constants, &batch.offset, sizeof batch.offset);
        for (uint32_t h = 0; h < batch.hexCount; ++h)
            std::memcpy(constants + 16 + 16 * h, &batch.centres[2 * h], 2 * sizeof(float));
        Graphics::DrawState state = {};
        state.shaderPackage = kMaskProgram;
        state.primitiveType = kTriangleListNotIndexed;
        // Six triangles a hex, so 10 hexes make 60. No vertex or index buffer is set in this
        // state.
        state.primitiveCount = 6 * batch.hexCount;
        state.textureCount = 2;
        state.textures[0] = m_Look.TextureOr(m_Look.hexSplineLUT);
        state.textures[1] = m_WeightBuffer;
        stream.Draw(stream.AddStateRecord(state), m_MaskInstance, batch.uniform ? 1 : 0);
    }
    stream.EndCommandSet();

    // The second pass binds the fog mask alone and does not clear it, so the coast band is added
    // to the hexes drawn above and the height mask keeps its values.
    if (!BeginSet(stream, &m_FogMask, 1, 0, "FOWCoastlineMask", kCoastMaskPipeline))
        return;
    stream.SetResource(0, m_MaskConstants);
    for (uint32_t i = 0; i < record.copyCount; ++i)
    {
        if (uint8_t* constants = stream.AllocateConstantData(16))
        {
            const float offset[4] = {record.copyOffsets[i][0], record.copyOffsets[i][1], 0.0f, 0.0f};
            std::memcpy(constants, offset, sizeof offset);
        }
        // A map without coasts has no states: nothing to draw.
        if (m_Coast.segmentState != 0)
            stream.Draw(m_Coast.segmentState, m_CoastInstance, 1);
        if (m_Coast.joinState != 0)
            stream.Draw(m_Coast.joinState, m_CoastInstance, 2);
    }
    stream.EndCommandSet();
}

void FOWContext::RenderCoastlines(const WorldViewFogRenderRecord& record)
{
    Graphics::CommandStream& stream = *m_pDecorationStream;
    const FOWPlotRect rect = FOWContext_GetViewPlotRect(m_Grid.worldToHex, record.visibleMin, record.visibleMax,
                                                        record.wraps, true, m_iWidth, m_iHeight);
    const std::vector<FOWCoastHex> hexes = FOWCoast_SelectHexes(*m_pMap, rect, m_bWraps);
    if (!hexes.empty() && m_Coast.hexVertices != 0)
        if (auto* v = reinterpret_cast<float*>(Graphics::Renderer::MapVertexBuffer(m_Coast.hexVertices)))
        {
            // A centre and a corner from HexCentre both contain the translation, so one is taken
            // off again. With a translation of 10, a centre at 110 and a corner at 11 give 110 +
            // 11 - 10 = 111.
            const ZhqVector2 origin = HexCentre(m_Grid.hexToWorld, 0.0f, 0.0f);
            // The whole buffer is zeroed first, so slots beyond this frame's hexes hold no old
            // corners. The writes stay inside because FOWCoast_SelectHexes returns at most
            // kFOWMaxCoastHexes.
            std::memset(v, 0, 6 * kFOWMaxCoastHexes * 2 * sizeof(float));
            for (const FOWCoastHex& hex : hexes)
            {
                // Turns a column and row into cube coordinates: column 5 in row 3 gives q = 5 - 1
                // = 4 and r = 3. The unwrapped column is used, so a hex beyond the seam is drawn
                // where the view shows it.
                const ZhqVector2 centre = HexCentre(m_Grid.hexToWorld, static_cast<float>(hex.drawX - (hex.y >> 1)),
                                                    static_cast<float>(hex.y));
                for (const auto& c : kCornerCubes)
                {
                    const ZhqVector2 corner = HexCentre(m_Grid.hexToWorld, c[0], c[1]);
                    *v++ = centre.x + corner.x - origin.x;
                    *v++ = centre.y + corner.y - origin.y;
                }
            }
        }
    if (!BeginSet(stream, &record.colourTarget, 1, record.depthTarget, "FOWCoastlines", kDecorationPipeline))
        return;
    stream.SetResource(0, record.viewConstants);
    Graphics::DrawState state = {};
    state.shaderPackage = kCoastlineProgram;
    // The six corners of a hex are covered by four triangles, so 10 hexes make 40.
    state.primitiveCount = 4 * static_cast<uint32_t>(hexes.size());
    state.indexBuffer = m_Coast.hexIndices;
    state.vertexBuffer = m_Coast.hexVertices;
    state.textureCount = 4;
    state.textures[0] = m_FogMask;
    state.textures[1] = m_Look.TextureOr(m_Look.coastalWaves);
    state.textures[2] = m_PrimaryOverlay;
    state.textures[3] = m_Look.TextureOr(m_Look.noise);
    if (!hexes.empty())
        stream.Draw(stream.AddStateRecord(state), m_Coastlines.For(record.viewConstants, m_Look.lineConstants), 0);
    stream.EndCommandSet();
}

void FOWContext::ViewInstance::Release()
{
    if (instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(instance); // and its two references
    instance = view = 0;
}

// Keeps one instance and makes it again when the view's constants change. Only the view is
// compared, so new line constants need a Release first, which FOWContext::Release does. Returns 0
// when either set is missing or the instance cannot be made, and a failure is tried again on the
// next call.
uint16_t FOWContext::ViewInstance::For(uint16_t viewConstants, uint16_t lineConstants)
{
    if (viewConstants == view && instance != 0)
        return instance;
    Release();
    if (viewConstants == 0 || lineConstants == 0)
        return 0;
    const uint16_t sets[2] = {lineConstants, viewConstants};
    instance = MakeInstance(sets, 2, program);
    view = instance != 0 ? viewConstants : 0;
    return instance;
}

void FOWContext::RenderSprites(const WorldViewFogRenderRecord& record)
{
    Graphics::CommandStream& stream = *m_pDecorationStream;
    if (!BeginSet(stream, &record.colourTarget, 1, record.depthTarget, "FOWSprites", kDecorationPipeline))
        return;
    stream.SetResource(0, record.viewConstants);
    const float view[4] = {record.visibleMin[0], record.visibleMin[1], record.visibleMax[0], record.visibleMax[1]};
    // A copy count of 0 still draws once, with the first offset, so copyOffsets must hold at least
    // one entry. The instance is shared with the compass lines.
    m_Sprites.Draw(stream, view, record.copyOffsets, std::max(record.copyCount, 1u), m_pMap, -1, m_PrimaryOverlay,
                   m_FogMask, m_SpriteVertices, m_Decorations.For(record.viewConstants, m_Look.lineConstants));
    stream.EndCommandSet();
}

void FOWContext::RenderCompassLines(const WorldViewFogRenderRecord& record)
{
    Graphics::CommandStream& stream = *m_pDecorationStream;
    if (m_CompassLines.GetQuadCount() == 0)
        return;
    // Each copy of the world gets its own command set, opened with that copy's offset, and Draw
    // then adds one draw a quad. Three copies of 24 quads make 3 sets and 72 draws.
    for (uint32_t i = 0; i < std::max(record.copyCount, 1u); ++i)
    {
        if (!BeginSet(stream, &record.colourTarget, 1, record.depthTarget, "FOWCompassLines", kDecorationPipeline))
            return;
        stream.SetResource(0, record.viewConstants);
        if (uint8_t* constants = stream.AllocateConstantData(16))
        {
            const float offset[4] = {record.copyOffsets[i][0], record.copyOffsets[i][1], 0.0f, 0.0f};
            std::memcpy(constants, offset, sizeof offset);
        }
        m_CompassLines.Draw(stream, false, m_Decorations.For(record.viewConstants, m_Look.lineConstants));
        stream.EndCommandSet();
    }
}

void FOWContext::SubmitMask()
{
    if (m_pMaskStream)
        m_pMaskStream->SubmitAll();
}

// Call after SubmitMask, since the coastlines, sprites and compass lines all take the fog mask as
// a texture. The names are read after submitting, before the next Render resets the streams.
void FOWContext::SubmitDecorations()
{
    if (!m_pDecorationStream)
        return;
    m_pDecorationStream->SubmitAll();
    // The sets of the frame, mask stream first (their names are the renderer's or ours: static).
    m_SubmittedSets.clear();
    for (const Graphics::CommandStream* stream : {m_pMaskStream, m_pDecorationStream})
        for (uint32_t i = 0; stream && i < stream->GetSetCount(); ++i)
            if (const char* name = stream->GetSets()[i].name; name && *name)
                m_SubmittedSets.push_back(name);
    // A frame recorded before the map was created cleared the targets only: not the game's first.
    if (!m_bLoggedFirstFrame && m_bEnabled && m_bRecordedLook)
    {
        // The game's first frame says in "Renderer.log" which fog passes it recorded.
        m_bLoggedFirstFrame = true;
        std::string names;
        for (const std::string& name : m_SubmittedSets)
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        Platform::LogLinePrintf(u"Renderer.log", "Fog of war: the game's first frame recorded %s\r\n", names.c_str());
    }
}

// Writes both outputs, using TextureOr where the look has no texture. GetModelLookTextures instead
// leaves the caller's value in place.
void FOWContext::GetLookTextures(uint16_t& parchment, uint16_t& terrainHatches) const
{
    parchment = m_Look.TextureOr(m_Look.fullFogParchment);
    terrainHatches = m_Look.terrainHatches != 0 ? m_Look.terrainHatches : m_Look.TextureOr(0);
}

void FOWContext::GetModelLookTextures(uint16_t& hatches, uint16_t& parchment) const
{
    // Unloaded, the fog has none: the built-in stand-ins stay.
    if (m_Look.modelHatches != 0)
        hatches = m_Look.modelHatches;
    if (m_Look.modelParchment != 0)
        parchment = m_Look.modelParchment;
}

void FOWContext::FillSceneConstants(uint8_t* sceneConstants, size_t size) const
{
    FOWSystem_FillSceneConstants(m_Look, sceneConstants, size);
}

// The map and flag grid are not owned, so they are only forgotten. The streams, sprites and mask
// buffers stay for the next Create. Until then Update and Rebuild return at once, and Render does
// no more than clear the masks.
void FOWContext::Shutdown()
{
    m_pMap = nullptr;
    m_pFlags = nullptr;
    m_PrimaryOverlay = 0;
    m_bEnabled = false;
    m_Coast.ReleaseGeometry();
    m_CoastGeometry = {};
    m_CompassLines.Release();
}

void FOWMap_InitFromGame(PlotVisibilityMap& map, const WorldGrid& grid, const FOWMapGameSource& game)
{
    // Init comes first because it sets the size and the state array used below; without an array
    // there is nothing to fill.
    map.Init(grid);
    uint8_t* states = map.GetStates();
    if (!states)
        return;
    const int32_t width = map.GetWidth();
    for (int32_t y = 0; y < map.GetHeight(); ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t terrain = game.GetTerrainIndex(x, y);
            const int32_t seen = game.GetVisibility(x, y);
            // Water is a flag and visibility the low value: terrain 15 seen at 2 gives
            // kShallowWater | 2. Any visibility other than 1 or 2 counts as 0.
            uint8_t bits = terrain == 16 ? PlotVisibilityMap::kDeepWater : 0;
            bits |= terrain == 15 ? PlotVisibilityMap::kShallowWater : 0;
            bits |= seen == 2 ? 2 : seen == 1 ? 1 : 0;
            // Plots are stored row by row: on a map 80 wide, (3, 2) is entry 163. The whole byte
            // is replaced, so no earlier state of the plot remains.
            states[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = bits;
        }
}
