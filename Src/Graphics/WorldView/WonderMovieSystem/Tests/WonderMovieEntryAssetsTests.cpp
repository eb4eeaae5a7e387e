// Wonder-movie library entries described for the sequence: bounds per model, the entry's
// animations and camera model, one description per entry until an art reload retires it.
#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Graphics/Scene/CameraAnimation.h"
#include "Graphics/Scene/Tests/CameraKitFixture.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Platform/TextHash.h"
#include "Serialization/Package/PackageManager.h"
#include "ZhqModelFramework/PackagedKitRecords.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieEntryAssets.h"
#include "Types/Math/Bounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace WonderMovieEntryAssetsTests
{
using namespace WonderMovies;

TEST(WonderMovieEntryAssets, EntriesGiveTheirBoundsAnimationsAndCamera)
{
    WonderMovieTest::FixtureWonder wonder;
    const ZhqBoundBox boxes[2] = {{{-10, -5, 0}, {30, 20, 12}}, {{1, 2, 3}, {4, 5, 6}}};
    WonderMovieEntry entry;
    entry.m_pBoundingBoxes = boxes;
    entry.m_nModelCount = 2;
    entry.m_pRevealAnimation = wonder.asset.revealAnimation;
    entry.m_pCameraModel = wonder.asset.cameraModel;
    entry.m_pCameraAnimation = wonder.asset.cameraAnimation;
    LandmarkDecal decals[3] = {};
    entry.m_pDecals = decals;
    entry.m_nDecals = 3;
    const ZhqVector2 corners[3] = {{0, 0}, {4, 0}, {0, 4}};
    const uint16_t triangle[3] = {0, 1, 2};
    entry.m_Obstruction.pTriangleVertices = corners;
    entry.m_Obstruction.nTriangleVertices = 3;
    entry.m_Obstruction.pTriangleIndices = triangle;
    entry.m_Obstruction.nTriangleIndices = 3;

    WonderMovieEntryAssets assets;
    EXPECT_EQ(assets.Describe(nullptr), nullptr);
    const WonderMovieAsset* asset = assets.Describe(&entry.m_Header);
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->models.size(), 2u);
    EXPECT_EQ(asset->models[0].boundsMin[1], -5.0f);
    EXPECT_EQ(asset->models[0].boundsMax[2], 12.0f);
    EXPECT_EQ(asset->models[1].boundsMin[0], 1.0f);
    EXPECT_TRUE(asset->models[0].meshes.empty()) << "no bone bindings: nothing to switch";
    EXPECT_EQ(asset->models[0].drawModel, nullptr);
    EXPECT_EQ(asset->revealAnimation, wonder.asset.revealAnimation);
    EXPECT_EQ(asset->cameraModel, wonder.asset.cameraModel);
    EXPECT_EQ(asset->cameraAnimation, wonder.asset.cameraAnimation);
    EXPECT_EQ(asset->groundDecals, decals) << "the decals the decal service lays";
    EXPECT_EQ(asset->groundDecalCount, 3u);
    EXPECT_EQ(asset->footprintPoints, corners) << "the footprint the terrain service blocks";
    EXPECT_EQ(asset->footprintPointCount, 3u);
    EXPECT_EQ(asset->footprintIndices, triangle);
    EXPECT_EQ(asset->footprintIndexCount, 3u);
    EXPECT_EQ(assets.Describe(&entry.m_Header), asset) << "one description an entry";

    // An entry without bounding boxes has no models, whatever its count says.
    WonderMovieEntry empty;
    empty.m_nModelCount = 3;
    EXPECT_TRUE(assets.Describe(&empty.m_Header)->models.empty());
    EXPECT_EQ(assets.Describe(&empty.m_Header)->groundDecalCount, 0u);
    EXPECT_EQ(assets.Describe(&empty.m_Header)->footprintIndexCount, 0u);

    // A reload: the old description lives until dropped, the next is built afresh.
    assets.Retire();
    EXPECT_EQ(asset->models.size(), 2u);
    entry.m_nModelCount = 1;
    const WonderMovieAsset* again = assets.Describe(&entry.m_Header);
    EXPECT_NE(again, asset);
    EXPECT_EQ(again->models.size(), 1u);
    assets.DropRetired();
    EXPECT_EQ(assets.Count(), 1u);
}

TEST(WonderMovieEntryAssets, ADescribedEntryPlaysItsRevealWithTheCameraPath)
{
    WonderMovieTest::FixtureWonder wonder;
    WonderMovieTest::Systems systems;
    const ZhqBoundBox box{{0, 0, 0}, {10, 10, 10}};
    WonderMovieEntry entry;
    entry.m_pBoundingBoxes = &box;
    entry.m_nModelCount = 1;
    entry.m_pRevealAnimation = wonder.asset.revealAnimation;
    entry.m_pCameraModel = wonder.asset.cameraModel;
    entry.m_pCameraAnimation = wonder.asset.cameraAnimation;
    WonderMovieEntryAssets assets;
    WonderMovie movie;
    movie.Init(0, assets.Describe(&entry.m_Header), 7, WonderMovieTest::Placement(), systems.All(), {});
    ASSERT_NE(movie.GetModelVis(), 0u);
    EXPECT_FLOAT_EQ(movie.GetDuration(), 10.0f) << "the reveal animation's length";
    EXPECT_TRUE(movie.GetCamera().IsValid());
    ASSERT_TRUE(movie.StartReveal(0));
    movie.Update(0, 1.0f, 1.0f, false);
    EXPECT_EQ(movie.GetVisibleMeshCount(), 0u) << "no submeshes to count";
    movie.Reset(0);
}

// A wonder entry over the package entry "Beacon": one model whose container has one mesh of
// `groups` primitive groups, its behaviour over the kit model "Spire" of one bone "Top" resting
// `boneX` along x.
struct PackagedSpire
{
    ModelKit::Bone bone{};
    Granny::PackageModel kit;
    BLP::Package package;
    WonderMoviePackageEntry* source = new WonderMoviePackageEntry();
    BLP::PackageRecord record;
    const ZhqBoundBox box{{0, 0, 0}, {10, 10, 10}};
    WonderMovieEntry entry;

    explicit PackagedSpire(uint32_t groups, float boneX = 0.0f)
    {
        bone.Name = "Top";
        bone.ParentIndex = -1;
        for (int i = 0; i < 4; ++i)
            bone.InverseWorld4x4[i][i] = 1.0f;
        bone.InverseWorld4x4[3][0] = -boneX;
        kit.m_ModelSkeleton.m_Skeleton.BoneCount = 1;
        kit.m_ModelSkeleton.m_Skeleton.Bones = &bone;
        kit.m_Model.Name = "Spire";
        kit.m_Model.Skeleton = &kit.m_ModelSkeleton.m_Skeleton;
        source->m_nNameHash = Platform::HashString("Beacon");
        ZhqModel::ContainerDesc& container = *source->m_ModelDesc.PushBack();
        container.m_Models.PushBack()->m_nMeshCount = 1;
        container.m_Meshes.PushBack()->m_nGroupCount = groups;
        source->m_BehaviorDesc.PushBack()->m_GrannyModels.PushBack()->m_Storage.ptr = &kit;
        BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
        row.nNameHash = source->m_nNameHash;
        row.pEntry = source;
        record.m_pHeaderObject = &package;
        entry.m_Header.m_pRecord = &record;
        entry.m_Header.m_nNameHash = source->m_nNameHash;
        entry.m_pBoundingBoxes = &box;
        entry.m_nModelCount = 1;
    }
    ~PackagedSpire()
    {
        record.m_pHeaderObject = nullptr;
        source->m_BehaviorDesc[0].m_GrannyModels[0].m_Storage.ptr = nullptr;
    }
    PackagedSpire(const PackagedSpire&) = delete;
    PackagedSpire& operator=(const PackagedSpire&) = delete;
    ZhqModelFramework::BehaviorDesc& Behaviour() { return source->m_BehaviorDesc[0]; }
};

// An entry of a package: each model's meshes are named by its kit model and bound to that kit
// model's bones, a submesh per primitive group with its bit of the draw model's mask, so the
// reveal's "visibility" track of the kit model's bone brings them up and they are counted.
TEST(WonderMovieEntryAssets, APackagedEntrysMeshesComeUpByItsKitModelsVisibilityTracks)
{
    PackagedSpire spire(2);

    // Hidden until 1 s of a 2 s reveal.
    const ModelKit::CurveKey keys[3] = {{0.0f, 0.0f}, {0.99f, 0.0f}, {1.0f, 1.0f}};
    ModelKit::CurveTrack visibility{"Top", "visibility", 3, keys};
    ModelKit::TrackGroup group{"Spire", 0, 0, nullptr, 0, nullptr, 1, &visibility};
    ModelKit::TrackGroup* groups[1] = {&group};
    ModelKit::Animation reveal{"Reveal", 2.0f, 1.0f / 30.0f, 1, groups};

    spire.entry.m_pRevealAnimation = &reveal;
    {
        const std::unique_ptr<WonderMovieAsset> asset = WonderMovieEntryAssets::Build(spire.entry);
        ASSERT_EQ(asset->models.size(), 1u);
        ASSERT_EQ(asset->models[0].meshes.size(), 1u);
        const WonderMovieMesh& mesh = asset->models[0].meshes[0];
        EXPECT_EQ(mesh.name, "Spire");
        EXPECT_EQ(mesh.bones, std::vector<std::string>{"Top"});
        ASSERT_EQ(mesh.submeshes.size(), 2u);
        EXPECT_EQ(mesh.submeshes[0].meshMask, 1u);
        EXPECT_EQ(mesh.submeshes[1].meshMask, 2u);
        EXPECT_EQ(mesh.submeshes[1].bindings, std::vector<uint32_t>{0});

        WonderMovieTest::Systems systems;
        WonderMovie movie;
        movie.Init(0, asset.get(), 7, WonderMovieTest::Placement(), systems.All(), {});
        ASSERT_TRUE(movie.StartReveal(0));
        movie.Update(0, 0.5f, 0.5f, false);
        EXPECT_EQ(movie.GetVisibleMeshCount(), 0u) << "not up yet";
        movie.Update(0, 1.0f, 1.5f, false);
        EXPECT_EQ(movie.GetVisibleMeshCount(), 2u) << "both submeshes up";
        movie.Reset(0);
    }
}

// A packaged entry's decal behaviours are its decal models: a mesh per kit model bound to its
// bones, a submesh per mesh binding (bones past the skeleton dropped). Each decal rides the
// submesh its index in its decal model counts to, so it is hidden while the wonder stands
// unbuilt and comes up with its bone's "visibility" track in the reveal; a decal naming no decal
// model is left as laid.
TEST(WonderMovieEntryAssets, APackagedEntrysDecalsComeUpWithTheirDecalMeshes)
{
    PackagedSpire spire(1);
    ModelKit::Bone plazaBones[2] = {};
    plazaBones[0].Name = "Base";
    plazaBones[1].Name = "Mark";
    plazaBones[0].ParentIndex = plazaBones[1].ParentIndex = -1;
    Granny::PackageModel plaza;
    plaza.m_ModelSkeleton.m_Skeleton.BoneCount = 2;
    plaza.m_ModelSkeleton.m_Skeleton.Bones = plazaBones;
    plaza.m_Model.Name = "Plaza";
    plaza.m_Model.Skeleton = &plaza.m_ModelSkeleton.m_Skeleton;
    ZhqModelFramework::BehaviorDesc behaviour;
    behaviour.m_GrannyModels.PushBack()->m_Storage.ptr = &plaza;
    ZhqModelFramework::BehaviorDesc::ModelInfo& info = *behaviour.m_ModelInfo.PushBack();
    info.nMeshBindingCount = 2;
    for (const int32_t bone : {1, 0, 7})
        *behaviour.m_MeshBindingBoneIDs.PushBack() = bone;
    ZhqModelFramework::BehaviorDesc::MeshBinding& mark = *behaviour.m_MeshBindings.PushBack();
    mark.nToCount = 1;
    ZhqModelFramework::BehaviorDesc::MeshBinding& base = *behaviour.m_MeshBindings.PushBack();
    base.nToStart = 1;
    base.nToCount = 2;
    ZhqModelFramework::BehaviorBinding bindings[1];
    ASSERT_TRUE(bindings[0].Build(nullptr, behaviour));
    LandmarkDecal laid[3] = {};
    laid[0].nIndexInModel = 1; // rides "Base"
    laid[2].nModelIndex = 2;   // no such decal model
    spire.entry.m_pDecalBindings = bindings;
    spire.entry.m_nDecalBindings = 1;
    spire.entry.m_pDecals = laid;
    spire.entry.m_nDecals = 3;

    WonderMovieTest::Step fromOne(1.0f), always(0.0f);
    ModelKit::CurveTrack tracks[2] = {{"Base", "visibility", 3, fromOne.keys}, {"Mark", "visibility", 3, always.keys}};
    ModelKit::TrackGroup group{"Plaza", 0, 0, nullptr, 0, nullptr, 2, tracks};
    ModelKit::TrackGroup* groups[1] = {&group};
    ModelKit::Animation reveal{"Reveal", 2.0f, 1.0f / 30.0f, 1, groups};
    spire.entry.m_pRevealAnimation = &reveal;
    {
        const std::unique_ptr<WonderMovieAsset> asset = WonderMovieEntryAssets::Build(spire.entry);
        ASSERT_EQ(asset->decalModels.size(), 1u);
        ASSERT_EQ(asset->decalModels[0].meshes.size(), 1u);
        const WonderMovieMesh& mesh = asset->decalModels[0].meshes[0];
        EXPECT_EQ(mesh.name, "Plaza");
        EXPECT_EQ(mesh.bones, (std::vector<std::string>{"Base", "Mark"}));
        ASSERT_EQ(mesh.submeshes.size(), 2u);
        EXPECT_EQ(mesh.submeshes[0].bindings, std::vector<uint32_t>{1});
        EXPECT_EQ(mesh.submeshes[1].bindings, std::vector<uint32_t>{0});
        ASSERT_EQ(asset->decals.size(), 3u) << "one per laid decal, indexed as they are";
        EXPECT_EQ(asset->decals[0].group, 1u);
        EXPECT_EQ(asset->decals[1].group, 0u);

        WonderMovieTest::Systems systems;
        WonderMovie movie;
        movie.Init(0, asset.get(), 7, WonderMovieTest::Placement(), systems.All(), {});
        systems.journal.Take();
        movie.Update(0, 0.0f, 0.0f, false);
        const WonderMovieTest::Journal& journal = systems.journal;
        const std::string seen = ::testing::PrintToString(journal.lines);
        EXPECT_GE(journal.Count("decal 50 0 state 0"), 1u) << "unbuilt: hidden " << seen;
        EXPECT_GE(journal.Count("decal 50 1 state 2"), 1u) << "its mesh shows from the start";
        EXPECT_EQ(journal.Count("decal 50 0 state 2"), 0u);
        EXPECT_EQ(journal.Count("decal 50 2 "), 0u) << "no decal model: left as laid";

        ASSERT_TRUE(movie.StartReveal(0));
        systems.journal.Take();
        movie.Update(0, 0.5f, 0.5f, false);
        EXPECT_EQ(journal.Count("decal 50 0 state 2"), 0u) << "not up yet";
        systems.journal.Take();
        movie.Update(0, 1.0f, 1.5f, false);
        EXPECT_EQ(systems.journal.Take(), std::vector<std::string>{"decal 50 0 state 2"});
        movie.Reset(0);
    }
    spire.entry.m_pDecalBindings = nullptr;
    spire.entry.m_nDecalBindings = 0;
    spire.entry.m_pDecals = nullptr;
    spire.entry.m_nDecals = 0;
    behaviour.m_GrannyModels[0].m_Storage.ptr = nullptr;
}

// A packaged entry's attachment points are its first kit model's labelled bones that the entry
// names among its points: the "ROAD" point stands at its bone's rest place moved by its offset,
// and a definition's road attachment of that name hands the terrain service one road point of
// the wonder's plot (offset from the wonder, the point's y axis), taken back when the movie goes.
// A label the entry does not name, whose bone index lies past its special bones or whose offset is
// not a number, is none.
TEST(WonderMovieEntryAssets, APackagedRoadPointReachesTheTerrainServiceFromItsLabelledBone)
{
    PackagedSpire spire(1, 2.0f); // the bone rests at (2, 0, 0)
    ZhqModelFramework::BehaviorDesc& behaviour = spire.Behaviour();
    ZhqMatrixRow offset = ZhqMatrixRow::Identity();
    offset.mRow3 = ZhqVector4(0.0f, 16.0f, 0.0f, 1.0f);
    behaviour.m_SpecialBoneIDs.PushBack(0);
    behaviour.m_SpecialBoneOffsets.PushBack(offset);
    behaviour.m_BoneLabels.PushBack({Platform::HashString("ROAD"), 0u});
    behaviour.m_BoneLabels.PushBack({Platform::HashString("FLAG"), 0u}); // the entry names no "FLAG"
    behaviour.m_BoneLabels.PushBack({Platform::HashString("ROAD"), 5u}); // past the special bones
    ZhqMatrixRow broken = ZhqMatrixRow::Identity();
    broken.mRow3 = ZhqVector4(std::nanf(""), 0.0f, 0.0f, 1.0f);
    behaviour.m_SpecialBoneIDs.PushBack(0);
    behaviour.m_SpecialBoneOffsets.PushBack(broken);
    behaviour.m_BoneLabels.PushBack({Platform::HashString("ROAD"), 1u}); // an offset that is not a number
    *behaviour.m_ModelInfo.PushBack() = {0, 4, 0, 2, 0, 0, 0};

    BLP::PackageString roadName;
    roadName.Assign("ROAD");
    AttachmentPointCookData points[1] = {};
    points[0].m_pName = &roadName;
    spire.entry.m_pAttachmentPoints = points;
    spire.entry.m_nAttachmentPoints = 1;
    {
        const std::unique_ptr<WonderMovieAsset> asset = WonderMovieEntryAssets::Build(spire.entry);
        ASSERT_EQ(asset->models.size(), 1u);
        ASSERT_EQ(asset->models[0].meshes.size(), 1u);
        const std::vector<WonderMovieAttachPoint>& found = asset->models[0].meshes[0].points;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "ROAD");
        EXPECT_FLOAT_EQ(found[0].transform[12], 2.0f);
        EXPECT_FLOAT_EQ(found[0].transform[13], 16.0f);

        WonderMovieTest::Systems systems;
        WonderMovieAttachment road;
        road.name = "ROAD";
        road.road = true;
        const uint64_t plot = 7;
        {
            WonderMovie movie;
            movie.Init(0, asset.get(), plot, WonderMovieTest::Placement(), systems.All(), {road});
            ASSERT_EQ(systems.terrain.roads.size(), 1u);
            EXPECT_EQ(systems.terrain.roadPlot, plot);
            const WonderMovieRoadPoint& point = systems.terrain.roads[0];
            EXPECT_FLOAT_EQ(point.offset[0], 2.0f) << "from the wonder's position";
            EXPECT_FLOAT_EQ(point.offset[1], 16.0f);
            EXPECT_FLOAT_EQ(point.direction[0], 0.0f);
            EXPECT_FLOAT_EQ(point.direction[1], 1.0f);
            EXPECT_TRUE(movie.HoldsRoadPoints());
            // Moved, the points go with the movie: the emptied source takes nothing back.
            WonderMovie moved(std::move(movie));
            EXPECT_FALSE(movie.HoldsRoadPoints());
            movie.Reset(0);
            EXPECT_EQ(systems.journal.Count("roads remove"), 0u);
            moved.Reset(0);
            EXPECT_EQ(systems.journal.Count("roads remove 7"), 1u);
        }
        EXPECT_EQ(systems.journal.Count("roads remove"), 1u) << "once";
    }
}

// A package of one wonder entry, "Beacon", whose camera file is the kit's; empty when it could
// not be written.
std::vector<uint8_t> CameraWonderPackage(const CameraKitFixture::File& kit)
{
    Platform::MemoryBuffer written(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(written, kit.file->Info);
    Granny::PackageFile cameraFile;
    cameraFile.m_pFile = Granny::ReadFileFromMemory(written.Data(), written.Size());
    std::vector<uint8_t> bytes;
    if (!cameraFile.m_pFile.Get())
        return bytes;
    ModelPackage package;
    auto* wonder = new WonderMoviePackageEntry();
    wonder->m_Name.Assign("Beacon");
    wonder->m_nNameHash = BLP::HashName("Beacon");
    wonder->m_pCameraFile = &cameraFile;
    BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
    row.nNameHash = wonder->m_nNameHash;
    row.pEntry = wonder;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, &package, Serialization::GetTypeInfo<ModelPackage>(), {}, &error))
        bytes.clear();
    wonder->m_pCameraFile = nullptr;
    Granny::FreeFile(cameraFile.m_pFile.Get());
    return bytes;
}

// A wonder's camera read from its package: the camera kit file keeps its bones' "CameraInfo",
// so the packaged camera is the camera the kit file itself gives, frame and field of view.
TEST(WonderMovieEntryAssets, APackagedCameraBoneFliesAsTheUnpackagedOne)
{
    ASSERT_TRUE(Granny::Initialize());
    ZhqModelFramework::SetupBinarySerialization();
    BLP::RegisterEntryDescriptors();
    const CameraKitFixture::File kit(CameraKitFixture::Options{1u << 2, false, false});
    ASSERT_NE(kit.Model(), nullptr);
    const std::vector<uint8_t> bytes = CameraWonderPackage(kit);
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    const auto* wonder = dynamic_cast<const WonderMoviePackageEntry*>(loaded.Get()->FindEntry(BLP::HashName("Beacon")));
    ASSERT_NE(wonder, nullptr);
    ASSERT_NE(wonder->GetCameraModel(), nullptr);
    {
        Graphics::CameraAnimation packaged =
            Graphics::CameraAnimation::CreateFromModel(kit.Animation(), wonder->GetCameraModel());
        Graphics::CameraAnimation unpackaged = Graphics::CameraAnimation::CreateFromModel(kit.Animation(), kit.Model());
        ASSERT_TRUE(unpackaged.IsValid());
        ASSERT_TRUE(packaged.IsValid()) << "the packaged bone still carries CameraInfo";
        EXPECT_FLOAT_EQ(packaged.GetFieldOfView(), 0.7f);
        const float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
        granny_sample_context clock{};
        Granny::InitSampleContext(&clock, 2.0f, 1.0f / 30.0f, 0.6f, 0);
        packaged.Sample(clock, offset);
        unpackaged.Sample(clock, offset);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(packaged.GetFrame()[r][c], unpackaged.GetFrame()[r][c], 1e-5f) << r << ", " << c;
        packaged.Release();
        unpackaged.Release();
    }
    ModelKit::FlushIdleBindings();
}

// Hostile wonder packages: every cut of one is refused with the loader's reason, and one whose
// bytes were overwritten loads only as a package whose wonder entry gives its camera safely
// (the sanitizers watch every read).
TEST(WonderMovieEntryAssets, CutAndCorruptedWonderPackagesAreRefusedOrReadSafely)
{
    ASSERT_TRUE(Granny::Initialize());
    ZhqModelFramework::SetupBinarySerialization();
    BLP::RegisterEntryDescriptors();
    const CameraKitFixture::File kit(CameraKitFixture::Options{1u << 2, false, false});
    const std::vector<uint8_t> bytes = CameraWonderPackage(kit);
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    for (size_t size = 0; size < bytes.size(); size += 1 + size / 16)
    {
        ASSERT_FALSE(loaded.Load(bytes.data(), size)) << "a cut at " << size << " loaded";
        const char* reason = Serialization::GetLastLoadError();
        EXPECT_TRUE(reason && *reason) << "a cut at " << size << " without a reason";
    }
    uint32_t loads = 0;
    for (size_t at = 0; at < bytes.size(); at += 31)
    {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] = uint8_t(~damaged[at]);
        if (!loaded.Load(damaged))
            continue;
        ++loads;
        PackageTest::ExerciseLookups(*loaded.Get());
        const auto* wonder =
            dynamic_cast<const WonderMoviePackageEntry*>(loaded.Get()->FindEntry(BLP::HashName("Beacon")));
        if (wonder && wonder->GetCameraModel())
        {
            Graphics::CameraAnimation camera =
                Graphics::CameraAnimation::CreateFromModel(kit.Animation(), wonder->GetCameraModel());
            camera.Release();
        }
    }
    EXPECT_GT(loads, 0u) << "some damage lies where the loader cannot tell (" << bytes.size() << " bytes)";
    ModelKit::FlushIdleBindings();
}
} // namespace WonderMovieEntryAssetsTests
