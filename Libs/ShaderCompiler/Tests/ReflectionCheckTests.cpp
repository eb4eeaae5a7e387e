// The reflection checks of linking: bindings against the file's sets, vertex inputs, the
// instanced-set rule, render targets, the sets a method uses and the instance elements.
#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Hlsl/HlslPasses.h"
#include "ShaderCompiler/Hlsl/ReflectionChecks.h"
#include "ShaderCompiler/Hlsl/ShaderCache.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ReflectionCheckTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::FindByName;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Extraction, the reflection pass and linking of one file.
class ReflectedFile
{
public:
    // Takes one source through three stages and keeps the outcome of each for the test to assert
    // on. The source is named r.vyk because the expected messages quote that name. The tests
    // declare a TemporaryWorkingFolder before this object, so the folder outlives it.
    explicit ReflectedFile(const std::string& source)
    {
        // This Init pairs with the Shutdown in the destructor, and both act on the cache that
        // GetShaderCache returns, so the lives of two of these objects must not overlap.
        VYK::GetShaderCache().Init();
        run = std::make_unique<ExtractionRun>(
            std::initializer_list<std::pair<const char*, std::string>>{{"r.vyk", source}}, 0, VYK::TARGET_DX11);
        if (run->failed)
        {
            // After a failed extraction file stays null and both failure flags stay false. A test
            // therefore has to check file before it reads a flag or calls Shader or Set.
            err = run->err;
            return;
        }
        // There is one source, so its file is at index 0. The pointer is borrowed from the model
        // inside run and must not be used once run is reset.
        file = run->Model().files[0];
        // The level is set by hand after extraction and before the HLSL compile is handed the
        // file.
        for (VYK::StageShader* shader : file->stageShaders)
            shader->level = 10;
        // Capturing starts here, so out and err hold the text of the compile and the link.
        // Messages of a failed extraction come from run->err instead.
        OutputCapture capture;
        precompileFailed = VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), false, VYK::TARGET_DX11, nullptr) != 0;
        // The && skips linking when the compile failed, and linkFailed is then false as well. A
        // false linkFailed means a successful link only when precompileFailed is false too.
        linkFailed = !precompileFailed && VYK::LinkShaderFile(*file, VYK::TARGET_DX11);
        out = capture.Stdout();
        err = capture.Stderr();
    }
    ~ReflectedFile()
    {
        // The run and its model go before the cache is shut down. Left to the member destructors,
        // run would be destroyed after this body, when the cache is already gone.
        run.reset();
        VYK::GetShaderCache().Shutdown(nullptr);
    }

    // Finds a stage shader by the name of its code block, taking the first match and giving null
    // for an unknown name. It reads file, so extraction must have succeeded.
    VYK::StageShader* Shader(const char* block)
    {
        for (VYK::StageShader* shader : file->stageShaders)
            if (std::strcmp(shader->codeBlockName, block) == 0)
                return shader;
        return nullptr;
    }
    VYK::ConstantSet* Set(const char* name) { return FindByName(file->constantSets, name); }

    // Owns the model that file, and the pointers Shader and Set return, point into.
    std::unique_ptr<ExtractionRun> run;
    VYK::ShaderFile* file = nullptr;
    bool precompileFailed = false;
    bool linkFailed = false;
    std::string out, err;
};

// Smallest pixel shader that completes a package. It is appended after the vertex block, so it
// does not shift the line numbers quoted for that block, and its final newline lets the next
// definition start on its own line.
constexpr const char* kPixel = "hlsl PS { float4 main(float4 p : SV_Position) : SV_Target { return p; } }\n";

struct CheckCase
{
    const char* label;
    std::string source;
    // Speaks of linking alone; extraction and the HLSL compile must succeed for rows of both
    // kinds.
    bool fails;
    const char* message; // part of stderr; null for none
};

// Several rows pair a broken rule with a close case that passes. TEXCOORD4 fails alone but passes
// when a streaming set named TEXCOORD has five rows, which supply indices 0 to 4. The last two
// rows separate the streaming limits: 33 float4 elements of 16 bytes put the last at 32 * 16 =
// 512, breaking both limits, while 17 elements stay under 32 but put the last at 16 * 16 = 256,
// one past 255.
const CheckCase kCheckCases[] = {
    {"structured buffer in no set",
     std::string(
         "hlsl VS { StructuredBuffer<float4> Orphan;\n float4 main(uint i : SV_VertexID) : SV_Position { return Orphan[i]; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "r.vyk(1): ERROR: HLSL object named: 'Orphan' not accounted for in any VYK object set.\n"},
    {"structured buffer of a texture set",
     std::string("textureset TS { ZhqStructuredBuffer<float4> Known; };\n"
                 "hlsl VS { float4 main(uint i : SV_VertexID) : SV_Position { return Known[i]; } }\n") +
         kPixel + "shaderpackage P { explicitref textureset = TS; M : vertexshader = VS; pixelshader = PS; }\n",
     false, nullptr},
    {"two instanced sets in one shader",
     std::string("instanced constantset CS_A { float4 a; };\ninstanced constantset CS_B { float4 b; };\n"
                 "hlsl VS { float4 main(uint i : SV_InstanceID) : SV_Position { return CS_A[i].a + CS_B[i].b; } }\n") +
         kPixel +
         "shaderpackage P { explicitref constantset = CS_A, CS_B; M : vertexshader = VS; pixelshader = PS; }\n",
     true, "uses more than one instanced constant set.  This is not permitted."},
    {"TEXCOORD4 without a streaming set",
     std::string(
         "hlsl VS { float4 main(float4 p : POSITION, float4 t : TEXCOORD4) : SV_Position { return p + t; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "Vertex input register with semantic TEXCOORD4 does not match known Vextral input types"},
    {"TEXCOORD4 of a streaming set named TEXCOORD",
     std::string(
         "streaming constantset TEXCOORD { float4 t0; float4 t1; float4 t2; float4 t3; float4 t4; };\n"
         "hlsl VS { float4 main(float4 t : TEXCOORD0, float4 u : TEXCOORD4) : SV_Position { return t + u; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     false, nullptr},
    {"BLENDINDICES0 as float",
     std::string(
         "hlsl VS { float4 main(float4 p : POSITION, float4 b : BLENDINDICES0) : SV_Position { return p * b.x; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "Vertex input register with semantic BLENDINDICES0 has incorrect type."},
    {"COLOR1 as uint",
     std::string("hlsl VS { float4 main(float4 p : POSITION, uint4 c : COLOR1) : SV_Position { return p * c.x; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     false, nullptr},
    {"OMB_INSTANCEID without an instanced set",
     std::string(
         "hlsl VS { float4 main(float4 p : POSITION, uint i : OMB_INSTANCEID) : SV_Position { return p * i; } }\n") +
         kPixel + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "OMB_INSTANCEID can only be used with an instanced constant set."},
    {"streaming set past 32 elements",
     std::string("streaming constantset S { float4 many[33]; };\n") +
         "hlsl VS { float4 main(float4 p : POSITION) : SV_Position { return p; } }\n" + kPixel +
         "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "Streaming set 'S' needs 33 elements at offset 512; the limits are 32 and 255."},
    {"streaming element at offset 256",
     std::string("streaming constantset S { float4 many[16]; float4 last; };\n") +
         "hlsl VS { float4 main(float4 p : POSITION) : SV_Position { return p; } }\n" + kPixel +
         "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n",
     true, "Streaming set 'S' needs 17 elements at offset 256; the limits are 32 and 255."},
};

TEST(ReflectionChecks, FilesPassOrFailWithTheirMessage)
{
    for (const CheckCase& c : kCheckCases)
    {
        SCOPED_TRACE(c.label);
        TemporaryWorkingFolder folder;
        ReflectedFile reflected(c.source);
        // The ASSERT checks end the whole test at the first row that cannot reach linking, while
        // the EXPECT checks below let the remaining rows run.
        ASSERT_NE(reflected.file, nullptr) << reflected.err;
        // Needed before linkFailed is compared: a source that does not compile also leaves
        // linkFailed false and would pass as a row that links.
        ASSERT_FALSE(reflected.precompileFailed) << reflected.out;
        EXPECT_EQ(reflected.linkFailed, c.fails) << reflected.err;
        // The message is searched for as a part of stderr, so other text around it does not
        // matter. A row without a message is judged by its link result alone.
        if (c.message)
        {
            EXPECT_NE(reflected.err.find(c.message), std::string::npos) << reflected.err;
        }
    }
}

// Declares sets that are read beside sets that are not, so the usage lists have something to leave
// out. CS_Frame counts as used although one of its two members is not read.
TEST(ReflectionChecks, UsageTargetsAndInputsAreRecorded)
{
    TemporaryWorkingFolder folder;
    ReflectedFile reflected(
        "global constantset CS_Frame { float4 used; float4 unused; };\n"
        "global constantset CS_Other { float4 never; };\n"
        "instanced constantset CS_Object { float4 tint; };\n"
        "textureset TS { ZhqTexture A; };\ntextureset TS_Unused { ZhqTexture Z; };\n"
        "samplerset SMP { ZhqSampler s; };\n"
        "hlsl VS { float4 main(float4 p : POSITION, float2 uv : TEXCOORD0, uint i : SV_InstanceID) : SV_Position"
        " { return p * used + CS_Object[i].tint + uv.x; } }\n"
        "hlsl PS { void main(float4 p : SV_Position, out float4 a : SV_Target0, out float4 b : SV_Target1,"
        " out float4 c : SV_Target2, out float d : SV_Depth) { a = b = c = A.Sample(s, p.xy); d = 0; } }\n"
        "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n");
    ASSERT_NE(reflected.file, nullptr) << reflected.err;
    ASSERT_FALSE(reflected.precompileFailed) << reflected.out;
    ASSERT_FALSE(reflected.linkFailed) << reflected.err;
    VYK::StageShader* vs = reflected.Shader("VS");
    VYK::StageShader* ps = reflected.Shader("PS");
    ASSERT_TRUE(vs && ps);
    // Three SV_Target outputs are counted; the SV_Depth output beside them does not make it four.
    EXPECT_EQ(ps->renderTargetCount, 3u);
    // Bit n stands for vertex element n, so elements 0 and 2 give 1 + 4 = 5. SV_InstanceID sets no
    // bit.
    EXPECT_EQ(vs->vertexInputMask, 1u << 0 | 1u << 2); // POSITION, TEXCOORD0
    ASSERT_EQ(vs->instancedSets.Count(), 1u);
    EXPECT_STREQ(vs->instancedSets[0]->name, "CS_Object");
    // Without explicit references the method's sets are what its shaders read.
    const VYK::SetUsage& used = reflected.file->shaderPackages[0]->methods[0]->usedSets;
    // CS_Other is declared but not read, so it is missing here. CS_Object is read but is listed
    // under instancedConstantSets, not among the plain constant sets.
    ASSERT_EQ(used.constantSets.Count(), 1u);
    EXPECT_STREQ(used.constantSets[0]->name, "CS_Frame");
    ASSERT_EQ(used.textureSets.Count(), 1u);
    EXPECT_STREQ(used.textureSets[0]->name, "TS");
    ASSERT_EQ(used.samplerSets.Count(), 1u);
    ASSERT_EQ(used.instancedConstantSets.Count(), 1u);
    // The block's vertex inputs with the components each reads.
    const auto& block = *static_cast<const VYK::HlslCodeBlock*>(vs->codeBlock);
    // SV_InstanceID is a parameter of the shader too, yet it is not counted, which leaves two
    // inputs in the order of their element numbers.
    ASSERT_EQ(block.vertexInputCount, 2u);
    EXPECT_EQ(block.vertexInputs[0].element, 0u);
    EXPECT_EQ(block.vertexInputs[0].components, 4u);
    EXPECT_EQ(block.vertexInputs[1].element, 2u);
    EXPECT_EQ(block.vertexInputs[1].components, 2u);
    // The instanced set's one element.
    const VYK::ConstantSet* object = reflected.Set("CS_Object");
    // The element carries the semantic OMB_INSTANCEID although this shader indexes the set with
    // SV_InstanceID.
    ASSERT_EQ(object->instanceElementCount, 1u);
    EXPECT_STREQ(object->instanceSemanticNames[0], "OMB_INSTANCEID");
    EXPECT_EQ(object->instanceFormats[0], 4u);
    EXPECT_EQ(object->instanceOffsets[0], 0u);
    EXPECT_EQ(reflected.Set("CS_Frame")->instanceElementCount, 0u);
}

// A streaming set is split into one element per row of data. The matrix gives four elements 16
// bytes apart, ids follows at 64, and flag at 64 + 8 = 72, six in all.
TEST(ReflectionChecks, StreamingSetsGetAnElementPerRow)
{
    TemporaryWorkingFolder folder;
    // The vertex shader does not read S and the package does not name it, so the elements come
    // from the declaration of the set, not from its use.
    ReflectedFile reflected("streaming constantset S { float4x4 world; uint2 ids; int flag; };\n"
                            "hlsl VS { float4 main(float4 p : POSITION) : SV_Position { return p; } }\n" +
                            std::string(kPixel) + "shaderpackage P { M : vertexshader = VS; pixelshader = PS; }\n");
    ASSERT_NE(reflected.file, nullptr) << reflected.err;
    ASSERT_FALSE(reflected.linkFailed) << reflected.err;
    const VYK::ConstantSet* set = reflected.Set("S");
    ASSERT_EQ(set->instanceElementCount, 6u);
    // Format 3 belongs to the four matrix rows, 5 to the uint2 and 8 to the int. Both tables are
    // in element order.
    const uint32_t formats[6] = {3, 3, 3, 3, 5, 8};
    const uint16_t offsets[6] = {0, 16, 32, 48, 64, 72};
    for (uint32_t e = 0; e < 6; ++e)
    {
        SCOPED_TRACE(e);
        // The set's own name is the semantic and the index counts up across members, so S runs
        // from index 0 to 5. This is why a streaming set named TEXCOORD can supply TEXCOORD4
        // above.
        EXPECT_STREQ(set->instanceSemanticNames[e], "S");
        EXPECT_EQ(set->instanceSemanticIndices[e], e);
        EXPECT_EQ(set->instanceFormats[e], formats[e]);
        EXPECT_EQ(set->instanceOffsets[e], offsets[e]);
    }
}

// The block is filled in by hand, so this check needs no compile, shader cache or working folder.
TEST(ReflectionChecks, VertexFormatsNeedTheComponentsTheShaderReads)
{
    VYK::HlslCodeBlock block;
    block.vertexInputs[0] = {2, 4}; // TEXCOORD0, four components
    block.vertexInputCount = 1;
    VYK::VertexFormat format;
    VYK::VertexAttribute attribute;
    // Matches the element number of the block's input, so the two are compared by their component
    // counts.
    attribute.syntacticType = 2;
    // Find data formats of two and four components from the renderer's table.
    uint32_t two = UINT32_MAX, four = UINT32_MAX;
    // Keeps the first format found for each count, with UINT32_MAX meaning not found yet.
    // Searching the table spares the test from fixing format numbers of its own.
    for (uint32_t f = 0; f < 64; ++f)
    {
        const uint32_t components = Graphics::Internal::GetVertexElementComponents(f);
        if (components == 2 && two == UINT32_MAX)
            two = f;
        if (components == 4 && four == UINT32_MAX)
            four = f;
    }
    ASSERT_NE(two, UINT32_MAX);
    attribute.dataFormat = two;
    format.attributes.Append(attribute);
    // The shader reads four components and the format supplies two, so the format is refused.
    EXPECT_FALSE(block.AcceptsVertexFormat(format));
    // The format stays as it is and just the shader's need drops to two, which shows that an exact
    // match is enough.
    block.vertexInputs[0].components = 2;
    EXPECT_TRUE(block.AcceptsVertexFormat(format));
    format.attributes.Free();
    block.Release(false);
}
} // namespace ReflectionCheckTests
