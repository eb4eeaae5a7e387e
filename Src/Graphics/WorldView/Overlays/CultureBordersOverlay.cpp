/*
 * Draws region borders over the map from a front grid of plot owners, while a background job
 * builds the geometry from its own copy of that grid. Owner changes edit front cells and raise the
 * rebuild flag; Update hands them to the builder once no build is in flight, and a later Update
 * copies the finished chunks and pages back and uploads the dirty pages. Rendering reads those
 * copied lists, so it can go on while a build runs. Load has to come before Create, which sets up
 * no grid without a builder, and Shutdown keeps the builder for the next Create.
 */
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr Platform::JobDescriptor kBuildJob = {"Culture Borders Update", 18};
constexpr uint16_t kBorderPass = 46;
constexpr uint16_t kBorderProgram = 33;
// Every owner starts with this texture in Create, until SetStyle or SetOwnerStyle replaces it.
constexpr uint16_t kDefaultSplineTexture = 4;
constexpr uint32_t kMaxRecordPlots = 64;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// One NaN or infinity among the sixteen numbers is enough to reject the matrix.
bool IsFinite(const ZhqMatrixRow& m)
{
    const ZhqVector4* rows[4] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    for (const ZhqVector4* r : rows)
        if (!std::isfinite(r->x) || !std::isfinite(r->y) || !std::isfinite(r->z) || !std::isfinite(r->w))
            return false;
    return true;
}

// Both rectangles are min x, min y, max x, max y. The comparisons are strict, so a shared edge is
// no overlap: a box ending at x = 2 is skipped by a view that starts at x = 2.
bool Overlaps(const float a[4], const float view[4])
{
    return a[2] > view[0] && a[0] < view[2] && a[3] > view[1] && a[1] < view[3];
}
} // namespace

CultureBordersOverlay::CultureBordersOverlay() = default;

CultureBordersOverlay::~CultureBordersOverlay()
{
    Platform::JobManager::DestroyJobSet(&m_JobSet);
}

Graphics::CommandStream* CultureBordersOverlay::CreateCommandStream()
{
    // Each drawn chunk takes one state record, one draw and 64 bytes of constants, so 65536 bytes
    // of upload space last for exactly the 1024 draws allowed here.
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.uploadSpace = 65536;
    desc.commandSets = 1;
    desc.stateRecords = 1024;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

void CultureBordersOverlay::ConfigureArt(const AssetObjects::ArtDefCollection& collection)
{
    SplineBorderStyles::Configure(collection);
}

// The spline styles are shared static state, so styles configured before this call are lost and
// ConfigureArt has to run after it. The builder and the created flag are left alone.
void CultureBordersOverlay::Init()
{
    m_Flags = static_cast<uint8_t>(m_Flags & ~kLoaded);
    SplineBorderStyles::Clear();
    m_HandleSet = 0;
    m_LineIndexBuffer = 0;
    m_SplineTextures.clear();
}

// Replaces any earlier builder with a fresh one that has no grid until Create calls its Setup.
bool CultureBordersOverlay::Load(const BorderDrawResources& resources)
{
    m_Flags |= kLoaded;
    m_Builder = std::make_unique<Borders::BordersBuilder>();
    m_LineIndexBuffer = resources.lineIndexBuffer;
    m_HandleSet = resources.program.instance;
    return true;
}

// Returns true for refused numbers as well; the difference shows in m_Empty, which makes Update,
// MarkAllDirty and the plot setters do nothing.
bool CultureBordersOverlay::Create(const CreateParams& params)
{
    // A rebuild requested for the previous grid must not carry over to the new one.
    m_Flags = static_cast<uint8_t>((m_Flags & ~kRebuild) | kCreated);
    // Sizes and matrices come from saved games: refused numbers leave an empty overlay.
    m_Empty = !m_Builder || params.width <= 0 || params.height <= 0 || params.width > Borders::kMaxMapSide ||
              params.height > Borders::kMaxMapSide || !IsFinite(params.hexToWorld) || !IsFinite(params.worldToHex) ||
              params.ownerCount == 0 || params.ownerCount >= Borders::kNone;
    if (m_Empty)
    {
        Platform::LogLinePrintf(u"CultureBordersLog.txt",
                                " %s: a map of %d x %d plots with %u owners (or its transform) refused, no borders\r\n",
                                GetName(), params.width, params.height, params.ownerCount);
        m_Width = m_Height = 0;
        m_Cells.clear();
        return true;
    }
    m_HeightTexture = params.heightTexture;
    m_OwnerCount = params.ownerCount;
    m_MajorMask = params.majorMask;
    m_Width = params.width;
    m_Height = params.height;
    m_WrapX = params.wrapX != 0;
    m_ShowLines = params.showLines != 0;
    m_ShowFill = params.showFill != 0;
    Borders::BuilderSetup setup;
    setup.featurelines = params.featurelines;
    setup.ownerCount = m_OwnerCount;
    setup.width = m_Width;
    setup.height = m_Height;
    setup.wrapX = m_WrapX;
    setup.showFill = m_ShowFill;
    setup.splitByValue = params.splitByValue;
    setup.hexToWorld = params.hexToWorld;
    setup.worldToHex = params.worldToHex;
    m_Builder->Setup(setup);
    Borders::BorderCell blank;
    // The owner count itself, one past the last valid owner, stands for an unowned plot. With 8
    // owners, 0 to 7 are real and 8 means none.
    blank.owner = m_OwnerCount;
    blank.splitByValue = params.splitByValue;
    // The sides are widened before multiplying, so the product is not computed in 32 bits.
    m_Cells.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), blank);
    const size_t floats = size_t{m_OwnerCount} * 4;
    // Four floats per owner, opaque white unless the caller passes a table; a table that is passed
    // must hold ownerCount * 4 floats.
    m_PrimaryColours.assign(floats, 1.0f);
    m_SecondaryColours.assign(floats, 1.0f);
    if (params.primaryColours)
        std::copy(params.primaryColours, params.primaryColours + floats, m_PrimaryColours.begin());
    if (params.secondaryColours)
        std::copy(params.secondaryColours, params.secondaryColours + floats, m_SecondaryColours.begin());
    m_FillColours = m_PrimaryColours;
    // Indices 3, 7, 11 and so on are the alphas: a fill has its owner's primary colour at half the
    // opacity, 1.0 becoming 0.5.
    for (size_t i = 3; i < floats; i += 4)
        m_FillColours[i] *= 0.5f;
    m_SplineTextures.assign(m_OwnerCount, kDefaultSplineTexture);
    return true;
}

// Dereferences the builder unchecked, so callers test m_Builder first.
bool CultureBordersOverlay::ReadsInFlight() const
{
    // A compare-exchange of 0 with 0 is the acquiring load the hand-over needs.
    int32_t expected = 0;
    return !m_Builder->inFlight.compare_exchange_strong(expected, 0, std::memory_order_acquire);
}

bool CultureBordersOverlay::IsBuilding() const
{
    return m_Builder && ReadsInFlight();
}

void CultureBordersOverlay::Update(int32_t workerIndex)
{
    (void)workerIndex;
    // The in-flight test comes before the wait, so a frame returns at once during a build instead
    // of blocking until it ends.
    if (!m_Builder || m_Empty || !IsCreated() || ReadsInFlight())
        return;
    Platform::JobManager::Wait(&m_JobSet);
    // Results are taken before a new build starts, because that build works on the same builder
    // lists that are copied here.
    if (m_Builder->resultsReady)
        TakeResults();
    if (m_Flags & kRebuild)
        StartBuild();
}

// Runs only when no build is in flight, since it reads the builder's lists without a lock. It also
// relies on the builder's grid being at least as long as the front grid.
void CultureBordersOverlay::TakeResults()
{
    Borders::BordersBuilder& b = *m_Builder;
    m_LineChunks = b.lineChunks;
    m_LinePages = b.linePages;
    m_FillChunks = b.fillChunks;
    m_FillPages = b.fillPages;
    for (size_t i = 0; i < m_Cells.size(); ++i)
    {
        // Only the chunk heads come back. Owner, value and dirty mark in the front cell may have
        // changed during the build and have to survive for the next one.
        m_Cells[i].lineChunk = b.cells[i].lineChunk;
        m_Cells[i].fillChunk = b.cells[i].fillChunk;
    }
    // The builder's own page flags stay set: every page a build wrote goes up again at each
    // later hand-over.
    for (Borders::BorderLinePage& page : m_LinePages)
        if (page.dirty)
        {
            if (page.vertexBuffer)
                Graphics::Renderer::UpdateVertexBuffer(page.vertexBuffer, page.vertices);
            // This clears the flag on the overlay's copy of the page, not on the builder's.
            page.dirty = 0;
        }
    for (Borders::BorderFillPage& page : m_FillPages)
        if (page.dirty)
        {
            if (page.indexBuffer && page.indices)
                Graphics::Renderer::UpdateIndexBuffer(page.indexBuffer, page.indices);
            if (page.vertexBuffer)
                Graphics::Renderer::UpdateVertexBuffer(page.vertexBuffer, page.vertices);
            page.dirty = 0;
        }
    // Without this reset the next Update would copy and upload the same results again.
    b.resultsReady = 0;
}

void CultureBordersOverlay::StartBuild()
{
    Borders::BordersBuilder& b = *m_Builder;
    // The front marks are consumed here: kept, every later build would rebuild every region
    // ever marked.
    for (size_t i = 0; i < m_Cells.size(); ++i)
    {
        Borders::BorderCell& front = m_Cells[i];
        Borders::BorderCell& back = b.cells[i];
        // The comparison needs the back cell's previous owner, so it must precede the assignment
        // below. The front mark adds cells whose own owner is unchanged but whose neighbour left
        // their region.
        back.dirty = (back.owner != front.owner || front.dirty) ? 1 : 0;
        back.owner = front.owner;
        back.value = front.value;
        front.dirty = 0;
    }
    // A change of fill made while the last build ran reaches the builder here.
    b.showFill = m_ShowFill;
    // Raised before the job is queued: a store made afterwards could overwrite the reset of a job
    // that had already finished, and Update would then return early on every call.
    b.inFlight.store(1, std::memory_order_relaxed);
    Platform::JobManager::AddJob(&b, &m_JobSet, kBuildJob);
    m_Flags = static_cast<uint8_t>(m_Flags & ~kRebuild);
}

// A request still pending is built too: after a flush nothing is in flight and every change
// made before it is drawn.
void CultureBordersOverlay::Flush(int32_t workerIndex)
{
    // The first pass takes the results of a running build and starts the pending one; the second
    // waits for that build and takes its results too.
    for (int pass = 0; pass < 2; ++pass)
    {
        Platform::JobManager::Wait(&m_JobSet);
        Update(workerIndex);
    }
}

void CultureBordersOverlay::MarkAllDirty()
{
    if (m_Empty)
        return;
    // Unowned cells have no region to rebuild and stay unmarked.
    for (Borders::BorderCell& c : m_Cells)
        if (c.owner != m_OwnerCount)
            c.dirty = 1;
    m_Flags |= kRebuild;
}

void CultureBordersOverlay::SetShowFill(bool show)
{
    m_ShowFill = show;
    // The builder's flag is not touched while its job may be reading it; StartBuild passes the new
    // value on. Hiding fills needs no build because RenderBorders tests m_ShowFill, while showing
    // them marks every owned cell.
    if (m_Builder && !ReadsInFlight())
        m_Builder->showFill = show;
    if (show)
        MarkAllDirty();
}

// An unknown hash keeps the current style. A known one overwrites the texture of every owner, so
// SetOwnerStyle choices have to be made afterwards; Create resets the textures to the default, but
// not the saturation, brightness or colour set here.
void CultureBordersOverlay::SetStyle(uint32_t nameHash)
{
    const SplineBorderStyle* style = SplineBorderStyles::Find(nameHash);
    if (style == nullptr)
        return;
    std::fill(m_SplineTextures.begin(), m_SplineTextures.end(), style->splineTexture);
    m_MidFOWSaturation = style->midFOWSaturation;
    m_MidFOWBrightness = style->midFOWBrightness;
    std::memcpy(m_StyleColour, style->colour, sizeof m_StyleColour);
}

void CultureBordersOverlay::SetOwnerStyle(uint32_t keyMajor, uint32_t keyOther, uint32_t owner)
{
    // The shift binds tighter than the mask. With a mask of 0x5, owner 2 gives 5 >> 2 = 1 and
    // takes keyMajor, while owner 1 gives 2, whose low bit is 0, and takes keyOther. The modulo
    // keeps the shift below 64, the width of the mask.
    const uint32_t key = (m_MajorMask >> (owner % 64) & 1u) ? keyMajor : keyOther;
    const SplineBorderStyle* style = SplineBorderStyles::Find(key);
    if (style != nullptr && owner < m_SplineTextures.size())
        m_SplineTextures[owner] = style->splineTexture;
}

uint16_t CultureBordersOverlay::GetSplineTexture(uint32_t owner) const
{
    // Zero is returned before Create and after Shutdown, when there is no entry to fall back on;
    // otherwise an unknown owner borrows the texture of owner 0.
    if (m_SplineTextures.empty())
        return 0;
    return owner < m_SplineTextures.size() ? m_SplineTextures[owner] : m_SplineTextures[0];
}

void CultureBordersOverlay::SetPlotsOwner(const BorderAreaRecord& record)
{
    // The record's count is capped at 64 before it is used to index the plots, and a null plot
    // list is skipped.
    const uint32_t count = std::min(record.count, kMaxRecordPlots);
    for (uint32_t i = 0; i < count && record.plots; ++i)
        SetPlotOwner(record.plots[i], static_cast<uint32_t>(record.player));
}

// The key holds the column in its low 32 bits and the row in its high 32 bits: 0x0000000300000005
// is column 5, row 3.
int64_t CultureBordersOverlay::CellOfPlot(uint64_t plot) const
{
    if (m_Empty || m_Cells.empty())
        return -1;
    return Borders::CellIndex(static_cast<int32_t>(plot & 0xFFFFFFFFu), static_cast<int32_t>(plot >> 32), m_Width,
                              m_Height, m_WrapX);
}

void CultureBordersOverlay::SetPlotOwner(uint64_t plot, uint32_t owner)
{
    const int64_t index = CellOfPlot(plot);
    if (index < 0)
        return;
    // Larger values all collapse to unowned: a player of -1 arrives as 4294967295 and clears the
    // plot.
    owner = std::min(owner, m_OwnerCount);
    const int32_t y = static_cast<int32_t>(plot >> 32);
    Borders::BorderCell& cell = m_Cells[static_cast<size_t>(index)];
    if (cell.owner == owner)
        return;
    const uint32_t old = cell.owner;
    // The column is taken from the cell index, not from the key, because the key's column may lie
    // outside the grid on a wrapping map.
    const int32_t q = Borders::AxialQ(static_cast<int32_t>(index % m_Width), y);
    for (const auto& d : Borders::kDirections)
    {
        const int32_t ny = y + d[1];
        const int64_t n = Borders::CellIndex(Borders::OffsetX(q + d[0], ny), ny, m_Width, m_Height, m_WrapX);
        // Neighbours that shared the old owner now face a new edge although their own owner is the
        // same, so StartBuild would not notice them without this mark. The changed cell needs
        // none: its owner differs from the back grid's.
        if (n >= 0 && m_Cells[static_cast<size_t>(n)].owner == old)
            m_Cells[static_cast<size_t>(n)].dirty = 1;
    }
    cell.owner = owner;
    m_Flags |= kRebuild;
}

void CultureBordersOverlay::GetOwnerColours(uint32_t owner, float primary[4], float secondary[4], float fill[4]) const
{
    const bool known = owner < m_OwnerCount;
    for (int i = 0; i < 4; ++i)
    {
        primary[i] = known ? m_PrimaryColours[owner * 4 + i] : kWhite[i];
        secondary[i] = known ? m_SecondaryColours[owner * 4 + i] : kWhite[i];
        fill[i] = known ? m_FillColours[owner * 4 + i] : kWhite[i];
    }
}

uint32_t CultureBordersOverlay::Render(const OverlayRenderContext& context)
{
    return RenderBorders(context, "WorldView CultureBorders", true);
}

void CultureBordersOverlay::GetChunkColours(const Borders::BorderChunk& chunk, float line0[4], float line1[4],
                                            float fill[4]) const
{
    GetOwnerColours(chunk.owner, line0, line1, fill);
}

// Opens one command set and records one draw for each chunk that is not empty and meets the view
// rectangle. Derived overlays change the result through the two switches and by overriding
// GetChunkColours.
uint32_t CultureBordersOverlay::RenderBorders(const OverlayRenderContext& context, const char* debugName,
                                              bool ownerTextures, bool drawFills)
{
    if (context.stream == nullptr)
        return Graphics::kNoRecord;
    Graphics::CommandStream& stream = *context.stream;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kBorderPass;
    desc.targetCount = 1;
    desc.targets = &context.target;
    desc.viewport = context.viewport;
    if (stream.BeginCommandSet(desc, debugName) == Graphics::kNoRecord)
        return Graphics::kNoRecord;
    stream.SetResource(0, context.constants);
    auto drawChunks = [&](const std::vector<Borders::BorderChunk>& chunks, bool fill) {
        for (const Borders::BorderChunk& chunk : chunks)
        {
            if (chunk.count == 0 || !Overlaps(chunk.bounds, context.viewRect))
                continue;
            Graphics::DrawState state = {};
            state.shaderPackage = kBorderProgram;
            state.primitiveCount = chunk.count;
            state.baseVertex = chunk.firstVertex;
            if (fill)
            {
                // A fill page has as many indices as vertices, so a chunk's indices start at the
                // same offset as its vertices. Lines leave firstIndex at 0 and share one index
                // buffer for all chunks, with baseVertex selecting the chunk.
                state.firstIndex = chunk.firstVertex;
                // A page number beyond the copied list gives buffer 0 instead of an out-of-range
                // read.
                state.indexBuffer = chunk.page < m_FillPages.size() ? m_FillPages[chunk.page].indexBuffer : 0;
                state.vertexBuffer = chunk.page < m_FillPages.size() ? m_FillPages[chunk.page].vertexBuffer : 0;
            }
            else
            {
                state.indexBuffer = m_LineIndexBuffer;
                state.vertexBuffer = chunk.page < m_LinePages.size() ? m_LinePages[chunk.page].vertexBuffer : 0;
            }
            state.textureCount = 2;
            state.textures[0] = m_HeightTexture;
            state.textures[1] = (fill || !ownerTextures) ? GetSplineTexture(0) : GetSplineTexture(chunk.owner);
            const uint32_t record = stream.AddStateRecord(state);
            float primary[4], secondary[4], fillColour[4];
            GetChunkColours(chunk, primary, secondary, fillColour);
            // Sixteen floats: line colours at 0 to 3 and 4 to 7, fill colour at 8 to 11, then the
            // two fog values at 12 and 13. The last two stay zero.
            float block[16] = {};
            // Fills: 32 zero bytes, then the fill colour where the lines keep their third colour.
            if (fill)
                std::memcpy(block + 8, fillColour, sizeof fillColour);
            else
            {
                std::memcpy(block, primary, sizeof primary);
                std::memcpy(block + 4, secondary, sizeof secondary);
            }
            block[12] = m_MidFOWSaturation;
            block[13] = m_MidFOWBrightness;
            if (uint8_t* constants = stream.AllocateConstantData(sizeof block))
                std::memcpy(constants, block, sizeof block);
            stream.Draw(record, m_HandleSet, fill ? 1 : 0);
        }
    };
    if (m_ShowFill && drawFills)
        drawChunks(m_FillChunks, true);
    if (m_ShowLines)
        drawChunks(m_LineChunks, false);
    return stream.EndCommandSet();
}

void CultureBordersOverlay::Shutdown(int32_t workerIndex)
{
    (void)workerIndex;
    // The job works on the builder's grids, so it must have ended before Release below frees them.
    Platform::JobManager::Wait(&m_JobSet);
    m_Flags = static_cast<uint8_t>(m_Flags & ~kCreated);
    m_PrimaryColours.clear();
    m_SecondaryColours.clear();
    m_FillColours.clear();
    m_SplineTextures.clear();
    m_HeightTexture = 0;
    m_OwnerCount = 0;
    // The copied lists name buffers that belong to the builder's pages; emptied, they leave a
    // later Render nothing to draw.
    m_LineChunks.clear();
    m_LinePages.clear();
    m_FillChunks.clear();
    m_FillPages.clear();
    m_Cells.clear();
    m_Empty = false;
    m_Width = m_Height = 0;
    // The builder's pages and grids go; the builder itself stays for the next game, which the
    // world view creates without loading again.
    if (m_Builder)
        m_Builder->Release();
}
