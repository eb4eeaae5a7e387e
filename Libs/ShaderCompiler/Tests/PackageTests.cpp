// Shader and compute packages: minimum targets and levels, stage shaders shared between
// methods and bound to the block of the target's language, labels, topologies, vertex-format
// names, package-wide entries, explicit references and package names across files.
#include "ShaderCompiler/Extract/Packages.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PackageTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

const char* const kBlocks = "hlsl VS { }\nhlsl PS { }\nhlsl CS { }\nglsl GlOnly { }\n";

// One source text with its expected outcome. The target comes last with a default, so a row for
// DX12 can leave it out; a row for another target has to fill in check first, with nullptr if
// there is nothing to look at.
struct Row
{
    const char* what;
    std::string packages; // follows kBlocks, from line 5
    // Separate from err, because an error can be reported without failing the run: the SM4A row
    // expects two error lines and failed = false.
    bool failed;
    std::string err;
    std::function<void(VYK::DefinitionSet&)> check;
    VYK::Target target = VYK::TARGET_DX12;
};

void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        // Adds the row's title to each failure below, including those raised inside its check.
        SCOPED_TRACE(row.what);
        // A new folder and run for each row, so no definitions carry over. The folder is declared
        // first and therefore outlives the run.
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", kBlocks + row.packages}}, 0, row.target);
        EXPECT_EQ(run.failed, row.failed);
        EXPECT_EQ(run.err, row.err);
        // The checks index into the model without testing for a file, so they are skipped when
        // extraction left none. A failed run can still have a check, as the row without a vertex
        // shader does.
        if (row.check && !run.Model().files.Empty())
            row.check(run.Model());
    }
}

// Does no range check, so use it only in rows whose package is expected to reach the set. The
// reference lasts as long as the model of the run.
const VYK::ShaderMethod& Method(VYK::DefinitionSet& set, uint32_t package, uint32_t method)
{
    return *set.shaderPackages[package]->methods[method];
}

// The levels asserted in these rows are 6 for SM30, 7 for SM40, 9 for SM41, 10 for SM50 and 0 for
// GLES.
TEST(ShaderPackages, MinimumTargetsAndSharedStageShaders)
{
    RunRows({
        {"no minimum target is SM30, SM41 is 9",
         "shaderpackage P {\n A : vertexshader = VS;\n B (SM41) : vertexshader = PS;\n}\n", false, "",
         [](VYK::DefinitionSet& set) {
             EXPECT_EQ(Method(set, 0, 0).level, 6);
             EXPECT_EQ(Method(set, 0, 1).level, 9);
             EXPECT_EQ(Method(set, 0, 1).glesFlag, 0);
         }},
        {"SM4A cannot be named: reported, SM30 taken, nothing fails",
         "shaderpackage P {\n A (SM4A) : vertexshader = VS;\n}\n", false,
         "a.vyk(6): ERROR: Minimum target not recognized\n"
         "a.vyk(6): ERROR: Minimum target must be one of: 'SM30', 'SM40', 'SM41', 'SM50'\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(Method(set, 0, 0).level, 6); }},
        {"GLES sets the flag and level 0", "shaderpackage P {\n A (GLES) : vertexshader = GlOnly;\n}\n", false, "",
         [](VYK::DefinitionSet& set) {
             EXPECT_EQ(Method(set, 0, 0).level, 0);
             EXPECT_EQ(Method(set, 0, 0).glesFlag, 1);
         },
         VYK::TARGET_GLES2},
        {"two methods naming one block share its stage shader at the lower level",
         "shaderpackage P {\n A (SM50) : vertexshader = VS;\n B (SM40) : vertexshader = VS; pixelshader = "
         "PS;\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             const VYK::ShaderFile& file = *set.files[0];
             // Three references, VS twice and PS once, give two stage shaders. An ASSERT in a
             // check leaves only that lambda, so the remaining rows still run.
             ASSERT_EQ(file.stageShaders.Count(), 2u);
             EXPECT_EQ(Method(set, 0, 0).stages[0], Method(set, 0, 1).stages[0]);
             const VYK::StageShader& vertex = *file.stageShaders[0];
             // Method A creates the stage shader at SM50, level 10, and B then asks for SM40,
             // level 7. The shared record has to come down to 7 after it was made, so the first
             // method's level must not be final.
             EXPECT_EQ(vertex.level, 7);
             EXPECT_EQ(vertex.stage, 0);
             EXPECT_STREQ(vertex.codeBlockName, "VS");
             EXPECT_EQ(vertex.codeBlock, file.codeBlocks[0]);
             EXPECT_EQ(vertex.line, 1u); // the block's location
             EXPECT_EQ(file.stageShaders[1]->stage, 1);
         }},
        {"a compute method below SM50 is raised to it", "computepackage C {\n K (SM30) : computeshader = CS;\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             ASSERT_EQ(set.computePackages.Count(), 1u);
             const VYK::ShaderMethod& kernel = *set.computePackages[0]->methods[0];
             EXPECT_EQ(kernel.level, 10);
             // Place 5 holds the compute shader. Asserted rather than expected, because the next
             // line follows the pointer.
             ASSERT_NE(kernel.stages[5], nullptr);
             EXPECT_EQ(kernel.stages[5]->stage, 5);
             // The set and the file hold the same record, and the package points back at the file
             // it came from.
             EXPECT_EQ(set.files[0]->computePackages[0], set.computePackages[0]);
             EXPECT_EQ(set.computePackages[0]->file, set.files[0]);
         }},
    });
}

TEST(ShaderPackages, BlocksBindInTheTargetsLanguage)
{
    const std::string missing = "a.vyk(5): ERROR: Code block named: 'Nowhere' referenced in method: 'A' of package: "
                                "'P' does not exist!\n";
    RunRows({
        {"a glsl-only block on DX12", "shaderpackage P {\n A : vertexshader = GlOnly;\n}\n", true,
         "a.vyk(5): ERROR: Must use HLSL code blocks in HLSL compilation targets.  Block: 'GlOnly'  Method: "
         "'A' "
         "Package: 'P'\n",
         nullptr},
        {"a block of no language on DX12", "shaderpackage P {\n A : vertexshader = Nowhere;\n}\n", true,
         missing + "  If you are still using the old syntax of referring to shaders by HLSL function names, "
                   "then your "
                   "free lunch is now over!\n"
                   "  You have been ignoring the deprecation warnings for a very long time, and we're not "
                   "going to coddle "
                   "you anymore!\n",
         nullptr},
        {"a block of no language on OpenGL", "shaderpackage P {\n A : vertexshader = Nowhere;\n}\n", true, missing,
         nullptr, VYK::TARGET_OPENGL},
        {"an hlsl block on OpenGL", "shaderpackage P {\n A : vertexshader = VS;\n}\n", true,
         "a.vyk(5): ERROR: Must use GLSL code blocks in GLSL compilation targets.  Block: 'VS'  Method: 'A' "
         "Package: 'P'\n",
         nullptr, VYK::TARGET_OPENGL},
        {"an hlsl block on Metal", "shaderpackage P {\n A : vertexshader = VS;\n}\n", false, "",
         [](VYK::DefinitionSet& set) { EXPECT_NE(Method(set, 0, 0).stages[0]->codeBlock, nullptr); },
         VYK::TARGET_METAL},
        {"a hull shader on Metal", "shaderpackage P {\n A : vertexshader = VS; hullshader = PS;\n}\n", true,
         "a.vyk(6): ERROR: HS,GS,DS not supported in metal\n", nullptr, VYK::TARGET_METAL},
    });
}

// Names are compared without regard to case, and a repeat is quoted in its later spelling: after A
// and B, the label a is reported as "a". The vertex formats named here are defined nowhere in the
// source, yet the first row passes, so extraction keeps them as names without looking them up.
TEST(ShaderPackages, MethodEntries)
{
    RunRows({
        {"labels, topologies and vertex formats in source order, package entries last",
         "shaderpackage P {\n labels = { Shared };\n A : vertexshader = VS; labels = { Main, Extra };\n"
         " topologies = { TRI_LIST, point_list }; vertexformats = { VF_Mesh, VF_Quad };\n"
         " B : vertexshader = VS;\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             const VYK::ShaderMethod& a = Method(set, 0, 0);
             // Two labels of the method's own and one from the package. The package's line comes
             // first in the source, yet its label lands at index 2, behind Main and Extra.
             ASSERT_EQ(a.labels.Count(), 3u);
             EXPECT_STREQ(a.labels[0], "Main");
             EXPECT_STREQ(a.labels[2], "Shared");
             ASSERT_EQ(a.topologies.Count(), 2u);
             // TRI_LIST and point_list are stored as 4 and 2, in the order written and whatever
             // their case.
             EXPECT_EQ(a.topologies[0], 4u);
             EXPECT_EQ(a.topologies[1], 2u);
             ASSERT_EQ(a.vertexFormatNames.Count(), 2u);
             EXPECT_STREQ(a.vertexFormatNames[1], "VF_Quad");
             const VYK::ShaderMethod& b = Method(set, 0, 1);
             // B declares no labels and still gets the package's one, so package entries reach
             // each method and not only those with a list of their own.
             ASSERT_EQ(b.labels.Count(), 1u);
             EXPECT_STREQ(b.labels[0], "Shared");
         }},
        {"labels A, B, A", "shaderpackage P {\n A : vertexshader = VS; labels = { A, B, a };\n}\n", true,
         "a.vyk(6): ERROR: Repeat entry \"a\" in label variable definition.\n", nullptr},
        {"tri_list twice", "shaderpackage P {\n A : vertexshader = VS; topologies = { TRI_LIST, tri_list };\n}\n", true,
         "a.vyk(6): ERROR: Repeat entry \"tri_list\" in topology variable definition.\n", nullptr},
        {"an unknown topology", "shaderpackage P {\n A : vertexshader = VS; topologies = { strips };\n}\n", true,
         "a.vyk(6): ERROR: Unrecognized primitive type \"strips\".\n", nullptr},
        {"a vertex format twice", "shaderpackage P {\n A : vertexshader = VS; vertexformats = { VF_A, vf_a };\n}\n",
         true, "a.vyk(6): ERROR: Repeat entry \"vf_a\" in vertexformat variable definition.\n", nullptr},
        {"two vertex shaders", "shaderpackage P {\n A : vertexshader = VS; vertexshader = PS;\n}\n", true,
         "a.vyk(6): ERROR: Multiple shaders of same type declared\n", nullptr},
        {"no vertex shader, reported with the other methods' problems",
         "shaderpackage P {\n A : pixelshader = PS;\n B : vertexshader = VS; labels = { X, X };\n}\n", true,
         "a.vyk(6): ERROR: Shader method must have a vertex shader\n"
         "a.vyk(7): ERROR: Repeat entry \"X\" in label variable definition.\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.shaderPackages.Count(), 0u); }},
        {"explicit references in source order",
         "shaderpackage P {\n explicitref constantset = CS_A, CS_B;\n explicitref textureset = TS_A;\n"
         " explicitref samplerset = SM_A;\n A : vertexshader = VS;\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             // None of the named sets exists in this source and the run still succeeds, so a
             // reference is kept as a plain name at this stage. One statement may list several
             // names, and each kind of set has its own list.
             const VYK::ShaderPackage& package = *set.shaderPackages[0];
             ASSERT_EQ(package.explicitConstantSets.Count(), 2u);
             EXPECT_STREQ(package.explicitConstantSets[1], "CS_B");
             ASSERT_EQ(package.explicitTextureSets.Count(), 1u);
             ASSERT_EQ(package.explicitSamplerSets.Count(), 1u);
             EXPECT_STREQ(package.explicitSamplerSets[0], "SM_A");
         }},
    });
}

// Both files define a block called VS, and the only error is about P: block names may repeat from
// file to file, package names may not.
TEST(ShaderPackages, PackageNamesAreUniqueAcrossFiles)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "hlsl VS { }\nshaderpackage P { A : vertexshader = VS; }\n"},
                       {"b.vyk", "hlsl VS { }\nshaderpackage P { A : vertexshader = VS; }\n"}});
    EXPECT_TRUE(run.failed);
    // The error falls on the second definition, in b.vyk, so it depends on the order in which the
    // files are given to the run.
    EXPECT_EQ(run.err, "b.vyk(2): ERROR: Shader package: P redefinition\n");
    EXPECT_EQ(run.out, "b.vyk: extraction compile error\n");
    // The first definition stays in the model and the repeated one is not added, so the set and
    // a.vyk still hold one package each after the failure.
    ASSERT_EQ(run.Model().shaderPackages.Count(), 1u);
    EXPECT_EQ(run.Model().files[0]->shaderPackages.Count(), 1u);
}

} // namespace PackageTests
