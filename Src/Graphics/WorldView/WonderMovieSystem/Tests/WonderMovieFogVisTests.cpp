// The sequence's fog-of-war form over the fog-of-war mesh vises: its runs of meshes become
// instance records, the fade the vis's scalar, and the faded-out form is destroyed.
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieFogVis.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

namespace WonderMovieTest
{
namespace
{
TEST(WonderMovieFogVis, RunsBecomeInstancesAndTheFadedFormGoes)
{
    Platform::JobManager::Init(2);
    Graphics::FOWMeshVisSystem fogSystem;
    ASSERT_TRUE(fogSystem.Load());
    {
        // The inner scope ends the movie and this port, which holds a reference to fogSystem,
        // before the system is released below.
        WonderMovieFogVis fog(fogSystem);
        ::FOWMeshVisSystem::PackageBatch batch{};
        batch.nStateMask = 0xFFFF;
        ::FOWMeshVisSystem::FOWMeshDrawData library{};
        library.nBatches = 1;
        library.pFirstBatch = &batch;
        Systems recorded;
        FixtureWonder wonder;
        wonder.asset.fogLibrary = &library;
        WonderMovieSystems systems = recorded.All();
        // Only the fog service is replaced by the real port; the other services stay the recorded
        // ones.
        systems.fog = &fog;
        WonderMovie movie;
        movie.Init(0, &wonder.asset, 1, Placement(), systems, {});
        movie.SetProgress(100);
        movie.SetDisplayMode(kShowFogOfWar, 1.0f, 0.0f);
        movie.Update(0, 0.1f, 0.0f, false); // builds the form
        // The fade lasts 1 s and the building update does not advance it, so this 0.5 s step gives
        // opacity 0.5 rather than 0.6.
        movie.Update(0, 0.5f, 0.0f, false); // half faded in
        fogSystem.UpdateVises(0);
        const WonderVisId vis = movie.GetFogVis();
        const Graphics::FOWMeshVis* form =
            Graphics::FOWMeshVisSystem::FindVis(reinterpret_cast<Graphics::VisHandle*>(vis));
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->instances.size(), 2u) << "Base and Tower in one run, Plain's CONSTRUCTION mesh in another";
        EXPECT_EQ(form->instances[0].firstBatch, 0u);
        EXPECT_EQ(form->instances[0].batchCount, 2u);
        // The first run covers batches 0 and 1; batch 2 is in neither run, so the gap forces a
        // second instance starting at 3.
        EXPECT_EQ(form->instances[1].firstBatch, 3u);
        EXPECT_EQ(form->instances[0].batchMask, uint32_t(kConstruction | kWorked));
        // Rows keep the translation in their fourth column, so [0][3] is the wonder's x.
        EXPECT_EQ(form->instances[0].rows[0][3], 40.0f) << "placed at the wonder";
        EXPECT_NEAR(form->instances[0].opacity, 0.5f, 1e-6);

        movie.SetDisplayMode(kShowModel, 0.2f, 0.0f);
        // Eight steps of 0.1 s outlast the 0.2 s fade.
        for (int frame = 0; frame < 8; ++frame)
            movie.Update(0, 0.1f, 0.0f, false);
        EXPECT_EQ(movie.GetFogVis(), 0u);
        // The movie has already let go of its handle; the system's count is checked after this
        // update, with the movie still alive, so the fade and not a reset removed the form.
        fogSystem.UpdateVises(0);
        EXPECT_EQ(fogSystem.GetVisCount(), 0u) << "the faded-out form was destroyed";
    }
    fogSystem.Release();
    Platform::JobManager::Shutdown();
}
} // namespace
} // namespace WonderMovieTest
