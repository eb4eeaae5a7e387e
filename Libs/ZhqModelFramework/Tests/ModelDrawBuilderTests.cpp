// The draw-data compiler over a counting renderer and a scripted model library: sharing of
// state blocks, constant buffers, handle sets and material data; the sort into batches; bone
// rows; release balance; and containers or answers that break the limits.
#include "ModelDrawFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace ModelDrawTests
{
using ZhqModel::ModelDrawBatch;
using ZhqModel::ModelDrawData;

struct Fixture
{
    // Shader set 5 gets one constant block of kind 1 and 16 bytes, so a plain Pass(5) already
    // needs a constant buffer. Sets a test does not list have no constant kinds.
    Fixture() { resources.shaderKinds[5] = {{1, 16}}; }
    ~Fixture()
    {
        for (ContainerDesc& container : containers)
            container.Release();
    }
    ContainerDesc& Container(const std::vector<std::vector<MeshShape>>& models)
    {
        // Growing a deque at its end leaves references to its elements valid, so a test can hold a
        // first container while it builds a second.
        containers.emplace_back();
        BuildContainer(containers.back(), models);
        return containers.back();
    }
    ScriptedBuilder::CompileReport Compile(const ContainerDesc& container, ModelDrawData& out)
    {
        // The builder is also passed as the model library, which is why a context's pLibrary is
        // later compared with &builder.
        return builder.Compile(resources, nullptr, &builder, container, out);
    }

    CountingResources resources;
    ScriptedBuilder builder;
    std::deque<ContainerDesc> containers; // stay where they are
};

ModelDrawPass Pass(uint16_t shaderSet, uint32_t layer = 1, uint32_t passBit = 1, uint16_t technique = 0)
{
    return ModelDrawPass{shaderSet, technique, layer, passBit};
}

// No models is valid input, not a failure: the report stays valid and the renderer is asked for no
// object.
TEST(ModelDrawBuilderTest, AContainerWithoutModelsCompilesToNothing)
{
    Fixture f;
    ModelDrawData data;
    const auto report = f.Compile(f.Container({}), data);
    EXPECT_TRUE(report.bValid);
    EXPECT_TRUE(data.Empty());
    EXPECT_EQ(data.m_Batches.Size(), 0u);
    EXPECT_EQ(data.m_DrawHandleSets.Size(), 0u);
    EXPECT_EQ(data.m_nModelCount, 0u);
    EXPECT_EQ(f.resources.stateBlocksCreated + f.resources.constantBuffersCreated + f.resources.handleSetsCreated, 0u);
    data.Release();
}

// Blocks are padded to multiples of 16 bytes and laid down in group order: 20 bytes take 32, 1
// byte takes 16, 17 bytes take 32. Group 1 repeats group 0 and adds nothing; group 2 writes
// nothing.
TEST(ModelDrawBuilderTest, MaterialDataIsPaddedAndSharedWithinTheContainer)
{
    Fixture f;
    // One mesh of groups with distinct masks, so that each group is its own batch.
    const ContainerDesc& container = f.Container({{{0, {0, 1, 2, 3, 4}}}});
    f.builder.groups.resize(5);
    const std::vector<uint8_t> twenty(20, 0x11);
    const std::vector<uint8_t> seventeen(17, 0x33);
    f.builder.groups[0].material = twenty;
    f.builder.groups[1].material = twenty; // equal: shares the first block
    f.builder.groups[3].material = {0x22}; // 1 byte takes 16
    f.builder.groups[4].material = seventeen;
    for (GroupScript& group : f.builder.groups)
        group.passes = {Pass(5)};
    ModelDrawData data;
    ASSERT_TRUE(f.Compile(container, data).bValid);
    ASSERT_EQ(data.m_Batches.Size(), 5u);
    struct Expect
    {
        uint8_t flags;
        uint32_t offset;
    };
    // Flag 4 tells a batch with material data at offset 0 (groups 0 and 1) from one without data
    // (group 2), since both show offset 0. Group 3 starts after the first 32 bytes and group 4 at
    // 32 + 16 = 48.
    const Expect expected[] = {{4, 0}, {4, 0}, {0, 0}, {4, 32}, {4, 48}};
    for (uint32_t b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(data.m_Batches[b].nStateMask, b);
        EXPECT_EQ(data.m_Batches[b].nFlags, expected[b].flags);
        EXPECT_EQ(data.m_Batches[b].nMaterialDataOffset, expected[b].offset);
    }
    ASSERT_EQ(data.m_MaterialData.Size(), 80u) << "32 + 16 + 32: the shared block once";
    EXPECT_EQ(data.m_MaterialData[19], 0x11);
    EXPECT_EQ(data.m_MaterialData[20], 0) << "padding is zero";
    EXPECT_EQ(data.m_MaterialData[32], 0x22);
    EXPECT_EQ(data.m_MaterialData[33], 0) << "the buffer was zeroed after the longer block";
    EXPECT_EQ(data.m_MaterialData[64], 0x33);
    EXPECT_EQ(data.m_MaterialData[65], 0);
    data.Release();
    // The caches hold references of their own beside those of the draw data, so both must be given
    // back before the counts can reach zero.
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}

// FillDrawState writes the group index into the state, so states of one group differ by shader set
// alone. Group 0 uses sets 5, 6 and 5 and needs two blocks; group 1 uses set 5 with another
// primitive count and needs a third.
TEST(ModelDrawBuilderTest, EqualDrawStatesOfAGroupShareOneStateBlock)
{
    Fixture f;
    f.resources.shaderKinds[6] = {{1, 16}};
    const ContainerDesc& container = f.Container({{{0, {0, 0}}}});
    f.builder.groups.resize(2);
    f.builder.groups[0].passes = {Pass(5, 1), Pass(6, 2), Pass(5, 3)};
    f.builder.groups[1].passes = {Pass(5, 4)}; // same shader set, other group: its own state
    ModelDrawData data;
    ASSERT_TRUE(f.Compile(container, data).bValid);
    EXPECT_EQ(f.resources.stateBlocksCreated, 3u);
    ASSERT_EQ(data.m_StateBlocks.Size(), 3u);
    EXPECT_EQ(std::set<uint32_t>(data.m_StateBlocks.begin(), data.m_StateBlocks.end()).size(), 3u);
    // Sorted by layer: the passes of layers 1 and 3 (set 5 of group 0) share a block.
    ASSERT_EQ(data.m_Draws.Size(), 4u);
    EXPECT_EQ(data.m_Draws[0].hStateBlock, data.m_Draws[2].hStateBlock);
    EXPECT_NE(data.m_Draws[0].hStateBlock, data.m_Draws[1].hStateBlock);
    EXPECT_NE(data.m_Draws[0].hStateBlock, data.m_Draws[3].hStateBlock);
    EXPECT_EQ(f.resources.stateRecords[data.m_Draws[1].hStateBlock].nShaderSet, 6u)
        << "the compiler sets the shader set";
    data.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}

TEST(ModelDrawBuilderTest, ASecondContainerReusesBuffersAndHandleSetsButReferencesThemPerDraw)
{
    Fixture f;
    f.resources.shaderKinds[7] = {{1, 16}, {6, 48}};
    const ContainerDesc& first = f.Container({{{0, {0, 0}}}});
    const ContainerDesc& second = f.Container({{{0, {0}}}, {{0, {0}}}});
    f.builder.groups.resize(2);
    f.builder.groups[0].passes = {Pass(5), Pass(7, 2)};
    f.builder.groups[1].passes = {Pass(5, 3)};
    f.builder.groups[1].constant = 9; // other contents: other buffers
    ModelDrawData a, b;
    ASSERT_TRUE(f.Compile(first, a).bValid);
    const uint32_t buffers = f.resources.constantBuffersCreated;
    const uint32_t sets = f.resources.handleSetsCreated;
    EXPECT_EQ(buffers, 3u) << "kind 1 of two contents and kind 6 once: set 7's kind 1 block is set 5's";
    // The three are set 5 with contents 0, set 7 with contents 0 and set 5 with contents 9.
    EXPECT_EQ(sets, 3u);
    // Copied after the first compile, so that the loop below can take away one count for each draw
    // of b and must land on the same numbers. A reference missed or added twice would leave the
    // maps different.
    std::map<uint16_t, int> before = f.resources.handleSetRefs;
    ASSERT_TRUE(f.Compile(second, b).bValid);
    EXPECT_EQ(f.resources.constantBuffersCreated, buffers);
    EXPECT_EQ(f.resources.handleSetsCreated, sets);
    for (uint16_t set : b.m_DrawHandleSets)
        --f.resources.handleSetRefs[set];
    EXPECT_EQ(f.resources.handleSetRefs, before) << "one reference a draw";
    // The loop above changed the live counts just for the comparison. They are put back here, or
    // releasing b would drop them too far and Balanced() would fail.
    for (uint16_t set : b.m_DrawHandleSets)
        ++f.resources.handleSetRefs[set];
    a.Release();
    b.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
    EXPECT_EQ(f.builder.GetCachedHandleSetCount(), 0u);
}
// A batch covers neighbouring draws of one mesh whose mask, layer, program and material offset are
// equal. Group 3's five equal passes become one batch of draws 5 to 9, while group 4, with the
// same key, starts another because it lies in a different mesh.
TEST(ModelDrawBuilderTest, DrawsSortByMaskLayerProgramAndMaterialIntoBatchesPerMesh)
{
    // Small program indices, and indices past 16 bits (the batch keeps their low 16 bits).
    for (const uint32_t programBase : {0u, 100000u})
    {
        SCOPED_TRACE(programBase);
        Fixture f;
        f.resources.shaderKinds[8] = {{1, 16}};
        // Program order is the reverse of shader set order here (set 5 gives 20, set 8 gives 10),
        // so a sort by shader set instead of program would show.
        f.resources.programs = {{5, programBase + 20}, {8, programBase + 10}};
        // Mesh 0: groups of masks 2, 1, 1; mesh 1 of model 0: one group of five equal passes.
        const ContainerDesc& container = f.Container({{{0, {2, 1, 1}}, {0, {1}}}, {{0, {1}}}});
        f.builder.groups.resize(5);
        f.builder.groups[0].passes = {Pass(5, 1)};
        f.builder.groups[0].material = {5}; // offset 0
        f.builder.groups[1].passes = {Pass(5, 3), Pass(5, 1, 4), Pass(8, 1, 16)};
        f.builder.groups[1].material = {7};            // offset 16
        f.builder.groups[2].passes = {Pass(8, 1, 32)}; // no material data: offset 0
        f.builder.groups[3].passes = std::vector<ModelDrawPass>(5, Pass(5, 1, 256));
        f.builder.groups[4].passes = {Pass(5, 1)}; // the key of mesh 1, in another model's mesh
        ModelDrawData data;
        ASSERT_TRUE(f.Compile(container, data).bValid);
        struct Expect
        {
            uint16_t mask, layer, program, model, mesh;
            uint32_t firstDraw, endDraw, materialOffset;
            uint8_t flags;
        };
        // Mesh 0: mask 1 first; then layer 1 before 3; program 10 (set 8) before 20; material
        // offset 0 (group 2) before 16 (group 1).
        const Expect expected[] = {{1, 1, 10, 0, 0, 0, 1, 0, 0},  {1, 1, 10, 0, 0, 1, 2, 16, 4},
                                   {1, 1, 20, 0, 0, 2, 3, 16, 4}, {1, 3, 20, 0, 0, 3, 4, 16, 4},
                                   {2, 1, 20, 0, 0, 4, 5, 0, 4},  {1, 1, 20, 0, 1, 5, 10, 0, 0},
                                   {1, 1, 20, 1, 0, 10, 11, 0, 0}};
        ASSERT_EQ(data.m_Batches.Size(), std::size(expected));
        for (uint32_t b = 0; b < std::size(expected); ++b)
        {
            SCOPED_TRACE(b);
            const ModelDrawBatch& batch = data.m_Batches[b];
            EXPECT_EQ(batch.nStateMask, expected[b].mask);
            EXPECT_EQ(batch.nLayer, expected[b].layer);
            // With base 100000, program 100020 is stored as 100020 - 65536 = 34484, so the
            // expected value is cut down the same way.
            EXPECT_EQ(batch.nProgram, uint16_t(programBase + expected[b].program));
            EXPECT_EQ(batch.nModel, expected[b].model);
            EXPECT_EQ(batch.nMesh, expected[b].mesh);
            EXPECT_EQ(batch.nFirstDraw, expected[b].firstDraw);
            EXPECT_EQ(batch.nEndDraw, expected[b].endDraw);
            EXPECT_EQ(batch.nMaterialDataOffset, expected[b].materialOffset);
            EXPECT_EQ(batch.nFlags, expected[b].flags);
            EXPECT_EQ(batch.nConstant, 3u);
        }
        ASSERT_EQ(data.m_Draws.Size(), 11u);
        ASSERT_EQ(data.m_DrawHandleSets.Size(), 11u);
        // The pass bits trace each draw back to its pass and show that draws moved with their
        // keys: 32 is group 2; 16, 4 and 1 are group 1; the next 1 is group 0; the five 256 are
        // group 3; the last 1 is group 4.
        const uint32_t passBits[] = {32, 16, 4, 1, 1, 256, 256, 256, 256, 256, 1};
        for (uint32_t d = 0; d < 11; ++d)
            EXPECT_EQ(data.m_Draws[d].nPassBit, passBits[d]) << d;
        for (uint32_t d = 0; d < data.m_Draws.Size(); ++d)
            EXPECT_NE(data.m_DrawHandleSets[d], 0u) << d;
        EXPECT_EQ(data.m_nModelCount, 2u);
        data.Release();
        f.builder.ReleaseCaches(f.resources);
        EXPECT_TRUE(f.resources.Balanced());
    }
}

// A mesh of more draws than the short sort takes (40 groups of 8 passes, every key its own)
// sorts as fully as a small one, and the small mesh after it still numbers its own batches.
TEST(ModelDrawBuilderTest, AMeshOfManyDrawsSortsLikeASmallOne)
{
    Fixture f;
    constexpr uint32_t kGroups = 40;
    std::vector<uint32_t> masks;
    for (uint32_t g = 0; g < kGroups; ++g)
        masks.push_back(g % 3 + 1);
    const ContainerDesc& container = f.Container({{{0, masks}, {0, {1, 2}}}});
    f.builder.groups.resize(kGroups + 2);
    struct Key
    {
        // The defaulted comparison goes through the members in the order they are declared, so
        // this order must stay that of the compiler's sort.
        uint32_t mask, layer, program, offset;
        auto operator<=>(const Key&) const = default;
    };
    std::vector<Key> expected;
    for (uint32_t g = 0; g < kGroups + 2; ++g)
    {
        GroupScript& script = f.builder.groups[g];
        // The byte values 1 to 42 all differ, so no block is shared. Each takes 16 bytes in group
        // order, whatever order the sort gives the draws.
        script.material = {uint8_t(g + 1)}; // its own block at 16 g
        for (uint16_t m = 0; m < 8; ++m)
            script.passes.push_back(Pass(uint16_t(10 + m), m % 2 + 1, 1u << m));
        if (g >= kGroups)
            script.passes.resize(2);
        // No programs are listed in this test, so GetProgramIndex answers with the shader set
        // itself. Group 1 with m = 3, for example, expects mask 2, layer 2, program 13 and offset
        // 16.
        for (const ModelDrawPass& pass : script.passes)
            expected.push_back(Key{g < kGroups ? masks[g] : g - kGroups + 1, pass.nLayer, pass.nShaderSet, 16 * g});
    }
    // The ranges are sorted apart because draws stay inside their mesh. One sort over all 324 keys
    // would mix the small mesh's masks 1 and 2 into the large mesh.
    std::sort(expected.begin(), expected.begin() + 8 * kGroups);
    std::sort(expected.begin() + 8 * kGroups, expected.end());
    ModelDrawData data;
    ASSERT_TRUE(f.Compile(container, data).bValid);
    ASSERT_EQ(data.m_Batches.Size(), expected.size()) << "every key is its own batch";
    ASSERT_EQ(data.m_Draws.Size(), expected.size());
    for (uint32_t b = 0; b < expected.size(); ++b)
    {
        SCOPED_TRACE(b);
        const ModelDrawBatch& batch = data.m_Batches[b];
        EXPECT_EQ((Key{batch.nStateMask, batch.nLayer, batch.nProgram, batch.nMaterialDataOffset}), expected[b]);
        EXPECT_EQ(batch.nMesh, b < 8 * kGroups ? 0u : 1u);
        EXPECT_EQ(batch.nFirstDraw, b);
        EXPECT_EQ(batch.nEndDraw, b + 1);
        EXPECT_EQ(data.m_Draws[b].nPassBit, 1u << (expected[b].program - 10));
    }
    data.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}

// A bone takes 3 rows of 16 bytes: 10 bones give 30 rows and 480 bytes, 4 give 12 rows and 192
// bytes, 2 give 6 rows and 96 bytes. The start rows 0, 30 and 42 run on across the border between
// the models.
TEST(ModelDrawBuilderTest, BoneRowsAreHandedOutOverTheMeshesInOrder)
{
    Fixture f;
    const ContainerDesc& container = f.Container({{{10, {0}}, {4, {1}}}, {{2, {0}}}});
    f.builder.groups.assign(3, Script({Pass(5)}));
    ModelDrawData data;
    ASSERT_TRUE(f.Compile(container, data).bValid);
    ASSERT_EQ(data.m_Batches.Size(), 3u);
    const uint32_t rows[] = {0, 30, 42};
    const uint32_t bytes[] = {480, 192, 96};
    for (uint32_t b = 0; b < 3; ++b)
    {
        EXPECT_EQ(data.m_Batches[b].nFirstBoneRow, rows[b]) << b;
        EXPECT_EQ(data.m_Batches[b].nBoneBytes, bytes[b]) << b;
    }
    ASSERT_EQ(f.builder.contexts.size(), 3u);
    EXPECT_EQ(f.builder.contexts[1].nMeshBoneRows, 12u);
    EXPECT_EQ(f.builder.contexts[1].pModel, &container.m_Models[0]);
    EXPECT_EQ(f.builder.contexts[1].pMaterial, &container.m_Materials[1]);
    EXPECT_EQ(f.builder.contexts[2].nContainerGroupCount, 3u);
    EXPECT_EQ(f.builder.contexts[2].pLibrary, &f.builder);
    data.Release();
    f.builder.ReleaseCaches(f.resources);
}

TEST(ModelDrawBuilderTest, ScratchKeepsItsBlocksForASmallerContainer)
{
    Fixture f;
    // The large container's 6 groups of 2 passes make 12 draws, the small one's 2 groups make 4.
    // The large one must compile first, so that the blocks it leaves are big enough.
    const ContainerDesc& large = f.Container({{{0, {0, 1, 2, 3}}, {0, {4, 5}}}});
    const ContainerDesc& small = f.Container({{{0, {0, 1}}}});
    f.builder.groups.assign(6, Script({Pass(5), Pass(5, 2)}, UINT32_MAX, {1, 2, 3}));
    ModelDrawData a, b;
    ASSERT_TRUE(f.Compile(large, a).bValid);
    const auto scratch = f.builder.GetScratchState();
    ASSERT_TRUE(f.Compile(small, b).bValid);
    EXPECT_TRUE(f.builder.GetScratchState() == scratch) << "no scratch block was replaced";
    EXPECT_EQ(b.m_Draws.Size(), 4u);
    EXPECT_EQ(b.m_MaterialData.Size(), 16u) << "the material use count restarts per container";
    a.Release();
    b.Release();
    f.builder.ReleaseCaches(f.resources);
    // ReleaseCaches gives back the scratch blocks as well, which leaves a state equal to a
    // default-made one.
    EXPECT_TRUE(f.builder.GetScratchState() == ZhqModel::ModelDrawBuilder::ScratchState{});
    EXPECT_TRUE(f.resources.Balanced());
}

TEST(ModelDrawBuilderTest, ContainersWithIndicesOutsideTheirArraysCompileEmpty)
{
    struct Case
    {
        const char* name;
        void (*spoil)(ContainerDesc&);
    };
    // A mesh start of UINT32_MAX plus a count of 1 is 0 in 32 bits, so a plain sum would look in
    // range. The two sharing cases stay in range and are refused because a group or mesh would
    // have two owners. 0x8000000 bones of 48 bytes need 6442450944 bytes, more than 32 bits can
    // hold.
    const Case cases[] = {
        {"mesh range past the meshes", [](ContainerDesc& c) { c.m_Models[0].m_nMeshCount = 3; }},
        {"mesh start past the meshes", [](ContainerDesc& c) { c.m_Models[1].m_nMeshStart = 2; }},
        {"mesh range wrapping 32 bits", [](ContainerDesc& c) { c.m_Models[0].m_nMeshStart = UINT32_MAX; }},
        {"group range past the groups", [](ContainerDesc& c) { c.m_Meshes[1].m_nGroupCount = 2; }},
        {"group range wrapping 32 bits", [](ContainerDesc& c) { c.m_Meshes[0].m_nGroupStart = UINT32_MAX - 1; }},
        {"material id 10^6", [](ContainerDesc& c) { c.m_PrimGroups[1].m_nMaterialID = 1000000; }},
        {"a group in two meshes", [](ContainerDesc& c) { c.m_Meshes[1].m_nGroupStart = 0; }},
        {"a mesh in two models", [](ContainerDesc& c) { c.m_Models[1].m_nMeshStart = 0; }},
        {"bone bytes past 32 bits", [](ContainerDesc& c) { c.m_Meshes[0].m_nBoundBones = 0x8000000; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Fixture f;
        ContainerDesc& container = f.Container({{{0, {0}}}, {{0, {1}}}});
        f.builder.groups.assign(2, Script({Pass(5)}));
        test.spoil(container);
        ModelDrawData data;
        const auto report = f.Compile(container, data);
        EXPECT_FALSE(report.bValid);
        EXPECT_TRUE(data.Empty());
        EXPECT_EQ(data.m_Batches.Size(), 0u);
        EXPECT_EQ(data.m_nModelCount, 0u);
        // This holds even where the first model is intact, so the whole container is checked
        // before the library is asked about any group.
        EXPECT_TRUE(f.builder.contexts.empty()) << "nothing was asked";
        EXPECT_EQ(f.resources.stateBlocksCreated, 0u);
    }
}

// Unlike bad indices, oversized answers leave the container valid. Claimed passes beyond those
// kept count as cut; passes whose material data or constants are refused count as skipped.
TEST(ModelDrawBuilderTest, AnswersOverTheLimitsAreCutOrSkipped)
{
    struct Case
    {
        const char* name;
        GroupScript script;
        std::vector<ConstantKind> kinds; // of shader set 9
        uint32_t draws, cut, skipped;
    };
    // Of 200 claimed passes 8 are kept and 192 cut. Material data belongs to the group, so
    // refusing it skips both passes, while refused constants cost set 9 its own pass and leave set
    // 5 drawing. The last two cases sit on either side of the size limit.
    const Case cases[] = {
        {"200 passes claimed", Script(std::vector<ModelDrawPass>(8, Pass(5)), 200), {}, 8, 192, 0},
        {"4,000 bytes of material data", Script({Pass(5), Pass(5)}, UINT32_MAX, {1}, 4000), {}, 0, 0, 2},
        {"five constant kinds", Script({Pass(5), Pass(9)}), {{1, 16}, {2, 16}, {3, 16}, {4, 16}, {5, 16}}, 1, 0, 1},
        {"a constant block of 4,097 bytes", Script({Pass(9), Pass(5)}), {{1, 4097}}, 1, 0, 1},
        {"a constant block of 4,096 bytes", Script({Pass(9), Pass(5)}), {{1, 4096}}, 2, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Fixture f;
        f.resources.shaderKinds[9] = test.kinds;
        const ContainerDesc& container = f.Container({{{0, {0}}}});
        f.builder.groups = {test.script};
        ModelDrawData data;
        const auto report = f.Compile(container, data);
        EXPECT_TRUE(report.bValid);
        EXPECT_EQ(data.m_Draws.Size(), test.draws);
        EXPECT_EQ(report.nCutPasses, test.cut);
        EXPECT_EQ(report.nSkippedPasses, test.skipped);
        EXPECT_EQ(data.m_MaterialData.Size(), 0u);
        data.Release();
        f.builder.ReleaseCaches(f.resources);
        EXPECT_TRUE(f.resources.Balanced());
    }
}

// With one hash for all contents, a lookup that trusted the hash would hand group 1 the buffer of
// group 0. Comparing the bytes is what keeps them apart.
uint32_t CollidingHash(const void*, size_t)
{
    return 7;
}

TEST(ModelDrawBuilderTest, ConstantBlocksWithCollidingHashesGetBuffersOfTheirOwn)
{
    Fixture f;
    f.builder.SetConstantHashForTest(&CollidingHash);
    // Masks 0, 1 and 2 keep the draws in group order, so draw 1 below belongs to group 1.
    const ContainerDesc& container = f.Container({{{0, {0, 1, 2}}}});
    f.builder.groups.assign(3, Script({Pass(5)}));
    f.builder.groups[1].constant = 1; // differs from groups 0 and 2
    ModelDrawData data;
    ASSERT_TRUE(f.Compile(container, data).bValid);
    EXPECT_EQ(f.resources.constantBuffersCreated, 2u) << "equal blocks still share";
    EXPECT_EQ(f.builder.GetCachedConstantBufferCount(), 2u);
    ASSERT_EQ(data.m_DrawHandleSets.Size(), 3u);
    EXPECT_EQ(data.m_DrawHandleSets[0], data.m_DrawHandleSets[2]);
    EXPECT_NE(data.m_DrawHandleSets[0], data.m_DrawHandleSets[1]);
    const std::vector<uint16_t>& other = f.resources.handleSetConstants[data.m_DrawHandleSets[1]];
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(f.resources.constantFirstWords[other[0]], 1u) << "drawn with its own constants";
    data.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}
// The builder remembers the last blocks and handle sets it handed out; once the caches are
// given back, a compile must make new objects instead of handing out released ones.
TEST(ModelDrawBuilderTest, ACompileAfterReleasingTheCachesMakesNewObjects)
{
    Fixture f;
    f.resources.shaderKinds[7] = {{1, 16}, {6, 48}};
    const ContainerDesc& container = f.Container({{{0, {0, 1}}}});
    // Pass(5, 3) needs the same set and contents as the first pass, so each group adds two handle
    // sets, not three.
    f.builder.groups.assign(2, Script({Pass(5), Pass(7, 2), Pass(5, 3)}));
    f.builder.groups[1].constant = 4;
    ModelDrawData first;
    ASSERT_TRUE(f.Compile(container, first).bValid);
    const uint32_t buffers = f.resources.constantBuffersCreated;
    const uint32_t sets = f.resources.handleSetsCreated;
    EXPECT_EQ(buffers, 4u) << "two kinds of two contents";
    EXPECT_EQ(sets, 4u) << "two shader sets of two groups";
    first.Release();
    f.builder.ReleaseCaches(f.resources);
    ASSERT_TRUE(f.resources.Balanced());

    ModelDrawData second;
    ASSERT_TRUE(f.Compile(container, second).bValid);
    // The same scripts need the same 4 buffers and 4 handle sets again. One handle remembered from
    // before the release would leave a counter short of double.
    EXPECT_EQ(f.resources.constantBuffersCreated, 2 * buffers);
    EXPECT_EQ(f.resources.handleSetsCreated, 2 * sets);
    for (uint16_t set : second.m_DrawHandleSets)
    {
        EXPECT_GT(f.resources.handleSetRefs[set], 0) << "set " << set << " was released";
        for (uint16_t buffer : f.resources.handleSetConstants[set])
            EXPECT_GT(f.resources.constantRefs[buffer], 0) << "buffer " << buffer << " was released";
    }
    second.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}

// The renderer's answers about shader sets are kept for one compile only: shader sets that
// change between compiles (a shader package reloaded) are asked again, and sets whose numbers
// differ by a power of two are not taken for each other.
TEST(ModelDrawBuilderTest, ShaderSetAnswersAreAskedAgainEachCompile)
{
    Fixture f;
    f.resources.shaderKinds[21] = {{1, 16}, {6, 48}};
    f.resources.shaderKinds[37] = {{1, 16}, {2, 16}, {3, 16}, {4, 16}, {5, 16}};
    // Sets 21, 37 and 69 lie 16, 32 and 64 above set 5, so all four share their low 4 bits and
    // would meet in one slot of a table indexed by those bits.
    f.resources.programs = {{5, 40}, {21, 50}, {37, 60}, {69, 70}};
    const ContainerDesc& container = f.Container({{{0, {0}}}});
    f.builder.groups = {Script({Pass(5), Pass(21), Pass(37), Pass(69), Pass(21)})};
    ModelDrawData first;
    const auto report = f.Compile(container, first);
    EXPECT_EQ(report.nSkippedPasses, 1u) << "set 37 claims five kinds";
    ASSERT_EQ(first.m_DrawHandleSets.Size(), 4u);
    // Each entry is draws * 1000 + program, so 2050 is a batch of two draws with program 50: both
    // passes of set 21 share a key. The multiset leaves batch order out of the comparison.
    std::multiset<uint32_t> programs;
    for (const ModelDrawBatch& batch : first.m_Batches)
        programs.insert(uint32_t(batch.nEndDraw - batch.nFirstDraw) * 1000 + batch.nProgram);
    EXPECT_EQ(programs, (std::multiset<uint32_t>{1040, 2050, 1070})) << "each set its own program";
    std::multiset<size_t> constants;
    for (uint16_t set : first.m_DrawHandleSets)
        constants.insert(f.resources.handleSetConstants[set].size());
    EXPECT_EQ(constants, (std::multiset<size_t>{0, 1, 2, 2})) << "set 69 has no kinds, set 21 two";

    // Set 37 now claims one kind and is accepted; set 21 loses its kinds and moves to program 51.
    // An answer kept from the first compile would show as a skipped pass or as 2050 in place of
    // 2051.
    f.resources.shaderKinds[37] = {{1, 16}};
    f.resources.shaderKinds.erase(21);
    f.resources.programs[21] = 51;
    ModelDrawData second;
    const auto again = f.Compile(container, second);
    EXPECT_EQ(again.nSkippedPasses, 0u);
    ASSERT_EQ(second.m_DrawHandleSets.Size(), 5u);
    programs.clear();
    for (const ModelDrawBatch& batch : second.m_Batches)
        programs.insert(uint32_t(batch.nEndDraw - batch.nFirstDraw) * 1000 + batch.nProgram);
    EXPECT_EQ(programs, (std::multiset<uint32_t>{1040, 2051, 1060, 1070}));
    first.Release();
    second.Release();
    f.builder.ReleaseCaches(f.resources);
    EXPECT_TRUE(f.resources.Balanced());
}
} // namespace ModelDrawTests
