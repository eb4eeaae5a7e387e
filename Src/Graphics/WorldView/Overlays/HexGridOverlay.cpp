/*
 * Draws the outline of every map hex in view as a ring of triangles, batching many hexes into one
 * draw and tinting those whose fog state asks for it. Load builds one index buffer that every
 * batch shares, Create stores the map's size, transforms and fog map, and ConfigureArt picks the
 * texture and tint. Render turns the view rectangle into a range of columns and rows and passes
 * each hex's position and colour through constant data, with no vertex buffer set.
 */
#include "Graphics/WorldView/Overlays/HexGridOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Each hex has twelve vertices, 0 to 5 on one ring and 6 to 11 on the other. Side i is the two
// triangles (i, i + 6, i + 1) and (i + 1, i + 6, i + 7), and the last side wraps round to 0 and 6,
// which makes 12 triangles and 36 indices.
constexpr uint16_t kRing[HexGridOverlay::kIndicesPerHex] = {0, 6, 1, 1, 6, 7,  1, 7,  2, 2, 7,  8,  2, 8,  3, 3, 8,  9,
                                                            3, 9, 4, 4, 9, 10, 4, 10, 5, 5, 10, 11, 5, 11, 0, 0, 11, 6};

// Zero tells ConfigureArt that the entry is absent or does not resolve.
uint16_t DefaultTexture(const AssetObjects::ValueSet& fields)
{
    const auto* entry = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("StaticTexture"));
    return entry != nullptr && entry->Resolve() != nullptr ? 4 : 0;
}

// Shared by all grid overlays, so a resolver set through one call serves each later ConfigureArt.
HexGridOverlay::TextureResolver g_Resolver = DefaultTexture;

// The hex a world point lies in, as (column, row) of the offset grid.
void HexOfPoint(const ZhqMatrixRow& worldToHex, float x, float y, int32_t& column, int32_t& row)
{
    const ZhqVector3 hex = ZhqMatrixRow::TransformCoord(ZhqVector3{x, y, 0.0f}, worldToHex);
    // The third cube coordinate is derived so that the three sum to zero, as cube rounding
    // expects.
    ZhqVector4 cube{hex.x, hex.y, -hex.x - hex.y, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    // Far outside the map the view is clamped anyway: keep the numbers inside int range (a
    // rectangle that is not a number names hex 0).
    auto whole = [](float value) { return std::isfinite(value) ? std::clamp(value, -1.0e9f, 1.0e9f) : 0.0f; };
    row = static_cast<int32_t>(whole(cube.y));
    // Every second row shifts the column by one: axial (1, 3) becomes column 1 + (3 >> 1) = 2.
    // Render undoes this with column - (row >> 1).
    column = static_cast<int32_t>(whole(cube.x)) + (row >> 1);
}
} // namespace

void HexGridOverlay::SetTextureResolver(TextureResolver resolver)
{
    // Passing null restores the default resolver.
    g_Resolver = resolver ? resolver : DefaultTexture;
}

const uint16_t* HexGridOverlay::RingPattern()
{
    return kRing;
}

HexGridOverlay::~HexGridOverlay()
{
    Release();
}

Graphics::CommandStream* HexGridOverlay::CreateCommandStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 4096;
    desc.uploadSpace = 16777216;
    desc.commandSets = 1;
    desc.stateRecords = 4096;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

// May be called repeatedly: the buffer handle is zeroed once released, and zero means there is
// none. Init, Load and the destructor all rely on this.
void HexGridOverlay::Release()
{
    if (m_IndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_IndexBuffer);
    m_Program.Release();
    m_IndexBuffer = 0;
}

void HexGridOverlay::Init()
{
    m_Loaded = false;
    Release();
    m_GridTexture = 0;
}

void HexGridOverlay::Load()
{
    // Loading again would otherwise overwrite the handles of the earlier index buffer and program
    // without releasing them.
    Release();
    m_Loaded = true;
    m_Program.Create(kHandleSetTag, kProgram);
    std::vector<uint16_t> indices(kHexesPerDraw * kIndicesPerHex);
    // The pattern repeats with 12 added per hex: index 36 starts hex 1 with 0 + 12 = 12, and index
    // 37 gives 6 + 12 = 18. The values are 16-bit, so kHexesPerDraw * 12 must not exceed 65536.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(kRing[i % kIndicesPerHex] + 12 * (i / kIndicesPerHex));
    m_IndexBuffer =
        Graphics::Renderer::CreateIndexBuffer(0, 0, static_cast<uint32_t>(indices.size()), indices.data(), 0, 0);
}

void HexGridOverlay::Create(int32_t width, int32_t height, const ZhqMatrixRow& hexToWorld,
                            const ZhqMatrixRow& worldToHex, uint16_t heightTexture, const PlotVisibilityMap* fowMap)
{
    m_Created = true;
    // A negative size becomes zero, which leaves the loops in Render with nothing to visit.
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_HexToWorld = hexToWorld;
    m_WorldToHex = worldToHex;
    m_HeightTexture = heightTexture;
    // The pointer is kept and read in each Render, so the map has to outlive its use here; null
    // means no hex is tinted.
    m_FowMap = fowMap;
}

void HexGridOverlay::ConfigureArt(const AssetObjects::ArtDefCollection& collection)
{
    // The first matching entry that resolves wins, and this flag, shared by both nested loops,
    // turns the remaining elements into no-ops. If none resolves, the earlier texture and tint
    // stay.
    bool found = false;
    collection.ForEachElement([&](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* textures = found ? nullptr : overlay.FindChildCollection("Texture");
        if (textures == nullptr)
            return;
        const uint32_t wanted = Platform::HashString("HexGridTexture");
        textures->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            if (found || Platform::HashString(element.m_Name.c_str()) != wanted)
                return;
            const uint16_t texture = g_Resolver(element.m_Fields);
            // An entry that does not resolve is skipped.
            if (texture == 0)
                return;
            m_GridTexture = texture;
            ZhqVector3 rgb;
            // The art gives channels from 0 to 255, scaled below to 0 to 1: 51 becomes 0.2. A
            // missing colour gives black.
            element.m_Fields.GetRGB(rgb, "TintColor", ZhqVector3{0.0f, 0.0f, 0.0f});
            m_Tint[0] = rgb.x / 255.0f;
            m_Tint[1] = rgb.y / 255.0f;
            m_Tint[2] = rgb.z / 255.0f;
            found = true;
        });
    });
}

uint32_t HexGridOverlay::Render(const OverlayRenderContext& context)
{
    if (context.stream == nullptr)
        return Graphics::kNoRecord;
    Graphics::CommandStream& stream = *context.stream;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPass;
    desc.targetCount = 1;
    desc.targets = &context.target;
    desc.viewport = context.viewport;
    if (stream.BeginCommandSet(desc, "HexGridOverlay") == Graphics::kNoRecord)
        return Graphics::kNoRecord;
    stream.SetResource(0, context.constants);

    Graphics::DrawState state = {};
    state.shaderPackage = kProgram;
    state.primitiveCount = kHexesPerDraw * 12;
    state.indexBuffer = m_IndexBuffer;
    state.textureCount = 2;
    state.textures[0] = m_GridTexture;
    state.textures[1] = m_HeightTexture;

    int32_t col0, row0, col1, row1;
    HexOfPoint(context.worldToHex, context.viewRect[0], context.viewRect[1], col0, row0);
    HexOfPoint(context.worldToHex, context.viewRect[2], context.viewRect[3], col1, row1);
    // Clamping to the grid keeps every visited hex on the map; a view wholly outside it gives
    // empty ranges and no draws.
    const int32_t firstRow = std::max(row0, 0), endRow = std::min(row1, m_Height);
    const int32_t firstColumn = std::max(col0, 0), endColumn = std::min(col1, m_Width);

    const uint8_t* fog = m_FowMap != nullptr ? m_FowMap->GetStates() : nullptr;
    const int32_t fogWidth = m_FowMap != nullptr ? m_FowMap->GetWidth() : 0;
    const int32_t fogHeight = m_FowMap != nullptr ? m_FowMap->GetHeight() : 0;
    float positions[kHexesPerDraw][4];
    float colours[kHexesPerDraw][4];
    uint32_t k = 0;
    // Sends the k hexes collected so far and starts a new batch. Five hexes make 60 triangles and
    // copy 80 bytes of positions and 80 of colours.
    auto flush = [&] {
        // Set before the state record is added, so that a partial batch uses only the front of the
        // shared index buffer.
        state.primitiveCount = 12 * k;
        const uint32_t record = stream.AddStateRecord(state);
        if (uint8_t* constants = stream.AllocateConstantData(kConstantBytes))
        {
            // A partial batch leaves part of the block unwritten, so it is zeroed first. Positions
            // fill the first half and colours start at the midpoint, whatever the batch size.
            std::memset(constants, 0, kConstantBytes);
            std::memcpy(constants, positions, size_t(k) * 16);
            std::memcpy(constants + kConstantBytes / 2, colours, size_t(k) * 16);
        }
        stream.Draw(record, m_Program.instance, 0);
        k = 0;
    };
    for (int32_t row = firstRow; row < endRow; ++row)
        for (int32_t column = firstColumn; column < endColumn; ++column)
        {
            const float q = float(column - (row >> 1)), r = float(row);
            positions[k][0] = q;
            positions[k][1] = r;
            positions[k][2] = -(q + r);
            positions[k][3] = 1.0f;
            // The fog map has its own size, which may be smaller than the grid; hexes beyond it
            // are drawn untinted. Its states are indexed with its own width, not the grid's.
            const bool onFog = fog != nullptr && column < fogWidth && row < fogHeight;
            const bool tinted = onFog && (fog[size_t(column) + size_t(row) * size_t(fogWidth)] & kTintedBits) != 0;
            colours[k][0] = tinted ? m_Tint[0] : 0.0f;
            colours[k][1] = tinted ? m_Tint[1] : 0.0f;
            colours[k][2] = tinted ? m_Tint[2] : 0.0f;
            colours[k][3] = 1.0f;
            // Flushing as soon as the arrays are full keeps k a valid index for the next hex.
            if (++k == kHexesPerDraw)
                flush();
        }
    // Sends the last, partly filled batch, and skips an empty draw when the count came out even.
    if (k > 0)
        flush();
    return stream.EndCommandSet();
}
