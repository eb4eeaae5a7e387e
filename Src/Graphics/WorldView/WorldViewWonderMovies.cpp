// The wonder movies' start and stop with the game: the vis ports over the world's systems and
// the map's hex axes.
#include "Graphics/WorldView/WorldViewWonderMovies.h"

#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/Scene/WorldGrid.h"

namespace WorldViewInternal
{
void WorldViewWonderMovies::Load()
{
    art.SetSources({&WonderMovieLibrary::Get(), nullptr});
}

void WorldViewWonderMovies::ArtListener::OnArtDefsChanged(uint32_t worker)
{
    // The old descriptions outlive the sequences released in the rebuild.
    movies->assets.Retire();
    movies->system.OnArtChanged(worker);
    movies->assets.DropRetired();
}

void WorldViewWonderMovies::Start(Graphics::ModelVisSystem& models, Graphics::FOWMeshVisSystem& fogMeshes,
                                  const WorldGrid& grid, int32_t mapWidth, int32_t mapHeight)
{
    vis = std::make_unique<WonderMovies::WonderMovieModelVis>(models);
    fog = std::make_unique<WonderMovies::WonderMovieFogVis>(fogMeshes);
    WonderMovies::WonderMovieSystems systems;
    systems.vis = vis.get();
    systems.fog = fog.get();
    // No plot-flag grid yet: every wonder faces 0.
    WonderMovies::WonderMovieWorld world;
    world.context = this;
    world.describe = [](void* context, const BLP::PackageEntryRef* entry) {
        return static_cast<WorldViewWonderMovies*>(context)->assets.Describe(entry);
    };
    world.width = mapWidth;
    world.height = mapHeight;
    system.Load(&art, systems, world);
    // Cube coordinates (q, r, -q - r, 1) to the world: rows A, B, C and D.
    const ZhqMatrixRow& m = grid.hexToWorld;
    WonderMovies::WonderMapTransforms map;
    const ZhqVector4* rows[4] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    float* into[4] = {map.a, map.b, map.c, map.d};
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
    system.Shutdown(worker);
    assets.Clear();
    vis.reset();
    fog.reset();
    playing = false;
    sequence = 0;
    plotKey = city = 0;
    elapsed = revealThreshold = 0.0f;
    timeOfDayPreset = 0;
}
} // namespace WorldViewInternal
