// Register and slot allocation: constant-buffer slots by usage kind among neighbours, the
// per-package slot check, the free-run search of every register space, and a fixed order.
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Registers/Registers.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace RegisterTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Linking and the neighbour lists, as the compile runs them before allocation.
void LinkAndBuildNeighbours(VYK::DefinitionSet& model)
{
    // Linking goes first because the loop below reads the linkedSets of the packages. The helper
    // returns void, as an ASSERT macro leaves the function it stands in with a plain return.
    for (VYK::ShaderFile* file : model.files)
        ASSERT_FALSE(VYK::LinkShaderFile(*file, VYK::TARGET_DX12));
    // Walks the packages from last to first. Counting i down to 1 and indexing with i - 1 keeps
    // the unsigned counter from wrapping, and an empty list runs no step.
    for (uint32_t i = model.shaderPackages.Count(); i > 0; --i)
    {
        const VYK::SetUsage& sets = model.shaderPackages[i - 1]->linkedSets;
        VYK::LinkPackageConstantSets(sets.constantSets);
        VYK::LinkPackageSets(sets.samplerSets);
        VYK::LinkPackageSets(sets.textureSets);
        VYK::LinkPackageUAVSets(sets.uavSets);
        // Instanced sets are made neighbours of texture sets here. They take no constant-buffer
        // slot, as the I0 check below shows.
        VYK::LinkInstancedSetsToTextureSets(sets.textureSets, sets.instancedConstantSets);
    }
}

// Writes count one-member sets, one to a line and numbered from 0: Sets("global", "G", 2) declares
// G0 and G1.
std::string Sets(const char* usage, const char* prefix, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(usage) + " constantset " + prefix + std::to_string(i) + " { float4 v; };\n";
    return text;
}

// Writes a package that refers to the given sets, so they become neighbours of one another once
// linked. Its method names the vertex block VS, which the source has to define.
std::string Package(const char* name, const std::vector<std::string>& sets)
{
    std::string names;
    for (const std::string& set : sets)
        names += (names.empty() ? "" : ", ") + set;
    return "shaderpackage " + std::string(name) + " { explicitref constantset = " + names +
           "; A : vertexshader = VS; }\n";
}

// Takes the first set of that name and gives null when there is none; the tests dereference the
// result at once, so they ask for names they declared.
VYK::ConstantSet* Named(VYK::DefinitionSet& model, const char* name)
{
    for (VYK::ConstantSet* set : model.constantSets)
        if (std::strcmp(set->name, name) == 0)
            return set;
    return nullptr;
}

// Globals have slots 1 to 6, one fewer than the seven sets that share this package.
TEST(ConstantBufferSlots, SevenGlobalsInOnePackageLeaveTheLastWithoutASlot)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", Sets("global", "G", 7) + "hlsl VS { }\n" +
                                     Package("P", {"G0", "G1", "G2", "G3", "G4", "G5", "G6"})}});
    ASSERT_FALSE(run.failed) << run.err;
    LinkAndBuildNeighbours(run.Model());
    OutputCapture capture;
    // True means that some set got no slot. The others still keep theirs, as the loop below reads
    // them.
    EXPECT_TRUE(VYK::AllocateConstantBufferSlots(run.Model().constantSets));
    EXPECT_EQ(capture.Stderr(), "Line 0: Unable to allocate cb slot for G6\n");
    // The seven sets have equally many neighbours, so they are placed in source order and set i
    // gets slot i + 1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Named(run.Model(), ("G" + std::to_string(i)).c_str())->slots.bufferSlot, uint64_t(i + 1));
}

TEST(ConstantBufferSlots, SetsThatNeverMeetShareASlotAndDynamicSetsCollideInAPackage)
{
    TemporaryWorkingFolder folder;
    // P mixes a global, a mutable and an instanced set, Q holds G1 apart from G0, and R puts both
    // dynamic sets together.
    ExtractionRun run({{"a.vyk", Sets("global", "G", 2) + Sets("dynamic", "D", 2) + Sets("mutable", "M", 1) +
                                     Sets("instanced", "I", 1) + "hlsl VS { }\n" + Package("P", {"G0", "M0", "I0"}) +
                                     Package("Q", {"G1"}) + Package("R", {"D0", "D1"})}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    LinkAndBuildNeighbours(model);
    OutputCapture capture;
    // Allocation succeeds although D0 and D1 both end up in slot 0. Their clash is left to
    // CheckShaderPackageSlots, which has to run after the slots are set.
    EXPECT_FALSE(VYK::AllocateConstantBufferSlots(model.constantSets));
    EXPECT_EQ(Named(model, "G0")->slots.bufferSlot, 1u);
    EXPECT_EQ(Named(model, "G1")->slots.bufferSlot, 1u);
    // The first mutable slot, directly after the global slots 1 to 6.
    EXPECT_EQ(Named(model, "M0")->slots.bufferSlot, 7u);
    EXPECT_EQ(Named(model, "D0")->slots.bufferSlot, 0u);
    EXPECT_EQ(Named(model, "D1")->slots.bufferSlot, 0u);
    EXPECT_EQ(Named(model, "I0")->slots.placed, 0u);
    // True means a collision was found. It is the sole source of the stderr text compared below,
    // since allocation succeeded.
    EXPECT_TRUE(VYK::CheckShaderPackageSlots(model.shaderPackages));
    EXPECT_EQ(capture.Stderr(), "Line 0: ShaderPackage constant set collision (D0 and D1)! Each shader package only "
                                "supports 1 dynamic set, 6 globals, and 4 mutables\n");
}

TEST(ConstantBufferSlots, TheOrderIsMostNeighboursFirstAndTheSameEveryRun)
{
    // P joins G2 with G3 and Q joins G3 with G1, while R holds G0 alone.
    const std::string source = Sets("global", "G", 4) + "hlsl VS { }\n" + Package("P", {"G2", "G3"}) +
                               Package("Q", {"G3", "G1"}) + Package("R", {"G0"});
    std::vector<std::string> orders;
    std::vector<std::vector<uint64_t>> slots;
    // Each pass builds a fresh model in a fresh folder, so an order that hung on memory addresses
    // could show up as a difference between the two.
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", source}});
        ASSERT_FALSE(run.failed) << run.err;
        LinkAndBuildNeighbours(run.Model());
        ASSERT_FALSE(VYK::AllocateConstantBufferSlots(run.Model().constantSets));
        std::string order;
        std::vector<uint64_t> placed;
        // Read after allocation, to show that placing by neighbour count leaves the list itself
        // unsorted.
        for (const VYK::ConstantSet* set : run.Model().constantSets)
        {
            order += set->name + std::string(" ");
            placed.push_back(set->slots.bufferSlot);
        }
        orders.push_back(order);
        slots.push_back(placed);
    }
    // G3 meets two sets, so it is placed first and takes slot 1; G1 and G2 one each, in source
    // order; G0 none. The list keeps its source order, which numbers the sets.
    EXPECT_EQ(orders[0], "G0 G1 G2 G3 ");
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(slots[1], slots[0]);
    // Listed in source order G0 to G3. G1 and G2 both avoid G3 in slot 1 and may share slot 2, as
    // no package holds the two together.
    EXPECT_EQ(slots[0], (std::vector<uint64_t>{1, 2, 2, 1}));
}

TEST(RegisterRanges, TheSmallestRunThatFitsEarliestFirst)
{
    struct Row
    {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> taken; // inclusive ranges
        uint32_t first;
        // Inclusive in spite of its name: two samplers fit between first 12 and end 13.
        uint32_t end;
        uint64_t size;
        bool fails;
        uint64_t start;
    } rows[] = {
        {"size 2 beside a neighbour on 2-5 takes the short run", {{2, 5}}, 0, 30, 2, false, 0},
        {"size 4 beside a neighbour on 2-5 takes the long run", {{2, 5}}, 0, 30, 4, false, 6},
        {"a DX9 class of 20 with register 10 taken", {{10, 10}}, 0, 255, 20, false, 11},
        {"three samplers in registers 12 and 13", {}, 12, 13, 3, true, 0},
        {"two samplers", {}, 12, 13, 2, false, 12},
        {"nothing free", {{0, 5}}, 0, 5, 1, true, 0},
        {"equal runs: the earliest", {{3, 3}, {7, 9}}, 0, 12, 3, false, 0},
    };
    // With 2 to 5 taken from 0 to 30 the free runs are 0-1 and 6-30. Size 2 fits the shorter and
    // starts at 0, size 4 needs the longer and starts at 6. In the last row the runs 0-2, 4-6 and
    // 10-12 are equally long, and the earliest wins.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        VYK::RegisterMap taken;
        for (const auto& [from, to] : row.taken)
            for (uint32_t r = from; r <= to; ++r)
                taken.set(r);
        VYK::RegisterRange range;
        range.size = row.size;
        // The function returns true on failure, which is why the result is compared with fails
        // directly.
        EXPECT_EQ(VYK::FindFreeRegisterRange(range, taken, row.first, row.end), row.fails);
        EXPECT_EQ(range.placed, row.fails ? 0u : 1u);
        if (!row.fails)
        {
            EXPECT_EQ(range.start, row.start);
        }
    }
    // A range left at its defaults succeeds without being placed, so placed being 0 is not by
    // itself a sign of failure.
    VYK::RegisterRange empty;
    EXPECT_FALSE(VYK::FindFreeRegisterRange(empty, VYK::RegisterMap(), 0, 30));
    EXPECT_EQ(empty.placed, 0u);
}

TEST(RegisterRanges, SetsOfAPackageGetDisjointRangesAndSamplersOnlyTwelveAndThirteen)
{
    TemporaryWorkingFolder folder;
    // TS_A needs 1 + 1 + 4 = 6 registers and takes 0 to 5, so its package neighbour TS_B begins at
    // 6. SM_A asks for three samplers where two registers exist.
    ExtractionRun run({{"a.vyk", "textureset TS_A { ZhqTexture a; ZhqTexture b; ZhqTexture c[4]; };\n"
                                 "textureset TS_B { ZhqTexture d; };\n"
                                 "samplerset SM_A { ZhqSampler s; ZhqSampler t; ZhqSampler u; };\nhlsl VS { }\n"
                                 "shaderpackage P { explicitref textureset = TS_A, TS_B; explicitref samplerset = SM_A;"
                                 " A : vertexshader = VS; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    LinkAndBuildNeighbours(model);
    ASSERT_FALSE(VYK::AllocateTextureSetRegisters(model.textureSets));
    const VYK::TextureSet& a = *model.textureSets[0];
    const VYK::TextureSet& b = *model.textureSets[1];
    EXPECT_EQ(a.registers.size, 6u); // the array takes four
    EXPECT_EQ(a.registers.start, 0u);
    EXPECT_EQ(b.registers.start, 6u);
    // Starts after the texture step, so the text compared below comes from the sampler step.
    OutputCapture capture;
    EXPECT_TRUE(VYK::AllocateSamplerSetRegisters(model.samplerSets));
    EXPECT_EQ(capture.Stderr(), "Line 0: Unable to allocate registers for SM_A\n");
}

TEST(RegisterRanges, Dx9ClassesFollowTheLayoutAndAvoidNeighbours)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "global constantset CS_A { float4 a; float b; };\n"
                                 "global constantset CS_B { float4x4 m; };\nhlsl VS { }\n" +
                                     Package("P", {"CS_A", "CS_B"})}},
                      0, VYK::TARGET_DX9);
    ASSERT_FALSE(run.failed) << run.err;
    LinkAndBuildNeighbours(run.Model());
    ASSERT_FALSE(VYK::AllocateDx9Registers(run.Model().constantSets));
    const VYK::RegisterRange& a = Named(run.Model(), "CS_A")->slots.dx9Classes[0];
    const VYK::RegisterRange& b = Named(run.Model(), "CS_B")->slots.dx9Classes[0];
    // The float4 fills one register and the single float needs a second, so the neighbour with its
    // four matrix rows starts at 2.
    EXPECT_EQ(a.size, 2u);
    EXPECT_EQ(b.size, 4u);
    EXPECT_EQ(a.start, 0u);
    EXPECT_EQ(b.start, 2u);
}

// Breaks two limits by one at once: 32 of the 33 textures are sRGB against a limit of 31, and 33
// samplers exceed the limit of 32.
TEST(RegisterRanges, PackagesPastTheGeneratedTablesFail)
{
    std::string textures;
    // Textures t0 to t31 carry the srgb annotation and t32 is plain, giving the two counts
    // different values.
    for (int i = 0; i < 33; ++i)
        textures += " ZhqTexture t" + std::to_string(i) + (i < 32 ? " < bool srgb = 1; >;" : ";");
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "textureset TS {" + textures +
                                     " };\nglsl VS { }\n"
                                     "shaderpackage P { explicitref textureset = TS; A : vertexshader = VS; }\n"}},
                      0, VYK::TARGET_OPENGL);
    ASSERT_FALSE(run.failed) << run.err;
    // Links directly instead of through LinkAndBuildNeighbours, which links for DX12. The limit
    // check takes the packages and needs no neighbour lists here.
    for (VYK::ShaderFile* file : run.Model().files)
        ASSERT_FALSE(VYK::LinkShaderFile(*file, VYK::TARGET_OPENGL));
    OutputCapture capture;
    EXPECT_TRUE(VYK::CheckPackageTextureLimits(run.Model().shaderPackages, VYK::TARGET_OPENGL));
    EXPECT_EQ(capture.Stderr(), "a.vyk(3): ERROR: Shader package 'P' has more than 31 sRGB textures.\n"
                                "a.vyk(3): ERROR: Shader package 'P' has more than 32 GL samplers.\n");
}

} // namespace RegisterTests
