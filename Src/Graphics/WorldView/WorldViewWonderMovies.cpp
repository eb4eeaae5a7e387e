// The wonder movies' start and stop with the game: the vis ports over the world's systems and
// the map's hex axes.
#include "Graphics/WorldView/WorldViewWonderMovies.h"

#include "App/Engine/TerrainFlattenGrid.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WorldViewInternal
{
// Picks the higher of ground and water, and gives 0 instead of a height that is not finite. The
// test is !(ground >= water) rather than ground < water, so a NaN ground also falls to the water:
// ground 3 with water 5 gives 5, and ground NaN with water 5 gives 5. Without a finite water
// height the ground is used alone.
float WonderTerrain::GetHeight(float x, float y)
{
    if (!m_Ground.heights || !m_Ground.heights->IsInitialized())
        return 0.0f;
    ZhqVector2 at{x, y};
    const float ground = m_Ground.heights->GetHeightAt(at);
    const float water = m_Ground.heights->GetWaterHeight();
    const float height = std::isfinite(water) && !(ground >= water) ? water : ground;
    return std::isfinite(height) ? height : 0.0f;
}

// Packs the usable points into a fixed array and hands them to the plot in one call. Skipped
// points take neither a slot nor an id: of three points whose second has a zero direction, the
// first and third are kept with ids 1 and 2. Points past the last slot are dropped.
void WonderTerrain::AddRoadPoints(uint64_t plotKey, const WonderMovies::WonderMovieRoadPoint* points, uint32_t count)
{
    if (!m_Ground.roadPoints || !points)
        return;
    PlotSmallItem items[kPlotSmallListSlots];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count && kept < kPlotSmallListSlots; ++i)
    {
        const float fields[4] = {points[i].offset[0], points[i].offset[1], points[i].direction[0],
                                 points[i].direction[1]};
        // A point the route build cannot aim at is no connection point.
        if (!std::all_of(std::begin(fields), std::end(fields), [](float v) { return std::isfinite(v); }) ||
            (fields[2] == 0.0f && fields[3] == 0.0f))
            continue;
        PlotSmallItem& item = items[kept];
        // Cleared whole first, so the bytes that no assignment below reaches are zero and not
        // stack contents.
        std::memset(&item, 0, sizeof(item));
        std::memcpy(item.payload, fields, sizeof(fields));
        item.value = kept + 1; // the point's id on its plot
        item.kind = kRoadPointKind;
        ++kept;
    }
    m_Ground.roadPoints->AddSmallItems(plotKey, {kept, items});
    // A running total for the log; RemoveRoadPoints does not lower it.
    m_uRoadPoints += kept;
}

void WonderTerrain::RemoveRoadPoints(uint64_t plotKey)
{
    // The mask holds the road points' kind alone, so the plot's small items of other kinds are not
    // asked for.
    if (m_Ground.roadPoints)
        m_Ground.roadPoints->RemoveSmallItems(plotKey, PlotKindBit(kRoadPointKind));
}

// Checks the footprint, copies it into arrays of its own moved to world space, and queues it under
// a new handle. The database is not touched here; ApplyPosted adds the post later.
uint64_t WonderTerrain::AddBlocker(const WonderMovies::WonderMovieAsset& asset, const float placement[16])
{
    // Whole triangles only: 7 indices make 2 triangles, and the seventh index is neither checked
    // nor copied.
    const uint32_t triangles = asset.footprintIndexCount / 3;
    if (!placement || !asset.footprintPoints || !asset.footprintIndices || asset.footprintPointCount == 0 ||
        triangles == 0)
        return 0;
    for (uint32_t i = 0; i < triangles * 3; ++i)
        if (asset.footprintIndices[i] >= asset.footprintPointCount)
            return 0; // a footprint naming points it has not is no footprint
    PostedBlocker post;
    post.pointCount = asset.footprintPointCount;
    post.triangles = triangles;
    // These two arrays must come from new[] with these element types, since ReleaseWonderFootprint
    // frees them with the matching delete[].
    post.points = new ZhqVector2[post.pointCount];
    post.indices = new uint16_t[triangles * 3];
    // Where the wonder stands: its placement's rows in the ground plane.
    for (uint32_t i = 0; i < post.pointCount; ++i)
    {
        const ZhqVector2& p = asset.footprintPoints[i];
        // Row-vector product with the height left out; elements 12 and 13 are the translation.
        // With an unrotated, unscaled placement at (100, 50), the point (8, -8) lands at (108,
        // 42).
        post.points[i] = {p.x * placement[0] + p.y * placement[4] + placement[12],
                          p.x * placement[1] + p.y * placement[5] + placement[13]};
    }
    std::copy(asset.footprintIndices, asset.footprintIndices + triangles * 3, post.indices);
    // The lock is taken only now, so the allocation and the transform run outside it.
    Platform::SpinLockGuard guard(m_PostLock);
    // Incremented before use, so the first handle is 1 and 0 stays free to mean no blocker.
    // DropPosted leaves the counter alone, so a handle is not given out again in a later game.
    post.handle = ++m_uLastHandle;
    m_Posted.push_back(post);
    return post.handle;
}

namespace
{
// Frees one footprint's two arrays. It serves both as the callback handed to the database with an
// added blocker and as the direct release of posts that never got there.
void ReleaseWonderFootprint(void* points, void* indices)
{
    delete[] static_cast<ZhqVector2*>(points);
    delete[] static_cast<uint16_t*>(indices);
}
} // namespace

// A blocker still waiting is freed on the spot; one already added can only be queued, because the
// database is changed in ApplyPosted alone.
void WonderTerrain::RemoveBlocker(uint64_t handle)
{
    Platform::SpinLockGuard guard(m_PostLock);
    // One not yet added is only dropped.
    const auto posted = std::find_if(m_Posted.begin(), m_Posted.end(),
                                     [handle](const PostedBlocker& post) { return post.handle == handle; });
    if (posted != m_Posted.end())
    {
        ReleaseWonderFootprint(posted->points, posted->indices);
        m_Posted.erase(posted);
        return;
    }
    // An unknown handle, 0 included, ends up here too and is skipped when ApplyPosted finds no
    // entry for it.
    m_Removals.push_back(handle);
}

// Moves the queued posts into the database, then carries out the removals. The lock is held
// throughout, so a RemoveBlocker on another thread finds a handle either still posted or already
// in the added table, not in between.
void WonderTerrain::ApplyPosted(BlockerDatabase& blockers)
{
    Platform::SpinLockGuard guard(m_PostLock);
    for (const PostedBlocker& post : m_Posted)
    {
        Blocker* added = blockers.AddTriangleBlocker(post.points, post.pointCount, post.indices, post.triangles,
                                                     kBlockerKind, &ReleaseWonderFootprint);
        // A refused footprint still belongs to this class. Its handle never enters the added
        // table, so a later removal of it does nothing.
        if (!added)
        {
            ReleaseWonderFootprint(post.points, post.indices);
            continue;
        }
        m_Added.emplace_back(post.handle, added);
        ++m_uBlockers;
    }
    m_Posted.clear();
    for (uint64_t handle : m_Removals)
    {
        const auto added =
            std::find_if(m_Added.begin(), m_Added.end(), [handle](const auto& entry) { return entry.first == handle; });
        if (added == m_Added.end())
            continue;
        // The entry is erased right after, so the same blocker is not disabled twice through its
        // handle.
        blockers.DisableBlocker(added->second);
        m_Added.erase(added);
    }
    m_Removals.clear();
}

void WonderTerrain::DropPosted()
{
    Platform::SpinLockGuard guard(m_PostLock);
    for (const PostedBlocker& post : m_Posted)
        ReleaseWonderFootprint(post.points, post.indices);
    m_Posted.clear();
    m_Removals.clear();
    m_Added.clear();
}

void WonderDecals::Init(const WonderGround& ground)
{
    // Starting from a shutdown empties the set table, so handles begin at 1 again. Without decal
    // stores the service stays not ready and AddDecals returns 0.
    Shutdown();
    if (!ground.decalStores)
        return;
    m_Manager.Init(ground.decalWorld, ground.decalColumns, ground.decalRows, ground.decalStores, "WonderMovies");
    m_bReady = true;
}

void WonderDecals::Shutdown()
{
    // Removals asked for are freed by the manager; the sets still laid go with its store.
    m_Manager.ApplyPending();
    m_Manager.Shutdown();
    // Cleared after the manager is shut down, since these entries own the templates that the laid
    // sets were given pointers to.
    m_Sets.clear();
    m_bReady = false;
    m_uLaid = 0;
}

// Handles are the index plus one. Handle 0, one past the table and one already removed all give
// null, which the callers treat as nothing to do.
DecalSet* WonderDecals::SetOf(uint32_t handle) const
{
    return handle >= 1 && handle <= m_Sets.size() ? m_Sets[handle - 1].set : nullptr;
}

uint32_t WonderDecals::AddDecals(uint32_t worker, const WonderMovies::WonderMovieAsset& asset,
                                 const float placement[16])
{
    if (!m_bReady || !asset.groundDecals || asset.groundDecalCount == 0 || !placement)
        return 0;
    // The set's own copies: a reloaded package's decals may stand where the old ones stood.
    auto made = std::make_unique<Templates>();
    for (uint32_t i = 0; i < asset.groundDecalCount; ++i)
        made->templates.push_back(LandmarkVisuals::MakeDecalTemplate(asset.groundDecals[i]));
    // A second loop, because growing the template vector may move its elements; their addresses
    // hold only once the last one is in.
    for (const DecalTemplate& t : made->templates)
        made->pointers.push_back(&t);
    ZhqMatrixRow at;
    ZhqVector4* rows[4] = {&at.mRow0, &at.mRow1, &at.mRow2, &at.mRow3};
    for (int i = 0; i < 4; ++i)
        *rows[i] = ZhqVector4{placement[4 * i], placement[4 * i + 1], placement[4 * i + 2], placement[4 * i + 3]};
    DecalSet* set = m_Manager.CreateDecalSet(worker, asset.groundDecalCount, made->templates.front().mask);
    if (!set)
        return 0;
    m_uLaid += m_Manager.SetDecals(worker, set, DecalPlacementOf(at), made->pointers.data(), asset.groundDecalCount);
    // Moving the unique_ptr leaves the templates where they are, so the pointers given to the
    // manager stay valid here and when the table grows.
    m_Sets.push_back({set, std::move(made)});
    return uint32_t(m_Sets.size());
}

void WonderDecals::SetDecalState(uint32_t worker, uint32_t handle, uint32_t decal, uint32_t state)
{
    if (DecalSet* set = SetOf(handle))
        m_Manager.SetDecalVisible(worker, set, decal, state);
}

void WonderDecals::RemoveDecals(uint32_t worker, uint32_t handle)
{
    if (DecalSet* set = SetOf(handle))
    {
        m_Manager.RemoveDecalSet(worker, set);
        // The slot is emptied, not erased, so the handles after it keep their index and a second
        // removal finds null.
        m_Sets[handle - 1].set = nullptr;
    }
}

void WorldViewWonderMovies::Load()
{
    art.SetSources({&WonderMovieLibrary::Get(), nullptr});
    system.RegisterAssetClass(&WonderMovieLibrary::Get());
}

void WorldViewWonderMovies::ArtListener::OnArtDefsChanged(uint32_t worker)
{
    // The old descriptions outlive the sequences released in the rebuild.
    movies->assets.Retire();
    movies->system.OnArtChanged(worker);
    movies->assets.DropRetired();
}

// The callbacks capture nothing and reach this object through the context pointer, so it must stay
// in place while the system uses them. A grid callback is set only if its grid is present now, but
// reads the grid pointer at each call without a check.
WonderMovies::WonderMovieWorld WorldViewWonderMovies::World(int32_t mapWidth, int32_t mapHeight)
{
    WonderMovies::WonderMovieWorld world;
    world.context = this;
    world.describe = [](void* context, const BLP::PackageEntryRef* entry) {
        return static_cast<WorldViewWonderMovies*>(context)->assets.Describe(entry);
    };
    world.width = mapWidth;
    world.height = mapHeight;
    if (plotGrid)
        world.plotFlags = [](void* context, int32_t x, int32_t y) {
            return static_cast<WorldViewWonderMovies*>(context)->plotGrid->GetCell(x, y).flags;
        };
    if (flattenGrid)
        world.markFlattened = [](void* context, int32_t q, int32_t r) {
            static_cast<WorldViewWonderMovies*>(context)->flattenGrid->SetFlattened(q, r, true);
        };
    return world;
}

void WorldViewWonderMovies::Start(Graphics::ModelVisSystem& models, Graphics::FOWMeshVisSystem& fogMeshes,
                                  const WorldGrid& grid, int32_t mapWidth, int32_t mapHeight, const FeatureGrid* plots,
                                  Engine::TerrainFlattenGrid* flatten, const WonderGround& ground)
{
    vis = std::make_unique<WonderMovies::WonderMovieModelVis>(models);
    fog = std::make_unique<WonderMovies::WonderMovieFogVis>(fogMeshes);
    terrain.Set(ground);
    terrain.ResetCounts();
    decals.Init(ground);
    WonderMovies::WonderMovieSystems systems;
    systems.vis = vis.get();
    systems.fog = fog.get();
    systems.decals = &decals;
    systems.terrain = &terrain;
    // Both grids must be set before World, which decides from them which callbacks to give.
    plotGrid = plots;
    flattenGrid = flatten;
    const WonderMovies::WonderMovieWorld world = World(mapWidth, mapHeight);
    system.Load(&art, systems, world);
    // Cube coordinates (q, r, -q - r, 1) to the world: rows A, B, C and D.
    const ZhqMatrixRow& m = grid.hexToWorld;
    WonderMovies::WonderMapTransforms map;
    const ZhqVector4* rows[4] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    float* into[4] = {map.a, map.b, map.c, map.d};
    // Only x, y and z of each row are kept. The cube position (2, 1, -3, 1) then lies at 2a + b -
    // 3c + d.
    for (int i = 0; i < 4; ++i)
    {
        into[i][0] = rows[i]->x;
        into[i][1] = rows[i]->y;
        into[i][2] = rows[i]->z;
    }
    system.Create(map);
}

void WorldViewWonderMovies::Stop(uint32_t worker)
{
    // Counted before the system's shutdown releases the movies.
    uint32_t meshes = system.GetRevealMovie() ? system.GetRevealMovie()->GetVisibleMeshCount() : 0u;
    for (uint32_t i = 0; i < system.GetMovieCount(); ++i)
        meshes += system.GetMovie(i).GetVisibleMeshCount();
    const uint32_t movies = system.GetMovieCount() + (system.GetRevealMovie() ? 1u : 0u);
    Platform::LogLinePrintf(u"Renderer.log",
                            " Wonder movies at shutdown: %u movies, %u visible wonder meshes, %u reveals started\r\n",
                            movies, meshes, revealsStarted);
    Platform::LogLinePrintf(u"Renderer.log",
                            " Wonder movies: %u road connection points handed to their plots, %u ground decals laid, "
                            "%u blockers added\r\n",
                            terrain.RoadPointsAdded(), decals.DecalsLaid(), terrain.BlockersAdded());
    revealsStarted = 0;
    // The system goes first: it was given raw pointers to the vises, decals and terrain, and its
    // callbacks read the grids, all of which are torn down or nulled below.
    system.Shutdown(worker);
    decals.Shutdown();
    terrain.DropPosted();
    terrain.Set({});
    terrain.ResetCounts();
    assets.Clear();
    vis.reset();
    fog.reset();
    plotGrid = nullptr;
    flattenGrid = nullptr;
    playing = false;
    sequence = 0;
    plotKey = city = 0;
    elapsed = revealThreshold = 0.0f;
    cameraFrames = 0;
    endReached = false;
    timeOfDayPreset = 0;
}
} // namespace WorldViewInternal
