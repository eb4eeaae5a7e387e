// Landmark and city-block libraries over packages written by our writer and loaded by the
// package loader: decals resolved against the package, footprints from the shape table or the
// package, the entry kinds, hostile indices, and the largest skeleton of the entries.
#include <cmath>
#include <cstring>
#include <memory>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <gtest/gtest.h>

namespace LandmarkLibrariesTests
{
using BLP::BigDataType;

// The name's hash is stored twice, in the entry and in the map element beside it, and both must
// come from the same HashName call for a look-up by name to agree with the entry. The caller gets
// the pointer back only to fill in the fields before the package is written.
template <class E> E* MakeEntry(BLP::Package& package, const char* name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

// The points lie on the line y = 2x, so a vertex can be told by its values: five vertices end at
// (4, 8). The single index pair {0, vertices} makes the whole outline one polygon.
void Outline(LandmarkPackageEntry& entry, uint32_t vertices)
{
    for (uint32_t i = 0; i < vertices; ++i)
        entry.m_Obstruction.m_PolygonVertices.PushBack(ZhqVector2{float(i), float(i) * 2.0f});
    *entry.m_Obstruction.m_PolygonIndices.PushBack() = TZhqUInt2{0, vertices};
}

// The shape is passed unsigned, so 0xFFFFFFFF can stand for a negative shape; the loaded entry is
// expected to read it as -1.
void CityBlock(BLP::Package& package, const char* name, uint32_t shape, uint32_t outline)
{
    auto* block = MakeEntry<CityBlockPackageEntry>(package, name);
    block->m_eShape = shape;
    Outline(*block, outline);
}

// Nearly every field gets a value of its own, so two fields swapped in the conversion would show
// up. One texture index serves base colour, height map and FOW colour, and bigData sets the flags
// of those three only; the specular flag is left as DecalDesc makes it.
DecalDesc Decal(uint32_t primType, uint32_t vb, uint32_t ib, uint32_t texture, bool bigData)
{
    DecalDesc d;
    d.nModelIndex = 3;
    d.nIndexInModel = 4;
    d.ePrimType = primType;
    d.nStateVisibilityMask = 0x5;
    d.fDecalPriority = 1.5f;
    d.kAABB = ZhqRect{{-1.0f, -2.0f}, {3.0f, 4.0f}};
    d.nVBIndex = vb;
    d.nIBIndex = ib;
    d.nVertexStart = 10;
    d.nIndexStart = 20;
    d.nIndices = 30;
    d.nBaseColorTexIndex = texture;
    d.nHeightmapTexIndex = texture;
    d.nSpecTexIndex = 7; // never big data: stored as it is
    d.nFOWColorTexIndex = texture;
    d.bBaseColorIsBigData = bigData;
    d.bHeightmapIsBigData = bigData;
    d.bFOWColorIsBigData = bigData;
    return d;
}

// Two vertex buffers, an index buffer and two textures, all loaded; "Plaza" a landmark with
// two decals, a three-point outline and two attachment points; city blocks of several shapes;
// "Broken" a landmark whose decal names nothing; "Lamp" neither kind.
std::vector<uint8_t> LandmarkFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    // The order of these calls fixes the indices used by the decals below: vb0 is vertex buffer 0,
    // vb1 is 1, and t0 and t1 are textures 0 and 1.
    build.VertexBuffer("vb0", "VF_TerrainPacked", 4, 4 * 24);
    build.VertexBuffer("vb1", "VF_TerrainPacked", 4, 4 * 24);
    build.IndexBuffer("ib", 2, 12, 24);
    build.Texture("t0", 4, 4, 1);
    build.Texture("t1", 4, 4, 1);

    // Plaza has to stay the first entry made: the test that creates it a second time takes its
    // source from m_Entries[0].
    auto* plaza = MakeEntry<LandmarkPackageEntry>(package, "Plaza");
    for (BLP::BigDataDependency d : {BLP::BigDataDependency{BigDataType::VB, 0},
                                     {BigDataType::VB, 1},
                                     {BigDataType::IB, 0},
                                     {BigDataType::TEXTURE, 0},
                                     {BigDataType::TEXTURE, 1}})
        plaza->AddBigDataDependency(d);
    // The first decal is indexed (type 0) and takes vertex buffer 1 and texture 1 through the
    // package. The second has type 1 and the flags off, so its texture index 1 should come out as
    // the plain number 1.
    plaza->m_DecalDescs.PushBack(Decal(0, 1, 0, 1, true));
    plaza->m_DecalDescs.PushBack(Decal(1, 0, 0, 1, false));
    Outline(*plaza, 3);
    plaza->m_AttachmentPointCookData.PushBack();
    plaza->m_AttachmentPointCookData.PushBack();

    // The outline length matters only where the shape table is not used. Block8 has five points,
    // enough for the square's indices, while Block9 has two and must fall back to the square
    // itself.
    CityBlock(package, "Block0", 0, 3);
    CityBlock(package, "Block3", 3, 3);
    CityBlock(package, "Block6", 6, 3);
    CityBlock(package, "Block8", 8, 5);
    CityBlock(package, "Block9", 9, 2);
    CityBlock(package, "BlockNegative", 0xFFFFFFFFu, 3);

    // "Gate": one decal given as the 84 bytes a package stores, every texture in big data.
    auto* gate = MakeEntry<LandmarkPackageEntry>(package, "Gate");
    // The four texture indices fill bytes 64 to 79 and the four flags bytes 80 to 83. Writing raw
    // bytes also turns on the specular flag, which Decal() never sets. The rest stays zero, so the
    // decal is indexed and names vertex buffer 0 and index buffer 0.
    uint8_t record[sizeof(DecalDesc)] = {};
    const uint32_t textures[4] = {1, 0, 1, 0};
    std::memcpy(record + 64, textures, sizeof(textures));
    std::memset(record + 80, 1, 4);
    // The copy replaces the whole pushed element, so none of the values its constructor gave it
    // remain.
    std::memcpy(static_cast<void*>(gate->m_DecalDescs.PushBack()), record, sizeof(record));

    auto* broken = MakeEntry<LandmarkPackageEntry>(package, "Broken");
    // The flags are on, so the bad texture indices must be looked up in the package; with the
    // flags off they would simply be stored as numbers.
    broken->m_DecalDescs.PushBack(Decal(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, true));
    MakeEntry<LightPackageEntry>(package, "Lamp");
    return build.File(ResourceTest::WritePlainPackage(package));
}

struct LandmarkLibraryTest : ResourceTest::LibraryFixture<LandmarkLibrary>
{
    // The entries can be looked up only after WaitForLoads. The list holds a bare pointer into
    // path, so path has to live through the load. One frame is submitted and stepped before the
    // test goes on.
    void Pass(const std::vector<uint8_t>& file)
    {
        LoaderTest::WriteBytes(folder.File("landmarks.blp"), file);
        const std::u16string path = folder.Wide("landmarks.blp");
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    LandmarkEntry* Entry(const char* name) { return LandmarkEntry::FromHeader(library.FindEntry(name)); }
    // Reaches the loaded package through the entry's record, so expected handles come from the
    // package the library resolved against and not from the one LandmarkFile() built. The tests
    // use it only before UnloadAll.
    const BLP::Package& PackageOf(LandmarkEntry& entry) { return *entry.m_Header.m_pRecord->m_pHeaderObject; }
};

TEST_F(LandmarkLibraryTest, LandmarksHoldTheirDecalsFootprintAndAttachmentPoints)
{
    // The capture has to exist before Pass, because the counted lines are written while the
    // package loads.
    ArtTest::LogCapture log;
    Pass(LandmarkFile());
    LandmarkEntry* plaza = Entry("Plaza");
    ASSERT_NE(plaza, nullptr);
    EXPECT_EQ(plaza->GetKind(), LandmarkEntry::kLandmarkKind);
    const BLP::Package& package = PackageOf(*plaza);
    ASSERT_EQ(plaza->m_nDecals, 2u);
    const LandmarkDecal& indexed = plaza->m_pDecals[0];
    EXPECT_EQ(indexed.hVertexBuffer, package.m_VBs[1].m_hGraphicsHandle);
    // Without this check the comparison above would also pass if both handles were zero.
    EXPECT_NE(indexed.hVertexBuffer, 0u);
    EXPECT_EQ(indexed.hIndexBuffer, package.m_IBs[0].m_hGraphicsHandle);
    EXPECT_NE(indexed.hIndexBuffer, 0u);
    EXPECT_EQ(indexed.hBaseColor, package.m_Textures[1].m_hGraphicsHandle) << "big data: the texture's handle";
    // The decal's texture index is 1, so a handle of 1 could not be told from a raw index that was
    // never resolved.
    EXPECT_NE(indexed.hBaseColor, 1u);
    EXPECT_EQ(indexed.hSpecular, 7u) << "not big data: the raw index";
    EXPECT_EQ(indexed.kAABB, (ZhqRect{{-1.0f, -2.0f}, {3.0f, 4.0f}}));
    EXPECT_EQ(indexed.nVertexStart, 10u);
    EXPECT_EQ(indexed.nIndexStart, 20u);
    EXPECT_EQ(indexed.nIndices, 30u);
    EXPECT_EQ(indexed.nModelIndex, 3u);
    EXPECT_EQ(indexed.nIndexInModel, 4u);
    EXPECT_EQ(indexed.nStateVisibilityMask, 5u);
    EXPECT_EQ(indexed.fDecalPriority, 1.5f);

    // This decal was given index buffer 0, which exists in the package, so the zero handle below
    // comes from its primitive type and not from a failed look-up.
    const LandmarkDecal& strip = plaza->m_pDecals[1];
    EXPECT_EQ(strip.ePrimType, 1u);
    EXPECT_EQ(strip.hIndexBuffer, 0u) << "only indexed decals keep an index buffer";
    EXPECT_EQ(strip.hBaseColor, 1u) << "not big data: the raw index";

    EXPECT_EQ(plaza->m_Obstruction.nPolygonVertices, 3u);
    EXPECT_EQ(plaza->m_nAttachmentPoints, 2u);
    EXPECT_NE(plaza->m_pAttachmentPoints, nullptr);

    EXPECT_EQ(library.FindEntry("Lamp"), nullptr) << "a package entry of neither kind gets no entry";
    // The broken decal has a bad vertex buffer, index buffer and three bad textures, yet they add
    // up to one line.
    EXPECT_EQ(log.Count(" Decal "), 1u) << "only the broken decal";

    // Created again with the same count, the entry keeps its array.
    LandmarkDecal* decals = plaza->m_pDecals;
    BLP::PackageAssetEntry* source = package.m_Entries[0].pEntry.Get();
    library.CreateEntry(&plaza->m_Header, source);
    EXPECT_EQ(plaza->m_pDecals, decals);
    EXPECT_EQ(plaza->m_nDecals, 2u);
    loader.UnloadAll();
    // Once the package is unloaded every entry must be back in the pool, including the one created
    // twice.
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
}

TEST_F(LandmarkLibraryTest, CityBlocksTakeTheirFootprintFromTheShapeTable)
{
    ArtTest::LogCapture log;
    Pass(LandmarkFile());
    const CityBlockShape& square = kCityBlockShapes[1];
    struct Case
    {
        const char* name;
        int32_t shape;
        uint32_t row; // the table row used; 0: the package's outline with the square's indices
    };
    // Shape 0, a negative shape and shape 9 with too short an outline all end on row 1, the
    // square. Shapes 3 and 6 use the row of their own number.
    const Case cases[] = {
        {"Block0", 0, 1},         {"Block3", 3, 3}, {"Block6", 6, 6},
        {"Block8", 8, 0},         {"Block9", 9, 1}, // a two-point outline cannot take the square's indices
        {"BlockNegative", -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cast to CityBlockEntry holds only for names made by CityBlock(); the kind is checked
        // right after the null check.
        auto* block = static_cast<CityBlockEntry*>(Entry(c.name));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetKind(), LandmarkEntry::kCityBlockKind);
        EXPECT_EQ(block->m_eShape, c.shape);
        const ObstructionProfileGeometry::View& view = block->m_Obstruction;
        ASSERT_EQ(view.nPolygonIndices, 1u);
        if (c.row == 0)
        {
            // Block8 mixes two sources: the five points come from the package, the triangle and
            // polygon indices from the square. That is why the polygon pair is {0, 4} although
            // Outline() wrote {0, 5}.
            EXPECT_EQ(view.nTriangleVertices, 5u);
            EXPECT_EQ(view.pTriangleVertices, view.pPolygonVertices) << "the package's outline";
            EXPECT_EQ(view.pTriangleVertices[4].y, 8.0f);
            EXPECT_EQ(view.pTriangleIndices, square.triangleIndices);
            EXPECT_EQ(view.pPolygonIndices[0], (TZhqUInt2{0, 4}));
            continue;
        }
        const CityBlockShape& row = kCityBlockShapes[c.row];
        EXPECT_EQ(view.nTriangleVertices, row.nVertices);
        // These compare addresses, not contents: the view points straight into the static table
        // instead of holding a copy of the row.
        EXPECT_EQ(view.pTriangleVertices, row.vertices);
        EXPECT_EQ(view.pPolygonVertices, row.vertices);
        EXPECT_EQ(view.nTriangleIndices, row.nTriangleIndices);
        EXPECT_EQ(view.pTriangleIndices, row.triangleIndices);
        EXPECT_EQ(view.pPolygonIndices[0], row.polygonIndices);
    }
    EXPECT_STREQ(kCityBlockShapes[1].name, "SQUARE");
    EXPECT_EQ(kCityBlockShapes[6].vertices[1].y, 14.0f);
    EXPECT_EQ(log.Count(" City block of shape 9"), 1u);
    loader.UnloadAll();
}

TEST_F(LandmarkLibraryTest, FourBigDataFlagsTakeAllFourTexturesFromThePackage)
{
    Pass(LandmarkFile());
    LandmarkEntry* gate = Entry("Gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->m_nDecals, 1u);
    const BLP::Package& package = PackageOf(*gate);
    // The handles are cut to 16 bits before they are compared with the decal's texture handles.
    const uint16_t first = uint16_t(package.m_Textures[0].m_hGraphicsHandle);
    const uint16_t second = uint16_t(package.m_Textures[1].m_hGraphicsHandle);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const LandmarkDecal& decal = gate->m_pDecals[0];
    EXPECT_EQ(decal.hBaseColor, second);
    EXPECT_EQ(decal.hHeightmap, first);
    // With its flag set the specular index goes through the package too, unlike Plaza's decals,
    // where the 7 is kept as it is.
    EXPECT_EQ(decal.hSpecular, second);
    EXPECT_EQ(decal.hFOWColor, first);
    loader.UnloadAll();
}

TEST_F(LandmarkLibraryTest, OwnsItsLandmarksAndCityBlocksOnly)
{
    Pass(LandmarkFile());
    EXPECT_TRUE(library.OwnsEntry(library.FindEntry("Plaza")));
    EXPECT_TRUE(library.OwnsEntry(library.FindEntry("Block3"))) << "city blocks live in a pool of their own";
    // A second library of the same type shows that ownership depends on the library's own pools
    // and not on the kind of entry. The stray reference lives on the stack and belongs to no pool.
    LandmarkLibrary other;
    EXPECT_FALSE(other.OwnsEntry(library.FindEntry("Plaza")));
    BLP::PackageEntryRef stray;
    EXPECT_FALSE(library.OwnsEntry(&stray));
    EXPECT_FALSE(library.OwnsEntry(nullptr));
    loader.UnloadAll();
}

TEST_F(LandmarkLibraryTest, HostileDecalIndicesGiveHandleZeroAndOneLine)
{
    ArtTest::LogCapture log;
    Pass(LandmarkFile());
    LandmarkEntry* broken = Entry("Broken");
    ASSERT_NE(broken, nullptr);
    // The decal is kept with zero handles rather than dropped, so the count still matches the
    // package.
    ASSERT_EQ(broken->m_nDecals, 1u);
    const LandmarkDecal& decal = broken->m_pDecals[0];
    EXPECT_EQ(decal.hVertexBuffer, 0u);
    EXPECT_EQ(decal.hIndexBuffer, 0u);
    EXPECT_EQ(decal.hBaseColor, 0u);
    EXPECT_EQ(decal.hHeightmap, 0u);
    EXPECT_EQ(decal.hFOWColor, 0u);
    EXPECT_EQ(log.Count(" Decal 0: vertex buffer 4294967295 is outside its package"), 1u);
    loader.UnloadAll();
}

TEST(ConvertDecalsTest, NothingIsTouchedWithoutAPackageOrWhenTheCountsDiffer)
{
    BLP::Package package;
    BLP::BLPVector<DecalDesc> descriptions;
    descriptions.PushBack(Decal(0, 0, 0, 0, false));
    // There are two decals for one description, so the call with count 2 stays inside the array
    // while its count differs. The 99 is a marker that a refused call must leave alone.
    LandmarkDecal decals[2];
    decals[0].nIndices = 99;
    EXPECT_FALSE(ConvertDecals(&package, descriptions, decals, 2));
    EXPECT_FALSE(ConvertDecals(nullptr, descriptions, decals, 1));
    EXPECT_EQ(decals[0].nIndices, 99u);
    // The package is empty, so vertex buffer 0 names nothing in it, yet the conversion succeeds. A
    // bad index costs only the handle; false is kept for a null package or differing counts.
    EXPECT_TRUE(ConvertDecals(&package, descriptions, decals, 1));
    EXPECT_EQ(decals[0].nIndices, 30u);
    descriptions.Release();
}

TEST(LandmarkBoneCountTest, TheLargestSkeletonOverTheEntriesModels)
{
    Granny::Initialize();
    BLP::Package package;
    ModelKit::Skeleton skeletons[3] = {};
    Granny::PackageModel models[3];
    ZhqModelFramework::BehaviorDesc descriptions[3];
    std::unique_ptr<ModelLibrary::Model[]> bindings(new ModelLibrary::Model[3]);
    ModelEntry entries[3];
    const ModelEntry* list[3];
    // The largest count sits in the middle, so taking just the first or the last entry would give
    // 2 or 5 and fail.
    const int32_t bones[3] = {2, 7, 5};
    // Each pass builds one chain: skeleton, model, behavior description, binding, entry. The links
    // are plain addresses of the arrays above, so those arrays must outlive the entries' use.
    // Every description gets one model and one model info to go with it.
    for (uint32_t i = 0; i < 3; ++i)
    {
        skeletons[i].BoneCount = bones[i];
        models[i].m_Model.Skeleton = &skeletons[i];
        descriptions[i].m_GrannyModels.PushBack()->m_Storage.ptr = &models[i];
        descriptions[i].m_ModelInfo.PushBack();
        ASSERT_TRUE(bindings[i].Build(&package, descriptions[i]));
        entries[i].m_pBindings = &bindings[i];
        entries[i].m_nModelCount = 1;
        list[i] = &entries[i];
    }
    EXPECT_EQ(LandmarkLibrary::LargestBoneCount(list, 3), 7u);
    EXPECT_EQ(LandmarkLibrary::LargestBoneCount(list, 0), 0u) << "no entries";
    LandmarkLibrary empty;
    empty.FinishLoad();
    EXPECT_EQ(empty.GetLargestBoneCount(), 0u);
    // The bindings belong to the unique_ptr and the entries only borrowed them, so the pointers
    // are cleared before the entries are destroyed.
    for (ModelEntry& entry : entries)
        entry.m_pBindings = nullptr;
}
} // namespace LandmarkLibrariesTests
