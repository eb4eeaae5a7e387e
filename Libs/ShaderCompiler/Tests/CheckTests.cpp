// The checks across the model: methods tied to pipelines by labels, state references with
// their depth and UAV rules, GL sampler annotations, method vertex formats and the sizes of
// the renderer's tables. Sources are extracted as a compile does; the checks then run on the
// model directly.
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace CheckTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

const char* const kStates = "alphastate AS_Write { blendenable = false; colorwrite = RGBA; }\n"
                            "alphastate AS_NoWrite { blendenable = false; colorwrite = ZHQ_COLOR_NONE; }\n"
                            "zstate ZS_Off { zenable = false; cullmode = CW; }\n"
                            "stencilopstate SOP_K { failop = ZHQ_STENCIL_KEEP; depthfailop = ZHQ_STENCIL_KEEP;"
                            " passop = ZHQ_STENCIL_REPLACE; func = ALWAYS; }\n"
                            "zstate ZS_Stencil { zenable = true; zwrite = true; comparefunc = LESS; cullmode = CW;"
                            " stencilenable = true; stencilcw = SOP_K; stencilccw = SOP_K; }\n"
                            "hlsl VS { }\nhlsl PS { }\n";

// Does the joining by label that extraction leaves undone. A test that needs methods and pipelines
// to know each other calls this before its checks.
void AssociateAll(VYK::DefinitionSet& model)
{
    for (VYK::ShaderPackage* package : model.shaderPackages)
        for (VYK::ShaderMethod* method : package->methods)
            VYK::AssociateMethodPipelines(*method, model.pipelines);
}

// Gives the number of errors, not a true-on-failure flag: three unresolved names in one pipeline
// give 3. Warnings are printed but not counted.
uint32_t StateErrors(VYK::DefinitionSet& model)
{
    return VYK::CheckStateReferences(model.pipelines, model.alphaStates, model.uavSets, model.zStates,
                                     model.stencilOpStates);
}

TEST(ModelChecks, MethodsJoinPipelinesSharingALabel)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run(
        {{"a.vyk", std::string(kStates) +
                       "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; labels = { a };"
                       " colorformats = { RGBA8 }; }\n"
                       "shaderpackage P {\n M1 : vertexshader = VS; pixelshader = PS; labels = { b, a };\n"
                       " M2 : vertexshader = VS; pixelshader = PS; labels = { a };\n"
                       " M3 : vertexshader = VS; labels = { c };\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    // Opened after extraction, so the comparison below sees only what the joining prints.
    OutputCapture capture;
    AssociateAll(model);
    // The label c belongs to no pipeline, which is worth a warning and no more. M1's label b
    // matches nothing either, but its label a does, so M1 stays silent.
    EXPECT_EQ(capture.Stderr(), "a.vyk(12): WARNING: Shader method: 'M3' has no associated pipelines.\n");
    const VYK::Pipeline& pipeline = *model.pipelines[0];
    // The methods join in source order. The link runs both ways: the pipeline lists M1 and M2, and
    // M1 lists the pipeline once.
    ASSERT_EQ(pipeline.methods.Count(), 2u);
    EXPECT_STREQ(pipeline.methods[0]->name, "M1");
    EXPECT_STREQ(pipeline.methods[1]->name, "M2");
    EXPECT_EQ(model.shaderPackages[0]->methods[0]->pipelines.Count(), 1u);
}

TEST(ModelChecks, StateReferencesDepthAndOutputs)
{
    // One pipeline source with the error count and the exact message text it must give.
    struct Row
    {
        const char* what;
        std::string pipelines;
        // Errors only: the first row prints a warning and still expects 0.
        uint32_t errors;
        std::string err;
        // Looks at the model after the check; null where the count and the messages say enough.
        std::function<void(VYK::DefinitionSet&)> check;
    } rows[] = {
        {"colour targets with a write mask of 0 warn",
         "pipeline PL_A { alphastate = AS_NoWrite; zstate = ZS_Off; colorformats = { RGBA8, R16F }; }\n", 0,
         "a.vyk(8): WARNING: pipeline: 'PL_A' does no color writes, but still binds color targets.\n", nullptr},
        {"no depth use turns every depth format into none",
         "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; colorformats = { RGBA8 };"
         " zformats = { D32, D24S8 }; }\n",
         0, "",
         [](VYK::DefinitionSet& model) {
             const VYK::Pipeline& pipeline = *model.pipelines[0];
             // The list keeps its two entries; only their values change, so an index into the
             // formats still means the same configuration.
             ASSERT_EQ(pipeline.depthFormats.Count(), 2u);
             EXPECT_EQ(pipeline.depthFormats[0], 1000u);
             EXPECT_EQ(pipeline.depthFormats[1], 1000u);
             EXPECT_EQ(pipeline.resolvedZState, model.zStates[0]);
             EXPECT_EQ(pipeline.resolvedAlphaState, model.alphaStates[0]);
             // No pipeline in this row uses ZS_Stencil, yet its stencil operation is resolved, so
             // z states don't depend on a pipeline to reach them.
             EXPECT_EQ(model.zStates[1]->stencilClockwise, model.stencilOpStates[0]);
         }},
        {"stencil with a depth format without stencil",
         "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Stencil;"
         " colorformats = { { RGBA8 }, { RGBA8 } }; zformats = { D24S8, D32_FLOAT }; }\n",
         1,
         "a.vyk(8): ERROR: pipeline: 'PL_A' uses stencil but config 1 Z format does not have stencil (config "
         "1).\n",
         nullptr},
        {"names that resolve to nothing",
         "pipeline PL_A { alphastate = AS_Gone; zstate = ZS_Gone; uavset = UV_Gone; colorformats = { RGBA8 "
         "}; }\n",
         3,
         "a.vyk(8): ERROR: pipeline: 'PL_A' references non-existant alpha state: 'AS_Gone'\n"
         "a.vyk(8): ERROR: pipeline: 'PL_A' references non-existant z state: 'ZS_Gone'\n"
         "a.vyk(8): ERROR: pipeline: 'PL_A' references non-existant uav set: 'UV_Gone'\n",
         nullptr},
        {"colour writes without a colour target", "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; }\n", 1,
         "a.vyk(8): ERROR: pipeline: 'PL_A' writes color but binds no render targets\n", nullptr},
        {"four colour targets and five UAVs",
         "uavset UV { ZhqBuffer<float4> a; ZhqBuffer<float4> b; ZhqBuffer<float4> c; ZhqBuffer<float4> d;"
         " ZhqBuffer<float4> e; };\n"
         "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; uavset = UV;"
         " colorformats = { RGBA8, RGBA8, RGBA8, RGBA8 }; }\n",
         1, "a.vyk(9): ERROR: pipeline: PL_A.  UAVs+RTs is 9, limit is 8\n", nullptr},
        {"the first UAV slot follows the colour targets",
         "uavset UV { ZhqBuffer<float4> a; };\n"
         "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; uavset = UV; colorformats = { RGBA8, RGBA8 "
         "}; }\n",
         0, "",
         [](VYK::DefinitionSet& model) {
             // Two colour targets take slots 0 and 1, so the first UAV gets slot 2.
             EXPECT_EQ(model.uavSets[0]->firstUavSlot, 2u);
             EXPECT_EQ(model.pipelines[0]->resolvedUavSet, model.uavSets[0]);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", kStates + row.pipelines}});
        ASSERT_FALSE(run.failed) << run.err;
        // Capturing starts after extraction, which has already printed its own warnings about the
        // missing labels.
        OutputCapture capture;
        EXPECT_EQ(StateErrors(run.Model()), row.errors);
        // The whole text is compared, so an extra message fails the row just as a missing one
        // does.
        EXPECT_EQ(capture.Stderr(), row.err); // the pipelines have no labels: extraction warned
        // A row's nullptr makes an empty function, and calling an empty std::function throws.
        if (row.check)
            row.check(run.Model());
    }
}

TEST(ModelChecks, AMethodWithoutPixelShaderOnAColourPipeline)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run(
        {{"a.vyk", std::string(kStates) + "pipeline PL_A { alphastate = AS_Write; zstate = ZS_Off; labels = { a };"
                                          " colorformats = { RGBA8 }; }\n"
                                          "shaderpackage P {\n M : vertexshader = VS; labels = { a };\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    // The shared label a must tie M to PL_A first; without that link there is no pair for the
    // state check to refuse.
    AssociateAll(run.Model());
    OutputCapture capture;
    EXPECT_EQ(StateErrors(run.Model()), 1u);
    EXPECT_EQ(capture.Stderr(), "a.vyk(10): ERROR: Shader method: 'M' which has no pixel shader, used with pipeline: "
                                "'PL_A' which has color outputs\n");
}

// Three packages: Two names two instanced sets, Mixed an instanced and a dynamic one, and One a
// single instanced set, which is the only legal use here.
TEST(ModelChecks, InstancedConstantSetsPerMethod)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run(
        {{"a.vyk", "instanced constantset CS_I1 { float4 a; };\ninstanced constantset CS_I2 { float4 b; };\n"
                   "dynamic constantset CS_D { float4 c; };\ntextureset TS { ZhqTexture t; };\nhlsl VS { }\n"
                   "shaderpackage Two { explicitref constantset = CS_I1, CS_I2; M2 : vertexshader = VS; }\n"
                   "shaderpackage Mixed { explicitref constantset = CS_I1, CS_D; MD : vertexshader = VS; }\n"
                   "serialized shaderpackage One { explicitref constantset = CS_I1;"
                   " explicitref textureset = TS; M1 : vertexshader = VS; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::ShaderFile& file = *run.Model().files[0];
    OutputCapture capture;
    // Linking comes before the instance check and must succeed. The capture is already open, so a
    // message from linking would upset the comparison below.
    ASSERT_FALSE(VYK::LinkShaderFile(file, VYK::TARGET_DX12));
    // True means failure. Both bad packages are reported in one call, so the first doesn't hide
    // the second.
    EXPECT_TRUE(VYK::CheckInstanceSets(file));
    EXPECT_EQ(capture.Stderr(),
              "Line 0: The same shader instance must set can be used for a shader method in shader set M2. CS_I1 "
              "collides with CS_I2\n"
              "Line 0: Shader Set MD uses dynamic constantsets and instanced constantsets, this is disallowed.\n");
    // The colliding method M2 is left unmarked, while MD is marked although it was refused: the
    // mark alone doesn't tell that a method passed.
    EXPECT_EQ(file.shaderPackages[0]->methods[0]->instanced, 0u);
    EXPECT_EQ(file.shaderPackages[1]->methods[0]->instanced, 1u);
    EXPECT_EQ(file.shaderPackages[2]->methods[0]->instanced, 1u);
    // One serialized user is enough: CS_I1 is also used by Two and Mixed, which are not
    // serialized. CS_D is used by Mixed alone and stays 0.
    EXPECT_EQ(run.Model().constantSets[0]->serialized, 1u); // used by the serialized package
    EXPECT_EQ(run.Model().constantSets[2]->serialized, 0u);
    EXPECT_EQ(run.Model().textureSets[0]->serialized, 1u);
}

// Textures a to e cover the cases in order: a sampler state, a sampler of a set, no annotation, an
// annotation of the wrong type, and an unknown name.
TEST(ModelChecks, GlSamplerAnnotationsBindStatesOrSetSamplers)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run(
        {{"a.vyk", "samplerstate SS_Lin { magfilter = ZHQT_LINEAR; minfilter = ZHQT_LINEAR; mipfilter = ZHQT_POINT;"
                   " addressu = ZHQT_WRAP; addressv = ZHQT_WRAP; addressw = ZHQT_CLAMP; maxanisotropy = 1;"
                   " maxLOD = 10.0; minLOD = 0; mipbias = 0; }\n"
                   "samplerset SMP { ZhqSampler shadow; };\n"
                   "textureset TS {\n ZhqTexture a < string sampler = \"SS_Lin\"; >;\n"
                   " ZhqTexture b < string sampler = \"shadow\"; >;\n ZhqTexture c;\n"
                   " ZhqTexture d < int sampler = 1; >;\n ZhqTexture e < string sampler = \"nothing\"; >;\n};\n"}},
        0, VYK::TARGET_OPENGL);
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    OutputCapture capture;
    EXPECT_TRUE(VYK::ResolveSamplerAnnotations(model.textureSets, model.samplerSets, model.samplerStates));
    EXPECT_EQ(capture.Stderr(),
              "Line 6: Missing required 'sampler' annotation for texture 'c' of set 'TS'\n"
              "Line 7: texture 'd' of set 'TS' has 'sampler' annotation that isn't a string\n"
              "Line 8: Sampler name: 'nothing' is not a predefined sampler and not used in any sampler set.\n");
    const VYK::TextureSet& textures = *model.textureSets[0];
    // There is one binding for each of the five textures, failed ones included, so a texture and
    // its binding share an index.
    ASSERT_EQ(textures.samplerBindings.Count(), 5u);
    // A null set means the texture is bound to a sampler state; the index then picks the state,
    // here SS_Lin at 0.
    EXPECT_EQ(textures.samplerBindings[0].set, nullptr);
    EXPECT_EQ(textures.samplerBindings[0].stateIndex, 0);
    EXPECT_EQ(textures.samplerBindings[1].set, model.samplerSets[0]);
    // The binding points at the sampler set's own variable, not at a copy, so it depends on that
    // variable staying where it is.
    EXPECT_EQ(textures.samplerBindings[1].sampler, &model.samplerSets[0]->variables[0]);
    VYK::resizable_array<VYK::SamplerSet*> packageSamplers;
    VYK::CollectPackageSamplerSets(model.textureSets, packageSamplers);
    ASSERT_EQ(packageSamplers.Count(), 1u); // the state binding adds no set
    EXPECT_EQ(packageSamplers[0], model.samplerSets[0]);
}

TEST(ModelChecks, MethodVertexFormats)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "vertexformat VF_B { float3 p : POSITION; half2 uv : TEXCOORD0; }\n"
                                 "vertexformat VF_P { float3 p : POSITION; }\n"
                                 "hlsl VS { }\nhlsl VS2 { }\nshaderpackage P {\n"
                                 " Named : vertexshader = VS; vertexformats = { VF_A, VF_B, VF_P };\n"
                                 " Any : vertexshader = VS2;\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    // Extraction doesn't reflect shaders, so the input masks are set by hand before formats are
    // matched against them.
    VYK::DefinitionSet& model = run.Model();
    // The inputs reflection would find: POSITION and TEXCOORD0.
    for (VYK::StageShader* shader : model.files[0]->stageShaders)
        shader->vertexInputMask = 0x5;
    OutputCapture capture;
    // True means failure. The bad names of one method are reported one by one, and its good name
    // is still kept.
    EXPECT_TRUE(VYK::ResolveMethodVertexFormats(model.shaderPackages, model.vertexFormats));
    EXPECT_EQ(capture.Stderr(), "a.vyk(6): ERROR: Shader method references unrecognized vertex format \"VF_A\".\n"
                                "a.vyk(6): ERROR: Shader method is incompatible with vertex format \"VF_P\".\n");
    const VYK::ShaderMethod& named = *model.shaderPackages[0]->methods[0];
    // Of the three listed formats VF_A doesn't exist and VF_P lacks TEXCOORD0, which leaves VF_B.
    ASSERT_EQ(named.vertexFormats.Count(), 1u);
    EXPECT_STREQ(named.vertexFormats[0]->name, "VF_B");
    const VYK::ShaderMethod& any = *model.shaderPackages[0]->methods[1];
    // A method that lists no formats gets those that hold its inputs. VF_P is passed over without
    // a message here, because nobody asked for it by name.
    ASSERT_EQ(any.vertexFormats.Count(), 2u); // the quad and VF_B hold both inputs
    EXPECT_STREQ(any.vertexFormats[0]->name, "PredefinedQuad");
}

TEST(ModelChecks, TablesPastTheRenderersLimitsFail)
{
    // The predefined quad takes one place of the 64, so 64 formats from source make 65, one too
    // many; 63 would still fit.
    std::string formats;
    for (int i = 0; i < 64; ++i)
        formats += "vertexformat VF_" + std::to_string(i) + " { float3 p : POSITION; }\n";
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", formats}});
        // The source is long, so only the first 300 characters of the errors go into a failure
        // report.
        ASSERT_FALSE(run.failed) << run.err.substr(0, 300);
        ASSERT_EQ(run.Model().vertexFormats.Count(), 65u); // with the quad
        OutputCapture capture;
        // This source has no shader packages, so the failure comes from the size of the format
        // table alone.
        EXPECT_TRUE(VYK::ResolveMethodVertexFormats(run.Model().shaderPackages, run.Model().vertexFormats));
        EXPECT_EQ(capture.Stderr(), "Line 0: Maximum number of vertexformats exceeded. Maximum is 64.\n");
    }
    std::string packages = "hlsl VS { }\n";
    // 513 packages share one vertex shader, so the package count is what goes past its limit, by
    // one.
    for (int i = 0; i < 513; ++i)
        packages += "shaderpackage P" + std::to_string(i) + " { A : vertexshader = VS; }\n";
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", packages}});
        ASSERT_FALSE(run.failed) << run.err.substr(0, 300);
        OutputCapture capture;
        EXPECT_TRUE(VYK::CheckRendererTableLimits(run.Model()));
        EXPECT_EQ(capture.Stderr(), "Line 0: Too many shader packages: 513, the limit is 512.\n");
    }
}

} // namespace CheckTests
