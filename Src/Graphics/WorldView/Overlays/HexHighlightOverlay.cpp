/*
 * Turns per-plot highlight entries into a batch of coloured hexagons. ConfigureArt supplies the
 * colours that AddPlotsStyled looks up, Create sizes the grid and derives the corner offsets, and
 * the add and clear calls edit the cells and set m_Dirty. Render consumes that flag: it runs
 * Rebuild, which walks the cells under m_EnabledLayers, and then submits the batch. Load has to
 * come before anything can be drawn, since it sets up the program and the geometry pool, and
 * styles must be configured before the records that name them arrive.
 */
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kColouringAlpha = 0x80000000u;
// Corners as fractional cube coordinates (q, r); s = -q - r.
constexpr float kCornerCube[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                     {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
// Four triangles cover the hexagon from its six corners alone, so no centre vertex is needed.
constexpr uint16_t kHexIndices[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};

// GetCell returns a reference, so the answer for a plot off the grid needs an object that outlives
// the call.
const std::vector<HexHighlightEntry>& NoEntries()
{
    static const std::vector<HexHighlightEntry> s_None;
    return s_None;
}

uint32_t ComponentByte(float value)
{
    // Truncated; art outside 0-255 is clamped so one channel cannot spill into the next.
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f));
}

// Row vector times matrix, x and y only. The third cube coordinate is derived because q + r + s is
// 0, and mRow3 adds the translation.
void MapHex(const ZhqMatrixRow& m, float q, float r, float& x, float& y)
{
    const float s = -q - r;
    x = q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x;
    y = q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y;
}
} // namespace

HexHighlightOverlay::~HexHighlightOverlay()
{
    ReleaseResources();
}

Graphics::CommandStream* HexHighlightOverlay::CreateCommandStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.uploadSpace = 0;
    desc.commandSets = 1;
    desc.stateRecords = 1024;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

// Shared by the destructor, Init and Load, so it has to work in any state: the batch is shut down
// only if its Init succeeded, and the flag is dropped so a second call skips it.
void HexHighlightOverlay::ReleaseResources()
{
    m_Program.Release();
    if (m_GeometryReady)
        m_Geometry.Shutdown();
    m_GeometryReady = false;
}

void HexHighlightOverlay::Init()
{
    ReleaseResources();
    m_Loaded = false;
}

// Releases first, so loading twice does not stack resources. All layers start switched off, and
// the dirty flag makes the first Render build a batch. Cells and styles are left as they are.
void HexHighlightOverlay::Load()
{
    ReleaseResources();
    m_Program.Create(kHandleSetTag, kProgram);
    m_EnabledLayers = 0;
    m_Dirty = true;
    // The pool needs the vertex size before its first buffer; the shader's layout gives the same.
    if (Graphics::GetVertexFormatStride(kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kVertexFormat, sizeof(Vertex));
    m_GeometryReady = m_Geometry.Init(DynamicBatchBuilder::kOverlaySettings);
    m_Loaded = true;
}

// A width or height of zero or less gives an empty grid, on which CellOf answers -1 for any plot.
void HexHighlightOverlay::Create(const CreateParams& params)
{
    const bool usable = params.width > 0 && params.height > 0;
    m_Width = usable ? params.width : 0;
    m_Height = usable ? params.height : 0;
    m_WrapX = params.wrapX;
    // Cleared before the resize, which would otherwise carry entries of the previous map into the
    // new one.
    m_Cells.clear();
    m_Cells.resize(size_t(m_Width) * size_t(m_Height));
    m_HexToWorld = params.hexToWorld;
    float originX, originY;
    // The image of the cube origin is subtracted from each mapped corner, which removes the matrix
    // translation. What stays is an offset that Rebuild can add to any hex centre.
    MapHex(m_HexToWorld, 0.0f, 0.0f, originX, originY);
    for (int k = 0; k < 6; ++k)
    {
        MapHex(m_HexToWorld, kCornerCube[k][0], kCornerCube[k][1], m_Corners[2 * k], m_Corners[2 * k + 1]);
        m_Corners[2 * k] -= originX;
        m_Corners[2 * k + 1] -= originY;
    }
    m_Dirty = true;
}

int64_t HexHighlightOverlay::CellOf(int32_t x, int32_t y) const
{
    if (y < 0 || y >= m_Height || m_Width <= 0)
        return -1;
    if (x < 0 || x >= m_Width)
    {
        if (!m_WrapX)
            return -1;
        // The remainder of a negative number is negative in C++, hence the added width and second
        // remainder. With width 80, x = -1 gives -1, then 79, and x = 80 gives 0. The 64-bit step
        // keeps the sum from overflowing.
        x = static_cast<int32_t>(((int64_t(x) % m_Width) + m_Width) % m_Width);
    }
    return int64_t(x) + int64_t(y) * m_Width;
}

// Plots arrive as raw bytes, so the pair is copied out instead of being read through a cast
// pointer, which would need alignment. The caller guarantees that index is below the record's
// count.
int64_t HexHighlightOverlay::CellOfPlot(const void* plots, uint32_t index) const
{
    int32_t xy[2];
    std::memcpy(xy, static_cast<const uint8_t*>(plots) + size_t(index) * sizeof xy, sizeof xy);
    return CellOf(xy[0], xy[1]);
}

const std::vector<HexHighlightEntry>& HexHighlightOverlay::GetCell(int32_t x, int32_t y) const
{
    const int64_t cell = CellOf(x, y);
    return cell < 0 ? NoEntries() : m_Cells[size_t(cell)];
}

// Replaces the whole style table. Entries already in cells keep their colours, because
// AddPlotsStyled stores the packed colour and not a reference to the style.
void HexHighlightOverlay::ConfigureArt(const AssetObjects::ArtDefCollection& collection)
{
    m_Styles.clear();
    collection.ForEachElement([this](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* filled = overlay.FindChildCollection("Filled");
        if (filled == nullptr)
            return;
        const uint32_t overlayHash = Platform::HashString(overlay.m_Name.c_str());
        filled->ForEachElement([&](const AssetObjects::ArtDefElement& child) {
            HexHighlightStyle style;
            style.overlayHash = overlayHash;
            style.fillHash = Platform::HashString(child.m_Name.c_str());
            ZhqVector3 rgb;
            child.m_Fields.GetRGB(rgb, "FillColor_RGB", ZhqVector3{0.0f, 0.0f, 0.0f});
            style.red = rgb.x;
            style.green = rgb.y;
            style.blue = rgb.z;
            style.alpha = static_cast<float>(child.m_Fields.GetInt("FillColor_Alpha", 0));
            m_Styles.push_back(style);
        });
    });
}

// The top byte of the value is dropped and alpha 0x80 put in its place: 0x00FF8040 becomes
// 0x80FF8040. Plots off the grid are skipped, and a plot listed twice gets two entries.
void HexHighlightOverlay::AddPlotsColoured(const HexHighlightRecord& record)
{
    const uint32_t colour = (static_cast<uint32_t>(record.value) & 0xFFFFFFu) | kColouringAlpha;
    for (uint32_t i = 0; record.plots != nullptr && i < record.count; ++i)
    {
        const int64_t cell = CellOfPlot(record.plots, i);
        if (cell >= 0)
            m_Cells[size_t(cell)].push_back({record.styleHash, record.layer, colour});
    }
    m_Dirty = true;
}

void HexHighlightOverlay::AddPlotsStyled(const HexHighlightRecord& record)
{
    m_Dirty = true;
    std::vector<uint32_t> colours;
    // The colours are packed once, before the plot loop, since they are the same for each plot.
    // Red 255, green 128, blue 0 and alpha 64 pack to 0x400080FF. An overlay with several fills
    // yields several colours, in art order.
    for (const HexHighlightStyle& style : m_Styles)
        if (style.overlayHash == record.styleHash)
            colours.push_back(ComponentByte(style.alpha) << 24 | ComponentByte(style.blue) << 16 |
                              ComponentByte(style.green) << 8 | ComponentByte(style.red));
    if (colours.empty() || record.plots == nullptr)
        return;
    for (uint32_t i = 0; i < record.count; ++i)
    {
        const int64_t cell = CellOfPlot(record.plots, i);
        if (cell < 0)
            continue;
        std::vector<HexHighlightEntry>& entries = m_Cells[size_t(cell)];
        for (uint32_t colour : colours)
            entries.push_back({record.styleHash, record.layer, colour});
    }
}

void HexHighlightOverlay::ClearLayer(const HexHighlightClearRecord& record)
{
    // erase_if keeps the order of the surviving entries, which matters because Rebuild stops at
    // the first hidden one.
    auto clear = [&](std::vector<HexHighlightEntry>& entries) {
        std::erase_if(entries, [&](const HexHighlightEntry& entry) { return entry.layer == record.layer; });
    };
    if (record.wholeLayer)
        std::for_each(m_Cells.begin(), m_Cells.end(), clear);
    else
        for (uint32_t i = 0; record.plots != nullptr && i < record.count; ++i)
        {
            const int64_t cell = CellOfPlot(record.plots, i);
            if (cell >= 0)
                clear(m_Cells[size_t(cell)]);
        }
    m_Dirty = true;
}

void HexHighlightOverlay::ClearAll()
{
    for (std::vector<HexHighlightEntry>& entries : m_Cells)
        entries.clear();
    m_Dirty = true;
}

void HexHighlightOverlay::SetLayerEnabled(uint32_t layer, bool on)
{
    // The mask has 64 bits, so layer numbers are taken modulo 64, here and in Rebuild alike: layer
    // 65 shares the switch of layer 1.
    const uint64_t bit = uint64_t{1} << (layer % 64);
    m_EnabledLayers = on ? (m_EnabledLayers | bit) : (m_EnabledLayers & ~bit);
}

void HexHighlightOverlay::Rebuild()
{
    Graphics::DrawState draw = {};
    draw.shaderPackage = kProgram;
    m_Geometry.Begin(draw, m_Program.instance, 0);
    Vertex vertices[6];
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
        {
            const std::vector<HexHighlightEntry>& entries = m_Cells[size_t(x) + size_t(y) * size_t(m_Width)];
            if (entries.empty())
                continue;
            float centreX, centreY;
            // Converts the offset column to the cube coordinate q, as every second row shifts by
            // half a hex. Plot (3, 4) becomes q = 1, r = 4, and MapHex adds s = -5.
            MapHex(m_HexToWorld, float(x - (y >> 1)), float(y), centreX, centreY);
            for (const HexHighlightEntry& entry : entries)
            {
                // A hidden layer hides the rest of its cell too.
                if ((m_EnabledLayers & (uint64_t{1} << (entry.layer % 64))) == 0)
                    break;
                // A style whose four channels are all 0 packs to 0 and would draw nothing. Entries
                // from AddPlotsColoured carry alpha and so never end here.
                if (entry.colour == 0)
                    continue;
                for (int k = 0; k < 6; ++k)
                    vertices[k] = {centreX + m_Corners[2 * k], centreY + m_Corners[2 * k + 1], entry.colour};
                m_Geometry.AddGeometry(vertices, kHexIndices, 6, 12);
            }
        }
    m_Geometry.End();
}

uint32_t HexHighlightOverlay::Render(const OverlayRenderContext& context)
{
    // Runs before the stream check, so a call without a stream still brings the batch up to date.
    // While the geometry is not ready the flag stays set and the rebuild waits.
    if (m_Dirty && m_GeometryReady)
    {
        Rebuild();
        m_Dirty = false;
    }
    if (context.stream == nullptr)
        return Graphics::kNoRecord;
    Graphics::CommandStream& stream = *context.stream;
    // The draws are registered before the command set opens and submitted inside it, after the
    // constants are bound. Without geometry the set is still opened and closed, just empty.
    if (m_GeometryReady)
        m_Geometry.RegisterDraws(stream);
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPass;
    desc.targetCount = 1;
    desc.targets = &context.target;
    desc.viewport = context.viewport;
    if (stream.BeginCommandSet(desc, "HexHighlightOverlay") == Graphics::kNoRecord)
        return Graphics::kNoRecord;
    stream.SetResource(0, context.constants);
    if (m_GeometryReady)
        m_Geometry.SubmitDraws(stream);
    return stream.EndCommandSet();
}
