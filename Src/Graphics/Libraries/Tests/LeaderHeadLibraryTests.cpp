// The leader-head library over packages written by our writer: texture slots made resident
// from the blobs' texture references and given back, film grain, hair records and their index
// buffers per detail level (checked against a Python generation of the pattern), shader
// methods, and hostile entries whose counts and indices lie.
#include <cstring>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <gtest/gtest.h>

namespace LeaderHeadLibraryTests
{
using BLP::BigDataType;
using Node = LeaderHeadPackageEntry::RenderNode;

// This is the renderer's hash, used for texture slot and shader method names. Entry names go
// through BLP::HashName instead.
uint32_t Hash(const char* name)
{
    return Graphics::Renderer::HashName(name);
}

// Every head depends on vertex buffer 0, index buffer 0 and blobs 0 to 3, so the package must hold
// all of these. The strand buffer is not included; an entry that uses it adds that dependency
// itself.
LeaderHeadPackageEntry* MakeHead(BLP::Package& package, const char* name)
{
    auto* entry = new LeaderHeadPackageEntry();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    entry->AddBigDataDependency({BigDataType::VB, 0});
    entry->AddBigDataDependency({BigDataType::IB, 0});
    for (uint32_t blob = 0; blob < 4; ++blob)
        entry->AddBigDataDependency({BigDataType::BLOB, blob});
    return entry;
}

// A texture reference: the texture index at byte 12, not resident.
std::vector<uint8_t> Reference(uint16_t texture)
{
    // Only bytes 12 and 13 are written; the other thirty stay zero.
    std::vector<uint8_t> bytes(32, 0);
    std::memcpy(&bytes[12], &texture, sizeof(texture));
    return bytes;
}

// Names and blobs are parallel arrays, and n_tx_entries is the next free place in both. It must be
// below kTextureSlots on entry. A name may be added twice, since nothing is merged here.
void Slot(Node& node, const char* name, uint16_t blob)
{
    node.tx_slot_names[node.n_tx_entries] = Hash(name);
    node.tx_entries[node.n_tx_entries] = blob;
    ++node.n_tx_entries;
}

// Only the three counts differ between passes; they decide the number of hairs, the control points
// and the size of the index buffer.
LeaderHeadPackageEntry::WigPass Wig(uint32_t strands, uint32_t segments, uint32_t hairs)
{
    LeaderHeadPackageEntry::WigPass pass;
    pass.n_strands = strands;
    pass.n_segs = segments;
    pass.n_hairs_per_clump = hairs;
    pass.thickness = 0.5f;
    pass.color = ZhqVector3{0.25f, 0.5f, 0.75f};
    return pass;
}

// Textures 0 to 3 behind blobs 0 to 3. "Head": a skin node listing "tx_normals" for blob 0
// and later for blob 1, "tx_basecolor" for blob 2; a shadow node of an unknown method; two
// wig passes; film grain in blob 3. "Plain": one node, no textures, no film grain.
// "Hostile": 255 texture slots, one naming blob 0xFFFF, a bone range past the transforms and
// a wig pass of 100,000 hairs x 1,000 segments.
std::vector<uint8_t> LeaderFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.VertexBuffer("vb", "VF_TerrainPacked", 4, 4 * 24);
    build.IndexBuffer("ib", 2, 12, 24);
    // Texture t and the blob that refers to it get the same number, so a slot naming blob 2 leads
    // to texture 2.
    for (uint16_t t = 0; t < 4; ++t)
    {
        const std::string name = "texture" + std::to_string(t);
        build.Texture(name.c_str(), 4, 4, 1);
        build.Blob(("reference" + std::to_string(t)).c_str(), Reference(t));
    }
    // 40 elements of 16 bytes make the 640 bytes; the head is expected to report the 40 as its
    // strand buffer size.
    build.StructuredBuffer("strands", 16, 40, 640);

    LeaderHeadPackageEntry* head = MakeHead(package, "Head");
    head->AddBigDataDependency({BigDataType::STRUCTUREDBUFFER, 0});
    Node& skin = *head->render_nodes.PushBack();
    skin.n_prims = 2;
    skin.start_index = 3;
    skin.method_hash = Hash("skin");
    skin.translucency_color = ZhqVector3{1.0f, 0.5f, 0.25f};
    // The order of the slots is what is tested: blob 1 must win over blob 0 because it is listed
    // later under the same name.
    Slot(skin, "tx_normals", 0);
    Slot(skin, "tx_basecolor", 2);
    Slot(skin, "tx_normals", 1);
    head->shadow_nodes.PushBack()->method_hash = Hash("no such method");
    // The first pass has 3 strands of 2 hairs, so 6 hairs, and the second has 1, which gives 7 in
    // all. With 2 segments a strand has 3 control points, so the second pass starts at control
    // point 9.
    head->wig_passes.PushBack(Wig(3, 2, 2));
    head->wig_passes.PushBack(Wig(1, 4, 1));
    head->bounding_verts.PushBack(ZhqVector3{1.0f, 2.0f, 3.0f});
    head->bloom_strength = 0.75f;
    head->has_film_grain = true;
    head->film_grain_tx_entry = 3;
    head->bigdata_strand_cps = 0;

    LeaderHeadPackageEntry* plain = MakeHead(package, "Plain");
    plain->render_nodes.PushBack()->method_hash = Hash("matte");
    plain->bigdata_strand_cps = 7; // no such buffer

    LeaderHeadPackageEntry* hostile = MakeHead(package, "Hostile");
    Node& wild = *hostile->render_nodes.PushBack();
    for (uint32_t s = 0; s < LeaderHeadPackageEntry::kTextureSlots; ++s)
        Slot(wild, "tx_ao", 0xFFFF);
    // The count is overwritten only after the loop, because Slot() uses it as an array index. From
    // here it claims far more slots than the arrays hold.
    wild.n_tx_entries = 255;
    // No bone transforms are added to this entry, so any range that is not empty reaches past
    // them.
    wild.bone_transform_index = 5;
    wild.bone_transform_count = 10;
    hostile->wig_passes.PushBack(Wig(1, 1000, 100000));
    return build.File(ResourceTest::WritePlainPackage(package));
}

// The offset counts bytes from the start of m_State, so the offsets in the tests hold only for the
// present layout of that struct. memcpy reads the two bytes without any demand on alignment.
uint16_t StateTexture(const LeaderRenderNode& node, uint32_t offset)
{
    uint16_t handle = 0;
    std::memcpy(&handle, reinterpret_cast<const uint8_t*>(&node.m_State) + offset, sizeof(handle));
    return handle;
}

struct LeaderHeadTest : ResourceTest::LibraryFixture<LeaderHeadLibrary>
{
    void Pass()
    {
        LoaderTest::WriteBytes(folder.File("leaders.blp"), LeaderFile());
        const std::u16string path = folder.Wide("leaders.blp");
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Frame();
    }
    // Submits the frame and steps to the next one. The tests call it between making resources and
    // giving them back.
    void Frame()
    {
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    // The flush comes first so that resources already given back no longer count. The tests never
    // rely on the number itself, only on its difference from one taken right after loading.
    uint32_t LiveTextures()
    {
        Graphics::Renderer::FlushResources();
        return Graphics::Renderer::GetLiveHandleCount();
    }
    LeaderHeadEntry* Entry(const char* name) { return LeaderHeadEntry::FromHeader(library.FindEntry(name)); }
};

TEST_F(LeaderHeadTest, LoadedHeadsHoldGeometryAndHairButNoTextures)
{
    Pass();
    LeaderHeadEntry* head = Entry("Head");
    ASSERT_NE(head, nullptr);
    const BLP::Package& package = *head->m_Header.m_pRecord->m_pHeaderObject;
    // Render and shadow nodes share one array, and each group is a pointer into it with a count.
    // Head has one node of each, so the shadow group starts at the second node.
    ASSERT_EQ(head->m_nNodeCount, 2u);
    EXPECT_EQ(head->m_pGroups[LeaderHeadEntry::kRender], head->m_pNodes);
    EXPECT_EQ(head->m_pGroups[LeaderHeadEntry::kShadow], head->m_pNodes + 1) << "shadow nodes follow the render nodes";
    EXPECT_EQ(head->m_nGroupCounts[LeaderHeadEntry::kUnwrap], 0u);
    EXPECT_EQ(head->m_nBoundingVerts, 1u);
    EXPECT_EQ(head->m_pBoundingVerts[0].z, 3.0f);
    EXPECT_EQ(head->m_fBloomStrength, 0.75f);
    EXPECT_EQ(head->m_nTotalHairs, 3u * 2u + 1u * 1u);
    EXPECT_NE(head->m_hStrandBuffer, 0u);
    EXPECT_EQ(head->m_hStrandBuffer, package.m_StructuredBuffers[0].m_hGraphicsHandle);
    EXPECT_EQ(head->m_nStrandBufferSize, 40u);
    ASSERT_EQ(head->m_nHairCount, 2u);
    EXPECT_EQ(head->m_pHairs[0].nFirstStrandControlPoint, 0u);
    // A strand has one control point more than it has segments: 3 strands x (2 + 1) = 9.
    EXPECT_EQ(head->m_pHairs[1].nFirstStrandControlPoint, 3u * (2u + 1u));
    EXPECT_NE(head->m_pHairs[0].hClumpProfile, 0u);
    EXPECT_EQ(head->m_pHairs[0].hIndexBuffer, 0u) << "made when resident";
    EXPECT_EQ(head->m_pHairs[0].vColor.z, 0.75f);
    // The vertex, index and strand buffers are made at load, but every texture must still have
    // handle zero here.
    for (const BLP::TextureEntry& texture : package.m_Textures)
        EXPECT_EQ(texture.m_hGraphicsHandle, 0u) << "textures wait for the leader screen";

    LeaderHeadEntry* plain = Entry("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_hStrandBuffer, 0u) << "strand buffer index outside the package";
    EXPECT_EQ(plain->m_nStrandBufferSize, 0u);
    loader.UnloadAll();
}

TEST_F(LeaderHeadTest, ResidentLeadersHoldTheirTexturesUntilMadeNonResident)
{
    Pass();
    LeaderHeadEntry* head = Entry("Head");
    LeaderHeadEntry* plain = Entry("Plain");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(plain, nullptr);
    const BLP::Package& package = *head->m_Header.m_pRecord->m_pHeaderObject;
    // The baseline after loading, before any head is resident; the later counts are compared with
    // it.
    const uint32_t loaded = LiveTextures();

    // Never resident: only the methods change.
    LeaderRenderNode before = plain->m_pNodes[0];
    // The method is set by hand so that its reset to 0 can be seen, while the node's state must
    // stay the same byte for byte.
    plain->m_pNodes[0].m_nMethod = 6;
    LeaderHeadLibrary::MakeNonResident(*plain);
    EXPECT_EQ(plain->m_pNodes[0].m_nMethod, 0u);
    EXPECT_EQ(std::memcmp(&plain->m_pNodes[0].m_State, &before.m_State, sizeof(before.m_State)), 0);
    EXPECT_EQ(LiveTextures(), loaded);

    // The second call must not make the textures again. Textures 1, 2 and 3 are the three extra
    // handles counted below; texture 0 is named only by the slot that loses.
    LeaderHeadLibrary::MakeResident(*head, 2);
    LeaderHeadLibrary::MakeResident(*head, 2); // textures already resident are reused
    LeaderHeadLibrary::MakeResident(*plain, 0);
    Frame();
    EXPECT_EQ(LiveTextures(), loaded + 3) << "the later normals, the base colour and the film grain";
    const LeaderRenderNode& skin = head->m_pNodes[0];
    struct Case
    {
        const char* what;
        uint32_t offset;
        uint32_t handle;
    };
    // The first two cases are textures from the package. The others are slots the skin node does
    // not list, which keep the renderer's default textures, with fixed handles: 4 for white and 1
    // for black.
    const Case cases[] = {
        {"tx_normals listed twice: the later", 44, package.m_Textures[1].m_hGraphicsHandle},
        {"tx_basecolor", 64, package.m_Textures[2].m_hGraphicsHandle},
        {"tx_blurwidth: white", 54, 4},
        {"tx_translucency: black", 56, 1},
        {"tx_fuzz: black", 90, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StateTexture(skin, c.offset), c.handle);
    }
    EXPECT_EQ(package.m_Textures[0].m_hGraphicsHandle, 0u) << "the earlier normals are never made";
    // A handle above 9 cannot be one of the default textures checked here, which are 1, 4 and 8.
    EXPECT_GT(package.m_Textures[1].m_hGraphicsHandle, 9u);
    EXPECT_EQ(StateTexture(plain->m_pNodes[0], 44), 8u) << "no slots: the flat normal map";
    EXPECT_EQ(skin.m_State.shaderPackage, 14u);
    EXPECT_EQ(skin.m_State.primitiveCount, 2u);
    EXPECT_EQ(skin.m_State.firstIndex, 3u);
    EXPECT_EQ(skin.m_State.textureCount, 25u);
    EXPECT_EQ(skin.m_State.vertexBuffer, package.m_VBs[0].m_hGraphicsHandle);
    EXPECT_EQ(skin.m_State.indexBuffer, package.m_IBs[0].m_hGraphicsHandle);
    EXPECT_EQ(skin.m_vTranslucencyColor.y, 0.5f);

    struct MethodCase
    {
        const LeaderRenderNode& node;
        uint16_t method;
    };
    // The method follows from the hash stored in each node. The shadow node's name matches no
    // method, so it gets kNoMatchMethod instead of staying at 0.
    for (const MethodCase& c : {MethodCase{skin, 4}, MethodCase{head->m_pNodes[1], LeaderHead::kNoMatchMethod},
                                MethodCase{plain->m_pNodes[0], 6}})
        EXPECT_EQ(c.node.m_nMethod, c.method);

    EXPECT_EQ(head->m_hFilmGrain, package.m_Textures[3].m_hGraphicsHandle);
    EXPECT_NE(head->m_hFilmGrain, 0u);
    EXPECT_EQ(plain->m_hFilmGrain, 0u) << "no film grain";
    EXPECT_NE(head->m_pHairs[0].hIndexBuffer, 0u);
    EXPECT_EQ(head->m_pHairs[0].nIndexDetail, 4u) << "level 2: five quad pairs a segment";

    // The level can be changed while the head is resident: the hair is rebuilt for level 0 with no
    // MakeNonResident in between.
    LeaderHeadLibrary::MakeResident(*head, 0);
    EXPECT_EQ(head->m_pHairs[1].nIndexDetail, 0u);
    Frame();
    // Head was made resident three times and is given back once. Residency is therefore a state
    // and not a count, and one call has to release everything.
    LeaderHeadLibrary::MakeNonResident(*head);
    LeaderHeadLibrary::MakeNonResident(*plain);
    EXPECT_EQ(LiveTextures(), loaded) << "back to the loaded state";
    EXPECT_EQ(head->m_hFilmGrain, 0u);
    EXPECT_EQ(head->m_pNodes[0].m_nMethod, 0u);
    for (const BLP::TextureEntry& texture : package.m_Textures)
        EXPECT_EQ(texture.m_hGraphicsHandle, 0u);

    // Made again in place, the entry gives back its earlier hair first.
    library.CreateEntry(&head->m_Header, head->m_Header.Resolve());
    EXPECT_EQ(LiveTextures(), loaded);
    ASSERT_EQ(head->m_nHairCount, 2u);

    // The head is left resident on purpose, so that UnloadAll meets an entry that still holds its
    // textures and hair.
    LeaderHeadLibrary::MakeResident(*head, 1); // resident again, then unloaded with the package
    Frame();
    loader.UnloadAll();
}

TEST_F(LeaderHeadTest, HostileEntriesGetALineEachAndThePassCompletes)
{
    // Captured from before the load, since the line about the texture slots is already there when
    // Pass returns; the wig pass line is checked after MakeResident.
    ArtTest::LogCapture log;
    Pass();
    LeaderHeadEntry* hostile = Entry("Hostile");
    ASSERT_NE(hostile, nullptr);
    EXPECT_EQ(log.Count(" Leader 'Hostile': more than 31 texture slots"), 1u);
    LeaderHeadLibrary::MakeResident(*hostile, 2);
    EXPECT_EQ(log.Count(" Leader 'Hostile': wig pass 0 of 100000 hairs x 1000 segments"), 1u);
    EXPECT_EQ(hostile->m_pHairs[0].hIndexBuffer, 0u);
    const LeaderRenderNode& node = hostile->m_pNodes[0];
    // The hostile node lists only "tx_ao", so this offset is that slot; it keeps handle 4, the
    // white default.
    EXPECT_EQ(StateTexture(node, 70), 4u) << "a slot naming no blob keeps its default";
    EXPECT_EQ(node.m_nBoneTransformIndex, 0u) << "cut to the binding's transforms";
    EXPECT_EQ(node.m_nBoneTransformCount, 0u);
    Frame();
    LeaderHeadLibrary::MakeNonResident(*hostile);
    loader.UnloadAll();
}

// Each segment uses 2k + 4 new vertices and 6(k + 1) indices. With k = 1 the first segment gives 0
// 2 1 1 2 3, then 2 4 3 3 4 5, and the next one starts at vertex 6. Two hairs of two segments make
// 4 x 12 = 48 indices.
TEST(LeaderHairIndicesTest, ThePatternMatchesThePythonGeneration)
{
    // python: for each hair and segment, k + 1 times [b + 2r + p for p in (0, 2, 1, 1, 2, 3)],
    // b += 2k + 4 after each segment.
    struct Case
    {
        uint32_t hairs, segments, k;
        std::vector<uint16_t> expected; // the whole buffer, or its last six indices
        uint32_t count;
    };
    const Case cases[] = {
        {2,
         2,
         1,
         {0,  2,  1,  1,  2,  3,  2,  4,  3,  3,  4,  5,  6,  8,  7,  7,  8,  9,  8,  10, 9,  9,  10, 11,
          12, 14, 13, 13, 14, 15, 14, 16, 15, 15, 16, 17, 18, 20, 19, 19, 20, 21, 20, 22, 21, 21, 22, 23},
         48},
        {1, 3, 0, {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7, 8, 10, 9, 9, 10, 11}, 18},
        {64, 16, 4, {12284, 12286, 12285, 12285, 12286, 12287}, 30720},
    };
    // The eight spare elements let buffer[count] be read even if the count reaches the maximum.
    // The marker 0xABCD is higher than any index these cases produce.
    std::vector<uint16_t> buffer(LeaderHead::kMaxHairIndices + 8, 0xABCD);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        const uint32_t count =
            LeaderHead::BuildHairIndices(buffer.data(), LeaderHead::kMaxHairIndices, c.hairs, c.segments, c.k);
        ASSERT_EQ(count, c.hairs * c.segments * (c.k + 1) * 6);
        ASSERT_EQ(count, c.count);
        // Where expected holds the whole buffer the tail starts at 0. For 64 hairs of 16 segments
        // it is the last six: 1,024 segments of 12 vertices end at vertex 12,287.
        const std::vector<uint16_t> tail(buffer.begin() + (count - c.expected.size()), buffer.begin() + count);
        EXPECT_EQ(tail, c.expected);
        EXPECT_EQ(buffer[count], 0xABCD) << "nothing past the count";
        // Filled again so that indices left by a longer case cannot pass for output of the next
        // one.
        std::fill(buffer.begin(), buffer.end(), 0xABCD);
    }
    // Too many indices for the buffer, or vertices past 16 bits: nothing written.
    EXPECT_EQ(LeaderHead::BuildHairIndices(buffer.data(), 100, 2, 2, 4), 0u);
    EXPECT_EQ(LeaderHead::BuildHairIndices(buffer.data(), LeaderHead::kMaxHairIndices, 100000, 1000, 0), 0u);
    EXPECT_EQ(buffer[0], 0xABCD);
    // This buffer has room for the indices of both calls below, so only the 16-bit vertex limit
    // can refuse the first: 8200 x 2 x 4 = 65,600 vertices. With 8192 hairs the last vertex is
    // 65,535, which just fits.
    std::vector<uint16_t> large(100000, 0xABCD);
    EXPECT_EQ(LeaderHead::BuildHairIndices(large.data(), 100000, 8200, 2, 0), 0u) << "98,400 indices, 65,600 vertices";
    EXPECT_EQ(large[0], 0xABCD);
    EXPECT_EQ(LeaderHead::BuildHairIndices(large.data(), 100000, 8192, 2, 0), 98304u) << "65,536 vertices fit";
    EXPECT_EQ(large[98303], 65535u);
}

TEST(LeaderDetailTest, SettingsLevelsAndMethods)
{
    // Each pair is a setting and the level expected from it. Settings 1 to 3 give levels 0 to 2,
    // and the values outside that range tried here, 0 and 7, give the middle level 1.
    const int32_t settings[][2] = {{1, 0}, {3, 2}, {2, 1}, {0, 1}, {7, 1}};
    for (const auto& s : settings)
        EXPECT_EQ(LeaderHead::DetailLevelFromSetting(s[0]), uint32_t(s[1])) << s[0];
    // Each pair is a detail level and the k that BuildHairIndices takes. Level 2 gives 4, hence
    // five repeats a segment, and level 5, which is out of range, gives 0, the coarsest hair.
    const uint32_t repeats[][2] = {{0, 0}, {1, 1}, {2, 4}, {5, 0}};
    for (const auto& r : repeats)
        EXPECT_EQ(LeaderHead::HairRepeats(r[0]), r[1]) << r[0];
    // The number is looked up by the hash of the exact name, so "Skin" finds nothing although
    // "skin" is a method.
    EXPECT_EQ(LeaderHead::MethodFromHash(Hash("cloth_transparent")), 3u);
    EXPECT_EQ(LeaderHead::MethodFromHash(Hash("shadow")), 20u);
    EXPECT_EQ(LeaderHead::MethodFromHash(Hash("Skin")), LeaderHead::kNoMatchMethod) << "case counts";
}
} // namespace LeaderHeadLibraryTests
