/*
 * Bins a frame's point lights into grid cells and uploads a per-cell range table plus the lights
 * listed cell by cell. AddLight stores a light and one entry per covered cell; Update then culls
 * the entries, sorts them by cell, flattens them into light copies with ranges, uploads both and
 * empties the frame's lists. Init sizes the grid and must come before either has any effect. The
 * two handles stay the same throughout: enabling, disabling and shutdown only recreate what is
 * behind them at another size.
 */
#include "Graphics/Scene/WorldView_DynLightContext.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr char16_t kLog[] = u"Renderer.log";
// Size of both resources while no grid needs them, so that the handles still refer to something
// small.
constexpr uint32_t kMinimalSide = 2;
constexpr uint32_t kMinimalElements = 2;
// A DynLight fills two of these elements, which is why element counts below are twice the light
// counts.
constexpr uint32_t kElementBytes = 16;
// An average for sizing the first buffer, not a cap: one cell may list more lights, because its
// range can have any length.
constexpr uint32_t kLightsPerCell = 16;
// The origin sits this far right of the world rectangle's left edge.
constexpr float kOriginShiftX = 32.0f;

// The quotient of a finite position and a small cell can lie outside the integer range, so the
// conversion is a clamped one.
int64_t FloorToInt64(float value)
{
    return Platform::ClampToInt64(std::floor(static_cast<double>(value)));
}

// ceil(extent / cell) as (1 / cell) x extent, raised when not whole; 0 for what cannot be a grid.
int64_t CellsAlong(float extent, float cellSize)
{
    // The reciprocal is rounded to float first, which can add a cell: for a cell of 10 and an
    // extent of 100 it is slightly above 0.1, the product slightly above 10, and the result 11.
    const double cells = static_cast<double>(1.0f / cellSize) * static_cast<double>(extent);
    // Written as a negated comparison so that NaN is turned away too.
    if (!(cells > 0.0) || !std::isfinite(cells))
        return 0;
    return Platform::ClampToInt64(std::ceil(cells));
}

bool MakeGridTexture(uint16_t handle, uint32_t width, uint32_t height)
{
    Graphics::TextureResourceDesc desc;
    desc.width = width;
    // The height field has 16 bits; Init refuses grids of more than 0xFFFF rows, so this cast
    // loses nothing.
    desc.height = static_cast<uint16_t>(height);
    desc.depth = 1;
    desc.dimension = 0;
    desc.format = DynLightContext::kGridFormat;
    return handle != 0 && Graphics::Renderer::RecreateTextureFromDesc(handle, desc);
}

bool MakeLightBuffer(uint16_t handle, uint64_t elements)
{
    // The count is tested in 64 bits before it is narrowed; a wrapped count would make a buffer
    // far smaller than the caller then records.
    return handle != 0 && elements <= 0xFFFFFFFFu &&
           Graphics::Renderer::RecreateStructuredBuffer(handle, DynLightContext::kBufferUsage, kElementBytes,
                                                        static_cast<uint32_t>(elements), nullptr, 0);
}
} // namespace

bool DynLightContext_CreateResources(DynLightResources& resources)
{
    Graphics::TextureResourceDesc desc;
    desc.width = kMinimalSide;
    desc.height = kMinimalSide;
    desc.depth = 1;
    desc.format = DynLightContext::kGridFormat;
    resources.gridTexture = Graphics::Renderer::CreateTextureFromDesc(desc);
    resources.lightBuffer = Graphics::Renderer::CreateStructuredBuffer(DynLightContext::kBufferUsage, kElementBytes,
                                                                       kMinimalElements, nullptr, 0);
    return true;
}

void DynLightContext_ReleaseResources(DynLightResources& resources)
{
    if (resources.gridTexture)
        Graphics::Renderer::ReleaseTexture(resources.gridTexture);
    if (resources.lightBuffer)
        Graphics::Renderer::ReleaseTexture(resources.lightBuffer);
    // Zeroed handles make a second release do nothing. A context that was initialised earlier
    // still holds its own copy of the old numbers.
    resources = DynLightResources{};
}

void DynLightContext_Init(const DynLightResources& resources, DynLightContext* context, const DynLightDesc& desc,
                          uint32_t enabled)
{
    // Only the lowest bit of enabled counts: 3 enables, 2 does not.
    if (context)
        context->Init(resources, desc, (enabled & 1u) != 0);
}

void DynLightContext_Shutdown(DynLightContext* context)
{
    if (context)
        context->Shutdown();
}

bool DynLightContext::Init(const DynLightResources& resources, const DynLightDesc& desc, bool enabled)
{
    m_Resources = resources;
    // Assumes the buffer has its smallest size at this point, as creation and ShrinkResources
    // leave it. The record grows only after a successful recreation.
    m_nBufferElements = kMinimalElements;
    // The shown bit survives from before, while the enabled bit is replaced by the argument.
    m_nFlags = (m_nFlags & ~kFlagEnabled) | kFlagCreated | (enabled ? kFlagEnabled : 0u);
    m_Grid.originX = desc.minX + kOriginShiftX;
    m_Grid.originY = desc.minY;
    m_Grid.maxX = desc.maxX;
    m_Grid.maxY = desc.maxY;
    m_Grid.cellWidth = m_Grid.cellHeight = desc.cellSize;
    m_nLightCapacity = desc.lightCapacity;
    // Cleared before the checks, so a refused grid leaves HasGrid false and AddLight and Update
    // return at once, even if an earlier map had cells.
    m_iCellsX = m_iCellsY = 0;
    m_nCellCount = m_nBufferCapacity = 0;

    // Without a usable grid the context stays empty rather than dividing by zero or
    // converting an infinite cell count.
    const int64_t cellsX = std::isfinite(desc.cellSize) && desc.cellSize > 0.0f
                               ? CellsAlong(m_Grid.maxX - m_Grid.originX, desc.cellSize)
                               : 0;
    const int64_t cellsY = cellsX ? CellsAlong(m_Grid.maxY - m_Grid.originY, desc.cellSize) : 0;
    // Cell numbers run from 0 to count - 1, so 2^30 cells is the most that fits the 30 key bits
    // below the two shift bits.
    if (cellsX == 0 || cellsY == 0 || cellsX * cellsY > int64_t{kCellBits} + 1 || cellsY > 0xFFFF)
    {
        Platform::LogLinePrintf(kLog, "Dynamic lights off: no grid for cell size %g over (%g, %g)-(%g, %g)\r\n",
                                static_cast<double>(desc.cellSize), static_cast<double>(desc.minX),
                                static_cast<double>(desc.minY), static_cast<double>(desc.maxX),
                                static_cast<double>(desc.maxY));
        return false;
    }
    m_iCellsX = static_cast<int32_t>(cellsX);
    m_iCellsY = static_cast<int32_t>(cellsY);
    m_nCellCount = static_cast<uint32_t>(cellsX * cellsY);
    // For example, 100 x 50 cells give 5000 cells and room for 80000 lights, which is 160000
    // buffer elements.
    const uint64_t buffer = uint64_t{kLightsPerCell} * m_nCellCount;
    m_nBufferCapacity = static_cast<uint32_t>(std::min<uint64_t>(buffer, m_nBufferLimit));
    if (m_nFlags & kFlagEnabled)
        CreateGridResources();
    return true;
}

// Prepares the frame's lists and enlarges both resources to the grid's size. Without a grid it
// only resets the lists and returns false, which can happen when the option is switched on after
// Init refused the map.
bool DynLightContext::CreateGridResources()
{
    m_Lights.clear();
    m_Lights.reserve(m_nLightCapacity);
    m_CellTable.assign(size_t{m_nCellCount} * 2, 0u);
    m_Flattened.clear();
    m_Flattened.reserve(m_nBufferCapacity);
    if (!HasGrid())
        return false;
    // Both are attempted even if the first fails, and the element record follows the buffer alone.
    const bool grid =
        MakeGridTexture(m_Resources.gridTexture, static_cast<uint32_t>(m_iCellsX), static_cast<uint32_t>(m_iCellsY));
    const bool lights = MakeLightBuffer(m_Resources.lightBuffer, uint64_t{2} * m_nBufferCapacity);
    if (lights)
        m_nBufferElements = uint64_t{2} * m_nBufferCapacity;
    return grid && lights;
}

void DynLightContext::ShrinkResources()
{
    // Swapping with an empty temporary gives the memory back, whereas clear would keep the
    // capacity.
    std::vector<DynLight>().swap(m_Lights);
    std::vector<uint32_t>().swap(m_CellTable);
    std::vector<DynLight>().swap(m_Flattened);
    std::vector<LightCellEntry>().swap(m_Entries);
    std::vector<LightCellEntry>().swap(m_Sorted);
    std::vector<uint32_t>().swap(m_CellCounts);
    MakeGridTexture(m_Resources.gridTexture, kMinimalSide, kMinimalSide);
    if (MakeLightBuffer(m_Resources.lightBuffer, kMinimalElements))
        m_nBufferElements = kMinimalElements;
}

void DynLightContext::Shutdown()
{
    // With this bit gone, SetEnabled only records the option and builds no storage until the next
    // Init.
    m_nFlags &= ~kFlagCreated;
    // When the option is off there is nothing to shrink: SetEnabled already did it, or the storage
    // was never built.
    if (m_nFlags & kFlagEnabled)
        ShrinkResources();
    // Without a world nothing may collect lights that no update would consume.
    m_Lights.clear();
    m_Entries.clear();
    // Zero cells make HasGrid false, which stops AddLight and Update although the shown and
    // enabled bits may still be set.
    m_iCellsX = m_iCellsY = 0;
    m_nCellCount = 0;
}

void DynLightContext::SetEnabled(bool enabled)
{
    const bool on = (m_nFlags & kFlagEnabled) != 0;
    // Storage changes only on a real switch, so repeating the current setting does not discard the
    // lights of the running frame.
    if ((m_nFlags & kFlagCreated) && on != enabled)
    {
        if (enabled)
            CreateGridResources();
        else
            ShrinkResources();
    }
    m_nFlags = (m_nFlags & ~kFlagEnabled) | (enabled ? kFlagEnabled : 0u);
}

void DynLightContext::SetShown(bool shown)
{
    m_nFlags = (m_nFlags & ~kFlagShown) | (shown ? kFlagShown : 0u);
}

// Stores the light once and adds one entry for each cell its bounding square touches. Columns wrap
// around the map's sides, rows do not. The entries refer to the light by its position in the list,
// so m_Lights must not be reordered before Update has flattened them.
void DynLightContext::AddLight(float radius, float param, const float colour[3], const ZhqVector3& position)
{
    if (!Active() || !HasGrid())
        return;
    // floor of NaN as an integer is undefined: such lights never enter the grid.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(radius) || radius < 0.0f || m_Lights.size() >= kCellBits)
    {
        ++m_nRefused;
        return;
    }
    const uint32_t index = static_cast<uint32_t>(m_Lights.size());
    m_Lights.push_back({position.x, position.y, position.z, radius, colour[0], colour[1], colour[2], param});

    const int64_t cellsX = m_iCellsX, cellsY = m_iCellsY;
    const float dy = position.y - m_Grid.originY, dx = position.x - m_Grid.originX;
    // Both ends are clamped, so a light entirely above or below the grid still lands in the
    // nearest edge row.
    const int64_t firstRow = std::clamp<int64_t>(FloorToInt64((dy - radius) / m_Grid.cellHeight), 0, cellsY - 1);
    const int64_t lastRow = std::clamp<int64_t>(FloorToInt64((dy + radius) / m_Grid.cellHeight), 0, cellsY - 1);
    // Past one grid width the keys cannot say where the copy goes: such columns are clamped.
    const int64_t firstColumn = std::max(FloorToInt64((dx - radius) / m_Grid.cellWidth), -cellsX);
    const int64_t lastColumn = std::min(FloorToInt64((dx + radius) / m_Grid.cellWidth), 2 * cellsX - 1);
    for (int64_t c = firstColumn; c <= lastColumn; ++c)
    {
        uint32_t shift = 0;
        int64_t column = c;
        // With 10 columns 32 wide, a light at dx 16 with radius 40 covers -1..1. Column -1 becomes
        // 9 and is marked for a shift right, because seen from the right edge the light sits at
        // 336. A very wide light can enter one cell twice, under different shifts.
        if (c < 0)
        {
            column = c + cellsX;
            shift = kShiftRight;
        }
        else if (c >= cellsX)
        {
            column = c - cellsX;
            shift = kShiftLeft;
        }
        for (int64_t r = firstRow; r <= lastRow; ++r)
            m_Entries.push_back({static_cast<uint32_t>(column + cellsX * r) | shift, index});
    }
}

// Leaves m_Sorted ordered by cell, highest first, ignoring the shift bits so that shifted and
// unshifted entries of a cell form one run. The counting method reads m_Entries and writes
// m_Sorted; the comparison method sorts m_Sorted in place and may reorder entries within a cell.
void DynLightContext::SortKeptEntries()
{
    if (m_eSort == SortMethod::Comparison)
    {
        std::sort(m_Sorted.begin(), m_Sorted.end(), [](const LightCellEntry& a, const LightCellEntry& b) {
            return (a.key & kCellBits) > (b.key & kCellBits);
        });
        return;
    }
    // Counting sort by cell, highest cell first; entries of one cell keep their order.
    m_CellCounts.assign(m_nCellCount, 0u);
    for (const LightCellEntry& entry : m_Entries)
        ++m_CellCounts[entry.key & kCellBits];
    uint32_t start = 0;
    // Turns counts into start positions from the last cell down: counts 2, 0, 1 for cells 0, 1, 2
    // become starts 1, 1, 0. The final loop advances each start as it places entries.
    for (uint32_t cell = m_nCellCount; cell-- > 0;)
    {
        const uint32_t n = m_CellCounts[cell];
        m_CellCounts[cell] = start;
        start += n;
    }
    m_Sorted.resize(m_Entries.size());
    for (const LightCellEntry& entry : m_Entries)
        m_Sorted[m_CellCounts[entry.key & kCellBits]++] = entry;
}

// Writes one light copy per entry and records each cell's range. It relies on entries of a cell
// being adjacent: two entries in cell 7 followed by one in cell 3 give ranges (0, 2) and (2, 3).
// Cells without entries keep the (0, 0) set by Update.
void DynLightContext::Flatten()
{
    const float width = m_Grid.maxX - m_Grid.originX;
    // Positions in m_Sorted and m_Flattened match because Update emptied m_Flattened first.
    const uint32_t count = static_cast<uint32_t>(m_Sorted.size());
    uint32_t runStart = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LightCellEntry& entry = m_Sorted[i];
        DynLight light = m_Lights[entry.light];
        if (entry.key & kShiftRight)
            light.x += width;
        else if (entry.key & kShiftLeft)
            light.x -= width;
        m_Flattened.push_back(light);
        const uint32_t cell = entry.key & kCellBits;
        // The end of the list is tested first, so the look-ahead never reads past the last entry.
        if (i + 1 == count || (m_Sorted[i + 1].key & kCellBits) != cell)
        {
            m_CellTable[size_t{cell} * 2] = runStart;
            m_CellTable[size_t{cell} * 2 + 1] = i + 1;
            runStart = i + 1;
        }
    }
}

void DynLightContext::Update(uint32_t worker, const RenderView& view)
{
    (void)worker;
    if (!Active() || !HasGrid())
        return;
    m_Flattened.clear();
    m_CellTable.assign(size_t{m_nCellCount} * 2, 0u);

    CullingVolumeSet volumes;
    volumes.Reset();
    const uint32_t copies = view.GetWrapCopyCount();
    for (uint32_t i = 0; i < copies; ++i)
        volumes.SetFromMatrix(i, view.GetCopyViewProjection(i));

    // Cull before sorting: only entries of lights some map copy of the view can see are
    // binned. Every entry of a light has the light's sphere, so each light is tested once.
    m_Visible.resize(m_Lights.size());
    for (size_t i = 0; i < m_Lights.size(); ++i)
    {
        const DynLight& light = m_Lights[i];
        m_Visible[i] = volumes.TestSphere(ZhqVector3(light.x, light.y, light.z), light.radius) != 0;
    }
    m_Sorted.clear();
    for (const LightCellEntry& entry : m_Entries)
        if (m_Visible[entry.light])
            m_Sorted.push_back(entry);
    // Hands the kept entries to the counting sort as its input; m_Sorted then only serves as its
    // output.
    if (m_eSort == SortMethod::Counting)
        m_Entries.swap(m_Sorted);
    SortKeptEntries();

    // A frame's list never outgrows what the renderer can hold; the rest is dropped.
    if (m_Sorted.size() > m_nBufferLimit)
    {
        // Counts entries, not distinct lights: one light cut from three cells adds three. As the
        // order is descending, the lowest-numbered cells lose theirs first.
        m_nDropped += static_cast<uint32_t>(m_Sorted.size() - m_nBufferLimit);
        m_Sorted.resize(m_nBufferLimit);
    }
    Flatten();
    if (m_nRefused || m_nDropped)
        Platform::LogLinePrintf(kLog,
                                "Dynamic lights: %u refused (position or radius not finite, or negative), "
                                "%u dropped past the light buffer's limit\r\n",
                                m_nRefused, m_nDropped);
    m_nRefused = m_nDropped = 0;
    m_Lights.clear();
    m_Entries.clear();
    m_Sorted.clear();
    // The table goes up even when no light is left, so that ranges from the previous frame are
    // replaced by empty ones. The light buffer can then stay as it was, since no range points into
    // it.
    UploadGrid();
    if (!m_Flattened.empty())
        UploadLights();
}

void DynLightContext::UploadGrid()
{
    uint64_t rowPitch = 0, byteSize = 0;
    Texture::ImageDesc mapped{};
    uint8_t* memory = m_Resources.gridTexture
                          ? Graphics::Renderer::MapDynamicTexture(m_Resources.gridTexture, rowPitch, byteSize, mapped)
                          : nullptr;
    if (!memory)
        return;
    // Each pair of table values is one texel. The copy takes the mapped memory's own row pitch,
    // which can be wider than a row of cells.
    Texture::ImageDesc table{};
    table.Init(m_CellTable.data(), Texture::kImage2D, kGridFormat, static_cast<uint32_t>(m_iCellsX),
               static_cast<uint32_t>(m_iCellsY), 1, 1);
    if (Texture::CopyImage(mapped, table, 0, rowPitch, memory))
        Graphics::Renderer::UnmapDynamicTexture(m_Resources.gridTexture);
}

void DynLightContext::UploadLights()
{
    const uint64_t needed = m_Flattened.size();
    if (needed > m_nBufferCapacity)
    {
        // Doubling keeps recreations rare: a capacity of 80 with 200 lights needed goes to 160,
        // then 320. Update already cut the list to the limit, so the capped value still covers it.
        uint64_t capacity = std::max<uint64_t>(m_nBufferCapacity, 1);
        while (capacity < needed)
            capacity *= 2;
        m_nBufferCapacity = static_cast<uint32_t>(std::min<uint64_t>(capacity, m_nBufferLimit));
    }
    // Never more than the buffer was made for, even after a refused recreation.
    if (uint64_t{2} * needed > m_nBufferElements)
    {
        // On failure the larger capacity stays but the element record does not change, so the next
        // frame that needs the room tries again.
        if (!MakeLightBuffer(m_Resources.lightBuffer, uint64_t{2} * m_nBufferCapacity))
            return;
        m_nBufferElements = uint64_t{2} * m_nBufferCapacity;
    }
    uint8_t* memory = m_Resources.lightBuffer ? Graphics::Renderer::MapBufferTexture(m_Resources.lightBuffer) : nullptr;
    if (memory)
        std::memcpy(memory, m_Flattened.data(), m_Flattened.size() * sizeof(DynLight));
}

void DynLightContext::GetGridConstants(const DynLightGridRecord& grid, float (*rows)[4])
{
    // The block must have at least 33 rows, as the row with index 32 is written.
    float* slot = rows[kGridConstantSlot];
    slot[0] = grid.originX;
    slot[1] = grid.originY;
    // A grid without cells gives 0, not an infinite reciprocal, to the shaders.
    slot[2] = grid.cellWidth > 0.0f ? 1.0f / grid.cellWidth : 0.0f;
    slot[3] = grid.cellHeight > 0.0f ? 1.0f / grid.cellHeight : 0.0f;
}
