/*
 * Turns lens events into textured map markers and draws them. ConfigureArt fills the style table,
 * and the Add and SetSelectedPosition calls look styles up by hash and store copies of their
 * values, per grid cell or in the selection list. Those calls, the clears and Create only raise
 * the dirty flag; the next Render rebuilds the vertex buffers and draw states from the stored
 * entries, then records one draw for each. Create has to come before any Add call, because it
 * sizes the cells and empties them, and styles have to be configured by then, because an event
 * whose key matches no style leaves nothing behind.
 */
#include "Graphics/WorldView/Overlays/PathOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// Corners as fractional cube coordinates (q, r); s = -q - r.
constexpr float kCornerCube[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                     {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
// The points lie on a circle of radius 0.5 round (0.5, 0.5), in the same corner order as
// kCornerCube; the two tables must be reordered together.
constexpr float kHexUVs[6][2] = {{0.9330127f, 0.75f}, {0.9330127f, 0.25f}, {0.5f, 0.0f},
                                 {0.0669873f, 0.25f}, {0.0669873f, 0.75f}, {0.5f, 1.0f}};
constexpr float kQuadUVs[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
// Four triangles cover the six corners without a centre vertex, hence the primitive count of 4 in
// BuildMarker.
constexpr uint16_t kHexIndices[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
constexpr size_t kMaxNameLength = 63;

uint16_t PackageTexture(const AssetObjects::ValueSet& fields)
{
    const auto* entry = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("StaticTexture"));
    return entry != nullptr && entry->Resolve() != nullptr ? 4 : 0;
}

// Shared by all path overlays and never null, since the setter swaps null for the package lookup.
// A change affects later ConfigureArt calls only, because styles keep the texture they got.
PathOverlay::TextureResolver g_Resolver = PackageTexture;

const std::vector<PathMarkerEntry>& NoEntries()
{
    // A static gives GetCell something to return by reference for a plot off the grid.
    static const std::vector<PathMarkerEntry> s_None;
    return s_None;
}

// Multiplies the row vector (q, r, s) by the matrix and adds the translation in mRow3; height is
// left out because marker vertices are flat.
void MapHex(const ZhqMatrixRow& m, float q, float r, float& x, float& y)
{
    const float s = -q - r;
    x = q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x;
    y = q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y;
}

uint64_t KeyOf(LensModels::PlotRef plot)
{
    // The casts through uint32_t stop a negative coordinate from sign-extending into the other
    // half. Plot (3, 2) becomes 0x0000000200000003.
    return uint64_t(uint32_t(plot.x)) | uint64_t(uint32_t(plot.y)) << 32;
}

// Style keys name the parent "Overlay" element; every child of it is one marker.
template <class F> void ForEachMatching(const std::vector<PathMarkerStyle>& styles, uint32_t key, F function)
{
    for (const PathMarkerStyle& style : styles)
        if (style.overlayHash == key)
            function(style);
}
} // namespace

void PathOverlay::SetTextureResolver(TextureResolver resolver)
{
    g_Resolver = resolver ? resolver : PackageTexture;
}

PathOverlay::~PathOverlay()
{
    ReleaseResources();
}

Graphics::CommandStream* PathOverlay::CreateCommandStream()
{
    // The budgets fit together: each marker takes one draw, one state record and 32 constant
    // bytes, and 1024 times 32 is 32768. Render opens a single command set.
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.uploadSpace = 32768;
    desc.commandSets = 1;
    desc.stateRecords = 1024;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

void PathOverlay::ReleaseMarkers()
{
    // The four lists below run in parallel, one element per built marker, so they are emptied
    // together. Cells and selection stay, which lets Rebuild start from here.
    for (uint32_t buffer : m_VertexBuffers)
        Graphics::Renderer::ReleaseVertexBuffer(buffer);
    m_VertexBuffers.clear();
    m_DrawStates.clear();
    m_Tiles.clear();
    m_Tints.clear();
}

void PathOverlay::ReleaseResources()
{
    ReleaseMarkers();
    if (m_HexIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_HexIndexBuffer);
    if (m_QuadIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_QuadIndexBuffer);
    // Zeroed handles make a repeated call harmless, for instance the destructor running after
    // Shutdown, and tell Create to make the buffers again.
    m_HexIndexBuffer = 0;
    m_QuadIndexBuffer = 0;
    m_Program.Release();
}

void PathOverlay::Init()
{
    // Drops styles and program but leaves placed entries alone, as they carry their own copies of
    // the style values.
    m_Loaded = false;
    m_Styles.clear();
    m_Program.Release();
}

void PathOverlay::Load()
{
    m_Loaded = true;
    // This discards a pending rebuild, so a change made before Load shows only once something
    // raises the flag again, as Create does.
    m_Dirty = false;
    m_Program.Create(kHandleSetTag, kProgram);
    // Buffers need the vertex size before the first marker; the shader's layout gives the same.
    if (Graphics::GetVertexFormatStride(kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kVertexFormat, sizeof(Vertex));
}

bool PathOverlay::Create(const CreateParams& params)
{
    m_Created = true;
    m_HexToWorld = params.hexToWorld;
    m_WorldToHex = params.worldToHex;
    // A size that is not positive gives a grid of 0 by 0: CellOf then answers -1 for every plot
    // and no entry can be added, yet the call still returns true.
    const bool usable = params.width > 0 && params.height > 0;
    m_Width = usable ? params.width : 0;
    m_Height = usable ? params.height : 0;
    m_WrapX = params.wrapX;
    // Clearing first matters, because resize alone would keep the entries of cells that exist in
    // both the old and the new grid.
    m_Cells.clear();
    m_Cells.resize(size_t(m_Width) * size_t(m_Height));
    float originX, originY;
    // The mapped origin is subtracted from each mapped corner, so the translation cancels and
    // m_HexCorners holds offsets that can be added to any plot centre.
    MapHex(m_HexToWorld, 0.0f, 0.0f, originX, originY);
    for (int k = 0; k < 6; ++k)
    {
        MapHex(m_HexToWorld, kCornerCube[k][0], kCornerCube[k][1], m_HexCorners[k][0], m_HexCorners[k][1]);
        m_HexCorners[k][0] -= originX;
        m_HexCorners[k][1] -= originY;
    }
    // The index buffers do not depend on the map and survive a second Create. They must exist
    // before Rebuild, since each draw state copies the handle.
    if (m_HexIndexBuffer == 0)
        m_HexIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, 12, kHexIndices, 0, 0);
    if (m_QuadIndexBuffer == 0)
        m_QuadIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, 6, kQuadIndices, 0, 0);
    // Markers of an earlier map go at the next render.
    m_Dirty = true;
    return m_Created;
}

void PathOverlay::Shutdown()
{
    // Releases what is on the GPU but keeps cells, styles and program. With the draw states gone,
    // Render has nothing to draw until a rebuild.
    ReleaseMarkers();
    if (m_HexIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_HexIndexBuffer);
    if (m_QuadIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_QuadIndexBuffer);
    m_HexIndexBuffer = 0;
    m_QuadIndexBuffer = 0;
    m_Created = false;
}

void PathOverlay::ConfigureArt(const AssetObjects::ArtDefCollection& collection)
{
    // Replaces the whole table. Entries already placed keep their old look, and no rebuild is
    // requested.
    m_Styles.clear();
    collection.ForEachElement([this](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* textures = overlay.FindChildCollection("Texture");
        if (textures == nullptr)
            return;
        const uint32_t overlayHash = Platform::HashString(overlay.m_Name.c_str());
        textures->ForEachElement([&](const AssetObjects::ArtDefElement& child) {
            const AssetObjects::ValueSet& fields = child.m_Fields;
            // A child without a usable "StaticTexture" is not a marker.
            const uint16_t texture = g_Resolver(fields);
            if (texture == 0)
                return;
            PathMarkerStyle style;
            style.overlayHash = overlayHash;
            // Hashed from the full name, before the stored copy is cut to 63 characters.
            style.textureHash = Platform::HashString(child.m_Name.c_str());
            style.name = child.m_Name.c_str();
            if (style.name.size() > kMaxNameLength)
                style.name.resize(kMaxNameLength);
            style.texture = texture;
            style.rotateToAlign = fields.GetBool("RotateToAlign", false);
            // Every value other than "HEX_GEO", a missing one included, gives a rectangle.
            style.geometry = std::strcmp(fields.GetString("GeomType", ""), "HEX_GEO") == 0 ? kHexagon : kRectangle;
            ZhqVector2 pair;
            fields.GetCoord2D(pair, "RectDims", ZhqVector2{0.0f, 0.0f});
            style.rectDims[0] = pair.x;
            style.rectDims[1] = pair.y;
            fields.GetCoord2D(pair, "NumTiles", ZhqVector2{0.0f, 0.0f});
            style.numTiles[0] = pair.x;
            style.numTiles[1] = pair.y;
            ZhqVector3 rgb;
            fields.GetRGB(rgb, "TintColor", ZhqVector3{0.0f, 0.0f, 0.0f});
            // Art colours run from 0 to 255 and the constants from 0 to 1, so 51 becomes 0.2.
            // Alpha is fixed at 1.
            style.tint[0] = rgb.x / 255.0f;
            style.tint[1] = rgb.y / 255.0f;
            style.tint[2] = rgb.z / 255.0f;
            style.tint[3] = 1.0f;
            m_Styles.push_back(std::move(style));
        });
    });
}

int64_t PathOverlay::CellOf(int32_t x, int32_t y) const
{
    // Rows never wrap. The width test also keeps the modulo below from dividing by zero.
    if (y < 0 || y >= m_Height || m_Width <= 0)
        return -1;
    if (x < 0 || x >= m_Width)
    {
        if (!m_WrapX)
            return -1;
        // The remainder of a negative number is negative in C++, so the width is added and the
        // modulo taken again: with width 10, -1 gives -1, then 9, then 9. The sum is done in 64
        // bits so it cannot overflow.
        x = static_cast<int32_t>(((int64_t(x) % m_Width) + m_Width) % m_Width);
    }
    // Row by row, the order Rebuild indexes with: plot (3, 2) on a map 10 wide is cell 23.
    return int64_t(x) + int64_t(y) * m_Width;
}

const std::vector<PathMarkerEntry>& PathOverlay::GetCell(int32_t x, int32_t y) const
{
    const int64_t cell = CellOf(x, y);
    return cell < 0 ? NoEntries() : m_Cells[size_t(cell)];
}

void PathOverlay::AddEntries(uint32_t key, uint32_t layer, LensModels::PlotRef at, LensModels::PlotRef other)
{
    // Only the first plot has to be on the grid. Passing this test also proves that m_Width is
    // above zero, which the modulo on the second plot relies on.
    const int64_t cell = CellOf(at.x, at.y);
    if (cell < 0)
        return;
    std::vector<PathMarkerEntry>& entries = m_Cells[size_t(cell)];
    // The second plot's column wraps like the first, so a single-plot marker stays one.
    if (m_WrapX)
        other.x = static_cast<int32_t>(((int64_t(other.x) % m_Width) + m_Width) % m_Width);
    // Adds one entry per matching style, so an overlay with three textures puts three markers
    // here. Repeated events are not merged.
    ForEachMatching(m_Styles, key, [&](const PathMarkerStyle& style) {
        PathMarkerEntry entry;
        entry.styleHash = key;
        entry.texture = style.texture;
        entry.otherPlot = KeyOf(other);
        entry.rotateToAlign = style.rotateToAlign;
        entry.geometry = style.geometry;
        std::memcpy(entry.rectDims, style.rectDims, sizeof entry.rectDims);
        entry.layer = layer;
        std::memcpy(entry.numTiles, style.numTiles, sizeof entry.numTiles);
        std::memcpy(entry.tint, style.tint, sizeof entry.tint);
        entries.push_back(entry);
    });
}

void PathOverlay::AddPairs(const LensModels::LensAreaRecord& record)
{
    // The count is capped at the size limit of the record so that a larger linkCount cannot read
    // past the links. Raising the dirty flag is left to the callers.
    const uint32_t count = std::min(record.linkCount, LensModels::kMaxRecordLinks);
    for (uint32_t i = 0; i < count; ++i)
        AddEntries(record.links[i].overlayHash, record.layer, record.links[i].from, record.links[i].to);
}

void PathOverlay::AddPlotMarkers(const LensModels::LensAreaRecord& record)
{
    m_Dirty = true;
    const uint32_t count = std::min(record.plotCount, LensModels::kMaxRecordPlots);
    // Passing the plot as both ends marks the entry as single-plot, which later keeps it centred
    // and unrotated.
    for (uint32_t i = 0; i < count; ++i)
        AddEntries(record.styleHash, record.layer, record.plots[i], record.plots[i]);
    AddPairs(record);
}

void PathOverlay::AddPairTargetMarkers(const LensModels::LensAreaRecord& record)
{
    m_Dirty = true;
    const uint32_t count = std::min(record.linkCount, LensModels::kMaxRecordLinks);
    // Both ends are the target plot, so the marker sits on the target instead of halfway along the
    // pair.
    for (uint32_t i = 0; i < count; ++i)
        AddEntries(record.links[i].overlayHash, record.layer, record.links[i].to, record.links[i].to);
}

void PathOverlay::AddPathMarkers(const LensModels::LensAreaRecord& record)
{
    m_Dirty = true;
    const uint32_t count = std::min(record.plotCount, LensModels::kMaxRecordPlots);
    // Written as k + 1 < count because count is unsigned and count - 1 would wrap at zero. Four
    // plots give three markers; none or one gives no marker.
    for (uint32_t k = 0; k + 1 < count; ++k)
        AddEntries(record.styleHash, record.layer, record.plots[k], record.plots[k + 1]);
    AddPairs(record);
}

void PathOverlay::AddPairMarkers(const LensModels::LensAreaRecord& record)
{
    m_Dirty = true;
    AddPairs(record);
}

void PathOverlay::SetSelectedPosition(const PathSelectionRecord& record)
{
    m_Dirty = true;
    // The old selection goes first, so it disappears even if the new position is rejected or its
    // key matches no style.
    m_Selected.clear();
    float position[3] = {record.x, record.y, record.z};
    if (!record.worldPosition)
    {
        // Converts offset rows to cube coordinates: each pair of rows shifts q by one. Plot (3, 5)
        // gives q = 3 - 2 = 1, r = 5 and s = -6. Centre uses the same rule, and the two must agree
        // or the selection would leave its plot.
        const float q = float(int64_t(record.plotX) - (record.plotY >> 1)), r = float(record.plotY), s = -(q + r);
        const ZhqMatrixRow& m = m_HexToWorld;
        position[0] = q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x;
        position[1] = q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y;
        position[2] = q * m.mRow0.z + r * m.mRow1.z + s * m.mRow2.z + m.mRow3.z;
    }
    // A position that is not a number would make a marker nobody can see or clear sensibly.
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return;
    // Selected markers carry no layer, so ClearLayer does not touch them; ClearSelectedPosition or
    // the next selection does.
    ForEachMatching(m_Styles, record.styleHash, [&](const PathMarkerStyle& style) {
        SelectedMarker marker;
        marker.texture = style.texture;
        marker.geometry = style.geometry;
        std::memcpy(marker.rectDims, style.rectDims, sizeof marker.rectDims);
        marker.x = position[0];
        marker.y = position[1];
        marker.z = position[2];
        marker.styleHash = record.styleHash;
        marker.rotateToAlign = style.rotateToAlign;
        m_Selected.push_back(marker);
    });
}

void PathOverlay::ClearLayer(uint32_t layer)
{
    m_Dirty = true;
    for (std::vector<PathMarkerEntry>& entries : m_Cells)
        for (size_t i = 0; i < entries.size();)
        {
            if (entries[i].layer != layer)
            {
                ++i;
                continue;
            }
            // The last entry fills the gap and i stays put, so the moved entry is tested too. With
            // layers 37, 38, 37, clearing 37 goes to 37, 38 and then to 38. The order inside a
            // cell, which is also the draw order, may change.
            entries[i] = entries.back();
            entries.pop_back();
        }
}

void PathOverlay::ClearSelectedPosition()
{
    m_Dirty = true;
    m_Selected.clear();
}

void PathOverlay::Centre(int64_t x, int64_t y, float out[2]) const
{
    // Accepts columns off the grid, such as the -1 that Rebuild passes for steps across the seam.
    MapHex(m_HexToWorld, float(x - (y >> 1)), float(y), out[0], out[1]);
}

void PathOverlay::BuildMarker(const MarkerSource& source)
{
    Graphics::DrawState state = {};
    state.shaderPackage = kProgram;
    state.textureCount = 1;
    state.textures[0] = source.texture;
    Vertex vertices[6];
    uint32_t count = 0;
    if (source.geometry == kRectangle)
    {
        const float w = source.rectDims[0] * 0.5f, h = source.rectDims[1] * 0.5f;
        // Corner order matches kQuadUVs, and the width lies along x, the direction the rotation
        // below starts from.
        float corners[4][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
        float at[2] = {source.first[0], source.first[1]};
        if (source.midpoint && !source.samePlot)
        {
            at[0] = 0.5f * (source.first[0] + source.second[0]);
            at[1] = 0.5f * (source.first[1] + source.second[1]);
        }
        const float dx = source.second[0] - source.first[0], dy = source.second[1] - source.first[1];
        const float length = std::sqrt(dx * dx + dy * dy);
        // The length test protects the division by length when both ends coincide.
        if (source.rotateToAlign && !source.samePlot && length > 0.0f)
        {
            // acos covers only 0 to pi, so a negative dy takes the mirrored angle. A step of (0,
            // -1) gives pi/2, then 3pi/2, which turns the rectangle's width to point down the
            // step. The clamp absorbs rounding that would push the ratio past 1 and make acos
            // return NaN.
            const float base = std::acos(std::clamp(dx / length, -1.0f, 1.0f));
            const float angle = dy >= 0.0f ? base : 2.0f * std::numbers::pi_v<float> - base;
            const float c = std::cos(angle), s = std::sin(angle);
            for (float(&corner)[2] : corners)
            {
                // Held in a temporary because the next line still needs the unrotated x.
                const float x = corner[0] * c - corner[1] * s;
                corner[1] = corner[0] * s + corner[1] * c;
                corner[0] = x;
            }
        }
        for (int k = 0; k < 4; ++k)
            vertices[k] = {at[0] + corners[k][0], at[1] + corners[k][1], kQuadUVs[k][0], kQuadUVs[k][1]};
        count = 4;
        state.indexBuffer = m_QuadIndexBuffer;
        state.primitiveCount = 2;
    }
    else if (source.geometry == kHexagon)
    {
        // A hexagon always stands on the first position; rectangle size, rotation and midpoint do
        // not apply to it.
        for (int k = 0; k < 6; ++k)
            vertices[k] = {source.first[0] + m_HexCorners[k][0], source.first[1] + m_HexCorners[k][1], kHexUVs[k][0],
                           kHexUVs[k][1]};
        count = 6;
        state.indexBuffer = m_HexIndexBuffer;
        state.primitiveCount = 4;
    }
    else
        return;
    // On failure the marker is skipped before anything is pushed, which keeps the four parallel
    // lists the same length.
    const uint32_t buffer = Graphics::Renderer::CreateVertexBuffer(0, kVertexFormat, count, vertices, 0, 0);
    if (buffer == 0)
        return;
    state.vertexBuffer = buffer;
    m_VertexBuffers.push_back(buffer);
    m_DrawStates.push_back(state);
    m_Tiles.push_back({source.tiles[0], source.tiles[1]});
    m_Tints.push_back({source.tint[0], source.tint[1], source.tint[2], source.tint[3]});
}

void PathOverlay::Rebuild()
{
    // Old buffers go first, then cells are built row by row and the selection last, so selected
    // markers are drawn after all others.
    ReleaseMarkers();
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x)
            for (const PathMarkerEntry& entry : m_Cells[size_t(x) + size_t(y) * size_t(m_Width)])
            {
                const LensModels::PlotRef other = LensModels::PlotOfKey(entry.otherPlot);
                MarkerSource source = {};
                Centre(x, y, source.first);
                Centre(other.x, other.y, source.second);
                // A step across the seam is drawn beside the map edge, not across the map.
                const int64_t across = int64_t(x) - other.x;
                // Neighbouring plots are at most one column apart, so a gap of two or more means
                // the seam. On a map 10 wide, a step from column 9 to 0 moves its start to column
                // -1, and one from 0 to 9 moves its end there; both markers land at the left edge.
                if (across >= 2)
                    Centre(int64_t(other.x) - 1, y, source.first);
                else if (across <= -2)
                    Centre(int64_t(x) - 1, other.y, source.second);
                // Works for wrapped input because AddEntries stored the second column already
                // wrapped.
                source.samePlot = other.x == x && other.y == y;
                source.midpoint = true;
                source.texture = entry.texture;
                source.geometry = entry.geometry;
                std::memcpy(source.rectDims, entry.rectDims, sizeof source.rectDims);
                source.rotateToAlign = entry.rotateToAlign;
                std::memcpy(source.tiles, entry.numTiles, sizeof source.tiles);
                std::memcpy(source.tint, entry.tint, sizeof source.tint);
                BuildMarker(source);
            }
    for (const SelectedMarker& selected : m_Selected)
    {
        MarkerSource source = {};
        source.first[0] = selected.x;
        source.first[1] = selected.y;
        // Keeps the rectangle on the position itself, as a selection has no second plot to be
        // halfway to.
        source.midpoint = false;
        source.texture = selected.texture;
        source.geometry = selected.geometry;
        std::memcpy(source.rectDims, selected.rectDims, sizeof source.rectDims);
        source.rotateToAlign = selected.rotateToAlign;
        // SelectedMarker does not carry the style's tiling or tint, so neutral values are used.
        source.tiles[0] = source.tiles[1] = 1.0f;
        source.tint[0] = source.tint[1] = source.tint[2] = source.tint[3] = 1.0f;
        BuildMarker(source);
    }
}

uint32_t PathOverlay::Render(const OverlayRenderContext& context)
{
    if (m_Dirty)
    {
        // The rebuild runs even without a stream to record into, so the flag never stays raised
        // after Render.
        m_Dirty = false;
        Rebuild();
    }
    if (context.stream == nullptr)
        return Graphics::kNoRecord;
    Graphics::CommandStream& stream = *context.stream;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPass;
    desc.targetCount = 1;
    desc.targets = &context.target;
    desc.viewport = context.viewport;
    if (stream.BeginCommandSet(desc, "PathOverlay") == Graphics::kNoRecord)
        return Graphics::kNoRecord;
    // Slot 0 holds the constants supplied by the caller, bound once for all markers in the set.
    stream.SetResource(0, context.constants);
    for (size_t i = 0; i < m_DrawStates.size(); ++i)
    {
        if (uint8_t* constants = stream.AllocateConstantData(kConstantBytes))
        {
            // Bytes 8-15 are unused by the marker program; zero keeps the frame reproducible.
            std::memset(constants, 0, kConstantBytes);
            // Tiling fills bytes 0 to 7 and tint bytes 16 to 31, which together with the zeroed
            // gap makes up kConstantBytes.
            std::memcpy(constants, m_Tiles[i].data(), 8);
            std::memcpy(constants + 16, m_Tints[i].data(), 16);
        }
        const uint32_t record = stream.AddStateRecord(m_DrawStates[i]);
        stream.Draw(record, m_Program.instance, 0);
    }
    return stream.EndCommandSet();
}
