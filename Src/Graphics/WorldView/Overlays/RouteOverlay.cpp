/*
 * Stores posted routes as paths of world points, has a job turn them into ribbon meshes and draws
 * the meshes it last took over. SetRoutePath only records a path and requests a rebuild; Update
 * hands copies of the paths to the builder and, in a later call, copies the finished meshes back
 * and uploads them. Render reads that copy alone, so a running build does not disturb it. Width
 * and segment length are copied into a path when it is posted, so ConfigureArt has to run first.
 */
#include "Graphics/WorldView/Overlays/RouteOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr Platform::JobDescriptor kBuildJob = {"Route Overlay Update", 18};

// Goes through the border styles' resolver, so a replacement set there also decides the ribbons'
// texture.
uint16_t DefaultTexture(const AssetObjects::ValueSet& fields)
{
    const auto* entry = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("SplineTexture"));
    return entry ? SplineBorderStyles::ResolveTexture(*entry) : 0;
}

RouteOverlay::TextureResolver g_Resolver = DefaultTexture;

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Turns an offset column and row into hex coordinates q, r and s = -(q + r), then weighs the
// layout's rows with them. Plot (3, 5) has q = 3 - 2 = 1 and r = 5; with a q step of (64, 0), an r
// step of (32, 55.4) and zero s row and origin, its centre is (224, 277).
void PlotCentre(const ZhqMatrixRow& m, int32_t x, int32_t y, float out[2])
{
    const float q = static_cast<float>(x - (y >> 1));
    const float r = static_cast<float>(y);
    out[0] = r * m.mRow1.x + q * m.mRow0.x - (q + r) * m.mRow2.x + m.mRow3.x;
    out[1] = r * m.mRow1.y + q * m.mRow0.y - (q + r) * m.mRow2.y + m.mRow3.y;
}
} // namespace

void RouteOverlay::SetTextureResolver(TextureResolver resolver)
{
    g_Resolver = resolver ? resolver : DefaultTexture;
}

RouteOverlay::~RouteOverlay()
{
    // The job works through a plain pointer to the builder, so it must have ended before the
    // builder goes.
    Platform::JobManager::Wait(&m_JobSet);
    Platform::JobManager::DestroyJobSet(&m_JobSet);
    m_Builder.reset();
    Init();
}

Graphics::CommandStream* RouteOverlay::CreateCommandStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.uploadSpace = 32768;
    desc.commandSets = 1;
    desc.stateRecords = 1024;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

void RouteOverlay::Init()
{
    m_Flags = static_cast<uint8_t>(m_Flags & ~kLoaded);
    m_Program.Release();
}

bool RouteOverlay::Load()
{
    m_Flags |= kLoaded;
    if (!m_Builder)
        m_Builder = std::make_unique<Routes::RouteBuilder>();
    m_Program.Create(kHandleSetTag, kProgram);
    return true;
}

bool RouteOverlay::Create(const ZhqMatrixRow& hexToWorld, const float* colours, uint32_t colourCount)
{
    m_Flags = static_cast<uint8_t>((m_Flags & ~kRebuild) | kCreated);
    // The world view creates a second game without loading again.
    if (!m_Builder && (m_Flags & kLoaded))
        m_Builder = std::make_unique<Routes::RouteBuilder>();
    m_HexToWorld = hexToWorld;
    m_Colours.assign(colours ? colours : nullptr, colours ? colours + size_t{colourCount} * 4 : nullptr);
    return true;
}

void RouteOverlay::Shutdown()
{
    m_Flags = static_cast<uint8_t>(m_Flags & ~kCreated);
    ClearRoutes();
    m_Colours.clear();
    // The next load makes a new builder.
    m_Builder.reset();
}

bool RouteOverlay::ReadsInFlight() const
{
    // A compare-exchange of 0 with 0 is the acquiring load the hand-over needs.
    int32_t expected = 0;
    // The exchange fails only when the count is not 0, so a failure means a build is still
    // running. m_Builder must not be null here; both callers test it first.
    return !m_Builder->inFlight.compare_exchange_strong(expected, 0, std::memory_order_acquire);
}

bool RouteOverlay::IsUpdating() const
{
    return m_Builder && ReadsInFlight();
}

// Keeps one path per pair of end plots. The key packs first x, first y, last x and last y eight
// bits apart: (1, 2) to (3, 4) gives 0x01020304, and the way back, 0x03040102, is another route.
void RouteOverlay::SetRoutePath(const RouteRecord& record)
{
    if (record.plots == nullptr || record.count == 0)
        return;
    uint32_t n = record.count;
    if (n > Routes::kMaxPathPoints)
    {
        Platform::LogLinePrintf(u"Renderer.log", "Route overlay: a route of %u plots cut to the %u a record holds\r\n",
                                n, Routes::kMaxPathPoints);
        n = Routes::kMaxPathPoints;
    }
    // One plot draws no ribbon: it is not stored (it would only remove a route of the same ends).
    if (n < 2)
        return;
    const auto X = [&](uint32_t i) { return static_cast<int32_t>(record.plots[i] & 0xFFFFFFFFu); };
    const auto Y = [&](uint32_t i) { return static_cast<int32_t>(record.plots[i] >> 32); };
    Routes::RoutePath path;
    // Unmasked, as the records' keys always were: coordinates above 255 overlap their neighbours.
    path.key =
        (((static_cast<uint32_t>(X(0)) * 256u | static_cast<uint32_t>(Y(0))) * 256u | static_cast<uint32_t>(X(n - 1))) *
             256u |
         static_cast<uint32_t>(Y(n - 1)));
    // A path across the seam stays continuous: from the first jump on, a running column
    // follows the steps instead of the plots' own columns.
    int mode = 0;
    // On a map ten columns wide, plots 8, 9, 0, 1 give d = -9 at the third: mode 2 places it at 9
    // + 1 = 10 and the next at 11. Mode 1 does the same leftwards: 1, 0, 9, 8 become 1, 0, -1, -2.
    int32_t column = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t x = X(i);
        const int32_t previous = X(i == 0 ? 0 : i - 1);
        const int64_t d = int64_t{x} - previous;
        if (mode == 0 && d >= 2)
        {
            mode = 1;
            column = previous - 1;
        }
        else if (mode == 0 && d <= -2)
        {
            mode = 2;
            column = previous + 1;
        }
        PlotCentre(m_HexToWorld, mode == 0 ? x : column, Y(i), path.points[i]);
        if (mode != 0 && i + 1 < n)
        {
            // A step back over the seam returns to the plot's own column: from plot 0, placed at
            // 10, to plot 9 the column becomes 9, where adding the step would give 19.
            const int32_t next = X(i + 1);
            const bool jumpedBack = mode == 1 ? int64_t{x} - next >= 2 : int64_t{next} - x >= 2;
            column = jumpedBack ? next : static_cast<int32_t>(column + (int64_t{next} - x));
        }
    }
    path.pointCount = n;
    // A colour outside the table tints opaque white, as the borders do for unknown owners.
    const size_t colourCount = m_Colours.size() / 4;
    if (record.colourIndex >= 0 && static_cast<size_t>(record.colourIndex) < colourCount)
        std::copy_n(m_Colours.begin() + record.colourIndex * 4, 4, path.colour);
    path.width = m_RibbonWidth;
    path.segmentLength = m_SegmentLength;
    m_Paths.erase(
        std::remove_if(m_Paths.begin(), m_Paths.end(), [&](const Routes::RoutePath& p) { return p.key == path.key; }),
        m_Paths.end());
    m_Paths.push_back(path);
    m_Flags |= kRebuild;
}

void RouteOverlay::ClearRoutes()
{
    Platform::JobManager::Wait(&m_JobSet);
    if (m_Builder)
        m_Builder->ReleaseAll();
    // These copies carry the same buffer handles that ReleaseAll frees, so none may be left to
    // draw.
    m_Meshes.clear();
    m_Paths.clear();
}

void RouteOverlay::Update(int32_t workerIndex)
{
    (void)workerIndex;
    if (!m_Builder || ReadsInFlight())
        return;
    Platform::JobManager::Wait(&m_JobSet);
    Routes::RouteBuilder& b = *m_Builder;
    if (b.resultsReady)
    {
        // The job may change the builder's meshes during the next build, so drawing needs its own
        // list. The vertex and index arrays are shared through their pointers, not copied.
        m_Meshes = b.meshes;
        for (size_t i = 0; i < m_Meshes.size(); ++i)
        {
            Routes::RouteMesh& mesh = m_Meshes[i];
            if (!mesh.needsUpload)
                continue;
            if (mesh.indexBuffer && mesh.indices)
                Graphics::Renderer::UpdateIndexBuffer(mesh.indexBuffer, mesh.indices->data());
            if (mesh.vertexBuffer && mesh.vertices)
                Graphics::Renderer::UpdateVertexBuffer(mesh.vertexBuffer, mesh.vertices->data());
            mesh.needsUpload = 0;
            // Cleared in the builder's mesh too; otherwise the next takeover could copy the flag
            // back and upload the same data again.
            b.meshes[i].needsUpload = 0;
        }
        // The replaced meshes are no longer drawn from here on.
        b.ReleaseRetired();
        b.resultsReady = 0;
    }
    if (m_Flags & kRebuild)
    {
        // Every stored path is built again; the latest path of a key replaces its mesh.
        b.pending = m_Paths;
        // Set before AddJob, as the job may start at once; Update and IsUpdating must see the
        // build from the moment it is queued.
        b.inFlight.store(1, std::memory_order_relaxed);
        Platform::JobManager::AddJob(&b, &m_JobSet, kBuildJob);
        m_Flags = static_cast<uint8_t>(m_Flags & ~kRebuild);
    }
}

// Takes over a build that is running, but does not wait for one that Update starts. A route posted
// while idle therefore needs two calls: the first queues its build, the second brings in the mesh.
void RouteOverlay::FlushUpdate(int32_t workerIndex)
{
    Platform::JobManager::Wait(&m_JobSet);
    Update(workerIndex);
}

uint32_t RouteOverlay::Render(const OverlayRenderContext& context)
{
    if (context.stream == nullptr)
        return Graphics::kNoRecord;
    Graphics::CommandStream& stream = *context.stream;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPass;
    desc.targetCount = 1;
    desc.targets = &context.target;
    desc.viewport = context.viewport;
    if (stream.BeginCommandSet(desc, "WorldView Route Overlay") == Graphics::kNoRecord)
        return Graphics::kNoRecord;
    stream.SetResource(0, context.constants);
    const float* view = context.viewRect;
    for (Routes::RouteMesh& mesh : m_Meshes)
    {
        const float* b = mesh.bounds;
        // A box that only touches the view's edge is skipped: one ending at x = 100 is not drawn
        // in a view starting at 100. The negated form also skips bounds that are not numbers,
        // since their comparisons are false.
        if (!(b[2] > view[0] && b[0] < view[2] && b[3] > view[1] && b[1] < view[3]))
            continue;
        Graphics::DrawState state = {};
        state.shaderPackage = kProgram;
        state.primitiveCount = mesh.triangleCount;
        state.indexBuffer = mesh.indexBuffer;
        state.vertexBuffer = mesh.vertexBuffer;
        state.textureCount = 1;
        state.textures[0] = m_SplineTexture;
        const uint32_t record = stream.AddStateRecord(state);
        // Time adds up only for ribbons in view, because culled ones do not get here. At a scroll
        // speed of 0.5, two seconds give an offset of 1.0.
        mesh.scroll += context.deltaTime;
        float block[8] = {};
        std::memcpy(block, mesh.colour, sizeof mesh.colour);
        block[4] = mesh.scroll * m_ScrollSpeed;
        block[5] = mesh.textureRepeat;
        if (uint8_t* constants = stream.AllocateConstantData(sizeof block))
            std::memcpy(constants, block, sizeof block);
        stream.Draw(record, m_Program.instance, 0);
    }
    return stream.EndCommandSet();
}

// The first TradeRoute element whose texture resolves wins. The callbacks return nothing that
// could stop the walk, so found makes the remaining calls do nothing; when no element fits, the
// earlier settings stay.
void RouteOverlay::ConfigureArt(const AssetObjects::ArtDefCollection& collection)
{
    const uint32_t tradeRoute = Platform::HashString("TradeRoute");
    bool found = false;
    collection.ForEachElement([&](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* borders = found ? nullptr : overlay.FindChildCollection("SplineBorder");
        if (borders == nullptr)
            return;
        borders->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            if (found || Platform::HashString(element.m_Name.c_str()) != tradeRoute)
                return;
            const AssetObjects::ValueSet& fields = element.m_Fields;
            const uint16_t texture = g_Resolver(fields);
            if (texture == 0)
                return;
            found = true;
            m_SplineTexture = texture;
            // Art values are text: one that is not a number counts as 0.
            m_ScrollSpeed = FiniteOrZero(fields.GetFloat("SplineScrollSpeed", 0.0f));
            m_RibbonWidth = FiniteOrZero(fields.GetFloat("SplineWidth", 0.0f));
            m_SegmentLength = FiniteOrZero(fields.GetFloat("SplineSegmentLength", 0.0f));
        });
    });
}
