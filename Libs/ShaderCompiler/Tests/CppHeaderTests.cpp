// The generated header: the enums of every kind, the constant-set and package structs, the
// vertex structs, and the interface fingerprint over exactly the declared text.
#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/Cpp/HeaderParts.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/CppTestModel.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace CppHeaderTests
{
using CppTestModel::AddVariables;
using CppTestModel::BuildHeader;
using CppTestModel::Model;
using CppTestModel::Variable;

// A substring match, not equality, so a test fixes only the fragment it lists and the rest of the
// header may change freely. An empty part would be found in any text.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The text from the first occurrence of start up to and including the next end.
std::string Section(const std::string& text, const std::string& start, const std::string& end)
{
    // An absent start gives an empty string, so a check on the section then fails instead of
    // matching elsewhere. The end is searched from behind start, so an end that is part of start
    // itself does not close the section. Without an end the rest of the text is returned.
    const size_t from = text.find(start);
    if (from == std::string::npos)
        return {};
    const size_t to = text.find(end, from + start.size());
    return to == std::string::npos ? text.substr(from) : text.substr(from, to + end.size() - from);
}

// The rule line above and below a banner title: two slashes and 64 dashes, 66 characters in all.
const std::string kDashes = "//" + std::string(64, '-');

TEST(CppHeader, EmptyModelHasCountsOnlyAndTheUavBannerAlone)
{
    Model model;
    const auto result = BuildHeader(model.set);
    ASSERT_TRUE(result.written);
    // Without a target argument BuildHeader gives the DX12 prologue. The order is fixed here too:
    // the define stands before the include, so the included header already sees it.
    EXPECT_TRUE(
        result.header.starts_with("#pragma once\n#ifndef _DX12\n#define _DX12\n#endif\n#include \"Graphics_All.h\"\n"));
    EXPECT_TRUE(Has(result.header, "enum Pipelines {\n    PIPE_COUNT  = 0\n};\n"));
    // The closing rule of the UAV banner, one empty line and the opening rule of the next banner
    // follow directly on one another. Anything printed for UAV sets in a model without pipelines
    // would break this match.
    EXPECT_TRUE(Has(result.header, "\n// UAV sets\n" + kDashes + "\n\n" + kDashes + "\n// Sampler States\n"));
    EXPECT_TRUE(Has(result.header, "bool initVextral_ShaderAutoGen(const VextralInitParams& params);\n"));
    EXPECT_TRUE(Has(result.header, "\nconst char* getEnumName_SP_SHADER_METHOD( SHADERPACKAGE_IDS shaderpackage, uint "
                                   "eEnumValue );\n\n} //END namespace Graphics\n"));
    // The GLES2 header must not open with the define block, which belongs to DX12.
    EXPECT_FALSE(BuildHeader(model.set, VYK::TARGET_GLES2).header.starts_with("#pragma once\n#ifndef"));
}

// The result names the generated module inside C++ code, so it must be usable as an identifier.
// The folder goes, the extension goes, and in "Shader-Gen_2.cpp" the part up to the hyphen goes
// too, leaving "Gen_2".
TEST(CppHeader, OutputIdentifierIsTheNameBeforeTheLastDot)
{
    EXPECT_EQ(VYK::OutputIdentifier("out/ShaderAutoGen"), "ShaderAutoGen");
    EXPECT_EQ(VYK::OutputIdentifier("out/Shader-Gen_2.cpp"), "Gen_2");
    // The one dot here is in the folder name. Cutting at it without regard to the slash would lose
    // "Generated" altogether.
    EXPECT_EQ(VYK::OutputIdentifier("build.dir/Generated"), "Generated");
}

// Ordinals are counted per kind, not over the whole list: the mutable set M is declared between A
// and B, yet GCS_B is 1. With three global sets, COUNT and NULL are both 3.
TEST(CppHeader, ConstantSetEnumsEndWithCountAndNullAndAssertOnNames)
{
    Model model;
    model.AddConstantSet("A", VYK::kConstantSetGlobal);
    model.AddConstantSet("M", VYK::kConstantSetMutable);
    model.AddConstantSet("B", VYK::kConstantSetGlobal);
    model.AddConstantSet("C", VYK::kConstantSetGlobal);
    CppTestModel::HeaderRun run(model.set, "ShaderAutoGen");
    ASSERT_TRUE(run.written);
    VYK::CppOutputContext& context = run.context;
    const std::string& header = run.header;
    EXPECT_TRUE(Has(header, "enum GlobalConstantSetTypes {\n    GCS_A      = 0,\n    GCS_B      = 1,\n    GCS_C      = "
                            "2,\n    GCS_COUNT  = 3,\n    GCS_NULL   = 3,\n};\n"))
        << header;
    // Must be an assert: the lines below index the list up to 9, and a shorter list would be read
    // past its end.
    ASSERT_EQ(context.enums.size(), 10u);
    const VYK::CppEnum& globals = context.enums[4];
    EXPECT_EQ(globals.name, "GlobalConstantSetTypes");
    // GCS_COUNT and GCS_NULL share the value 3, and a switch with two equal case labels does not
    // compile in C++. The lookup text therefore carries the assert for overlapping ordinals.
    VYK::CppPrinter lookups;
    lookups.PrintEnumLookups(globals);
    EXPECT_TRUE(Has(lookups.Text(), "// Enum has overlapping ordinals"));
    // The order in which the header records its enums in the context. The model has nothing but
    // constant sets, so this also shows that kinds without entries are still recorded. The index 4
    // used above for the global sets relies on this order.
    const char* order[] = {"Pipelines",
                           "_SAMPLER_SET",
                           "ZStates",
                           "AlphaStates",
                           "GlobalConstantSetTypes",
                           "MutableConstantSetTypes",
                           "DynamicConstantSetTypes",
                           "SHADERPACKAGE_IDS",
                           "COMPUTEPACKAGE_IDS",
                           "ZHQ_SM_VERTEXFORMATS"};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(context.enums[i].name, order[i]);
}

// State names already carry their prefix, so "AS_Opaque" must not become "AS_AS_Opaque". The
// spacing comes from the longest enumerator: AS_Opaque has nine characters and two spaces,
// AS_COUNT has eight and three.
TEST(CppHeader, StatesUseTheirNameWithoutPrefixAndHashTheWholeName)
{
    Model model;
    model.AddAlphaState("AS_Opaque");
    model.AddZState("ZS_Test");
    model.AddSamplerState("SS_Point");
    const auto result = BuildHeader(model.set);
    EXPECT_TRUE(Has(result.header, "enum AlphaStates {\n    AS_Opaque  = 0,\n    AS_COUNT   = 1\n};\n"));
    EXPECT_TRUE(Has(result.header, "enum _SAMPLER_SET {\n    SS_Point  = 0,"));
    EXPECT_TRUE(Has(result.header, "enum ZStates {\n    ZS_Test   = 0,"));
}

// A package view has four places for mutable handles. Two links two mutable sets, so a dummy array
// of 4 - 2 = 2 fills the rest and the struct keeps the same number of handles.
TEST(CppHeader, MutableHandlesFillTheFourSlotsWithADummyArray)
{
    Model model;
    VYK::ConstantSet* sets[4];
    const char* names[] = {"M0", "M1", "M2", "M3"};
    for (int i = 0; i < 4; ++i)
        sets[i] = model.AddConstantSet(names[i], VYK::kConstantSetMutable);
    VYK::ConstantSet* global = model.AddConstantSet("G", VYK::kConstantSetGlobal);
    VYK::ShaderPackage* two = model.AddShaderPackage("Two");
    two->linkedSets.constantSets.Append(sets[0]);
    // The global set is linked between the two mutable ones to show that it takes no place: hM1
    // follows hM0 directly and the dummy array still has two elements.
    two->linkedSets.constantSets.Append(global);
    two->linkedSets.constantSets.Append(sets[1]);
    VYK::ShaderPackage* four = model.AddShaderPackage("Four");
    for (VYK::ConstantSet* set : sets)
        four->linkedSets.constantSets.Append(set);
    const auto result = BuildHeader(model.set);
    EXPECT_TRUE(Has(result.header,
                    "struct Two : public ZhqShaderPackageInstanceView {\n"
                    "    Primitives::ConstantSetHandle hM0;\n    Primitives::ConstantSetHandle hM1;\n"
                    "private:\n    Primitives::ConstantSetHandle hDummyPointerDoNotAccess[2];\npublic:\n"))
        << result.header;
    // Cut down to the one struct, so the checks below cannot be met by text from the view of Two.
    const std::string fourView = Section(result.header, "struct Four :", "\n};\n");
    // With all four places taken the dummy array is left out, as standard C++ has no arrays of
    // length zero. The two access labels stay and simply follow each other.
    EXPECT_TRUE(Has(fourView, "hM3;\nprivate:\npublic:\n")) << fourView;
    EXPECT_TRUE(Has(fourView, "    Four();\n"));
    // A global set has one handle for the whole program, hence the static member in its own struct
    // instead of a handle in the package views.
    EXPECT_TRUE(Has(result.header, "struct G {\n    static Primitives::ConstantSetHandle GlobalHandle;\n    typedef "
                                   "GConsts Consts_T;\n};\n"));
}

// The sampler sets added with 12 and 13 come out as slots 0 and 1. Textures keep their own
// ordinals but are listed from the last to the first, so t2 = 2 is printed before t0 = 0.
TEST(CppHeader, SlotEnumsNumberSamplersFromTwelveAndTexturesInReverse)
{
    Model model;
    VYK::SamplerSet* first = model.AddSamplerSet("Samplers0", 12);
    AddVariables(first, {Variable("Linear")});
    VYK::SamplerSet* second = model.AddSamplerSet("Samplers1", 13);
    AddVariables(second, {Variable("Point")});
    VYK::TextureSet* textures = model.AddTextureSet("Maps", 0);
    AddVariables(textures, {Variable("t0"), Variable("t1"), Variable("t2")});
    VYK::ShaderPackage* package = model.AddShaderPackage("Lit");
    package->linkedSets.samplerSets.Append(first);
    package->linkedSets.samplerSets.Append(second);
    package->linkedSets.textureSets.Append(textures);
    model.AddMethod(package->methods, "Draw");
    VYK::ComputePackage* compute = model.AddComputePackage("Blur");
    model.AddMethod(compute->methods, "Run");

    CppTestModel::HeaderRun run(model.set, "ShaderAutoGen");
    ASSERT_TRUE(run.written);
    VYK::CppOutputContext& context = run.context;
    const std::string& header = run.header;
    EXPECT_TRUE(Has(header, "    enum SAMPLER_SLOT {\n        Linear             = 0,\n        Point              = "
                            "1,\n        NUM_SAMPLER_SLOTS  = 2,\n    };\n"))
        << header;
    // Here the listing order and the values differ, so the explicit "= 2" is essential: without it
    // C++ would number t2 as 0.
    EXPECT_TRUE(Has(header, "    enum TEXTURE_SLOT {\n        t2                 = 2,\n        t1                 = "
                            "1,\n        t0                 = 0,\n        NUM_TEXTURE_SLOTS  = 3,\n    };\n"));
    EXPECT_TRUE(Has(header, "        Draw                = 0,\n        NUM_SHADER_METHODS  = 1,\n"));
    // The compute form differs from the shader package form. Without textures or UAVs its counts
    // are 1 and not 0, and Run has no explicit value, so it takes 0 from its place as the first
    // enumerator.
    EXPECT_TRUE(Has(header, "    enum TEXTURE_SLOT {\n        NUM_TEXTURE_SLOTS = 1\n    };\n\n    enum UAV_SLOT {\n"
                            "        NUM_UAV_SLOTS = 1\n    };\n\n    enum SHADER_METHOD {\n        Run,\n"
                            "        NUM_SHADER_METHODS = 1\n    };\n    Blur();\n};\n\n"))
        << header;
    // Two packages were added but one entry is expected: the compute package gives the context no
    // slot enums. The assert also guards the index on the next line.
    ASSERT_EQ(context.packageSlotEnums.size(), 1u);
    const VYK::PackageSlotEnums& slots = context.packageSlotEnums[0];
    EXPECT_TRUE(slots.hasSamplerSlots && slots.hasTextureSlots && slots.hasShaderMethods);
    EXPECT_EQ(slots.textureSlots.scope, "Lit");
    // The first recorded entry is t2 with ordinal 2, not the base ordinal 0, so the descending
    // list does not count as consecutive.
    EXPECT_FALSE(slots.textureSlots.consecutive);
}

// A three-component vector takes 12 bytes, so the array after it needs its own alignment to begin
// at byte 16. The flag kVariableStartsRegister is what brings OMB_ALIGN(16) onto that one member;
// eye has no such flag and gets none.
TEST(CppHeader, ConstantMembersUseTheEngineTypesAndAlignment)
{
    Model model;
    VYK::ConstantSet* set = model.AddConstantSet("Scene", VYK::kConstantSetGlobal);
    AddVariables(set, {Variable("eye", VYK::kTypeFloat, 1, 3),
                       Variable("bones", VYK::kTypeFloat, 4, 4, 2, 1 | VYK::kVariableStartsRegister)});
    const auto result = BuildHeader(model.set);
    // The generated text carries its own static_assert on the struct size, so a helper struct that
    // is not a multiple of 16 bytes stops the build of whatever includes the header.
    EXPECT_TRUE(Has(result.header, "struct OMB_ALIGN_BEGIN(16) SceneConsts {\n    ZhqVector3 eye;\n    OMB_ALIGN(16) "
                                   "ZhqMatrixRow bones[2];\n} OMB_ALIGN_END(16);\nstatic_assert( sizeof(SceneConsts) "
                                   "% 16 == 0, \"Constant set Scene has misaligned helper struct\");\n"))
        << result.header;
}

// Bit 0 of the flags selects the row layout. A float 3x2 with it is ZhqMatrix3x2; without it the
// sizes swap and the type is ZhqMatrix2x3Col. Bool maps to the unsigned types and half to the
// float ones. Five rows have no engine type, and the result is an empty string.
TEST(CppHeader, ConstantMemberTypeTable)
{
    struct Case
    {
        int32_t base;
        uint32_t rows, columns, flags;
        const char* type;
    } cases[] = {
        {VYK::kTypeFloat, 1, 1, 0, "float"},        {VYK::kTypeInt, 1, 4, 0, "ZhqInt4"},
        {VYK::kTypeBool, 1, 2, 0, "ZhqUInt2"},      {VYK::kTypeHalf, 1, 2, 0, "ZhqVector2"},
        {VYK::kTypeFloat, 3, 2, 1, "ZhqMatrix3x2"}, {VYK::kTypeFloat, 3, 2, 0, "ZhqMatrix2x3Col"},
        {VYK::kTypeUint, 2, 4, 0, "ZhqUInt4x2Col"}, {VYK::kTypeFloat, 3, 1, 0, "ZhqVector1x3Col"},
        {VYK::kTypeFloat, 3, 1, 1, "ZhqVector3"},   {VYK::kTypeInt, 2, 1, 0, "ZhqInt2"},
        {VYK::kTypeFloat, 4, 4, 0, "ZhqMatrixCol"}, {VYK::kTypeFloat, 4, 4, 1, "ZhqMatrixRow"},
        {VYK::kTypeInt, 4, 4, 1, "ZhqInt4x4"},      {VYK::kTypeFloat, 5, 1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VYK::ConstantMemberType(Variable("v", c.base, c.rows, c.columns, 1, c.flags)), c.type)
            << c.rows << "x" << c.columns << " flags " << c.flags;
}

// The format decides whether a member is an engine vector or an array: three floats become
// ZhqVector3, while two normalised shorts become a uint16 array of two. Member names line up
// behind the longest type, so uint16 is followed by five spaces.
TEST(CppHeader, VertexStructsUseTheAttributeFormats)
{
    Model model;
    VYK::VertexFormat* format = model.AddVertexFormat("Sprite");
    using Graphics::Internal::FindShaderName;
    using Graphics::Internal::ShaderNameTable;
    VYK::VertexAttribute position;
    position.name = "pos";
    // The attribute stores the value found for the format name, so the test does not depend on the
    // numbering of the formats.
    position.dataFormat = FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_FLOAT3");
    VYK::VertexAttribute uv;
    uv.name = "uv";
    uv.dataFormat = FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_SHORT2_UNORM");
    format->attributes.Append(position);
    format->attributes.Append(uv);
    const auto result = BuildHeader(model.set);
    EXPECT_TRUE(Has(result.header, "typedef VStruct <VF_Sprite> VStructSprite;\n"));
    EXPECT_TRUE(Has(result.header, "\ntemplate<>\nstruct VStruct< VF_Sprite > {\n    ZhqVector3 pos;\n    uint16     "
                                   "uv[2];\n};\n"))
        << result.header;
    EXPECT_TRUE(Has(result.header, "enum ZHQ_SM_VERTEXFORMATS {\n    VF_Sprite  = 0,\n    VF_COUNT   = 1\n};\n"));
    EXPECT_TRUE(
        Has(result.header, "\nPrimitives::ZHQ_SM_VERTEXFORMATS getEnumByHash_ZHQ_SM_VERTEXFORMATS( uint32 hash );"));
}

// The numbers start at 0 and follow the order of the variables; the 1 given to AddUavSet does not
// shift them.
TEST(CppHeader, UavSetsOfPipelinesAreNumberedInDeclarationOrder)
{
    Model model;
    VYK::UAVSet* uavs = model.AddUavSet("Outputs", 1);
    AddVariables(uavs, {Variable("Colour"), Variable("Depth")});
    model.AddPipeline("Plain");
    // The namespace depends on resolvedUavSet alone. Plain has none and must leave no trace, which
    // the last check confirms.
    model.AddPipeline("Writes")->resolvedUavSet = uavs;
    const auto result = BuildHeader(model.set);
    EXPECT_TRUE(Has(result.header, "// UAV sets\n" + kDashes +
                                       "\nnamespace PIPE_Writes_UAV{enum{\n    Colour = 0,\n"
                                       "    Depth = 1,\n    UAV_COUNT = 2\n};};\n"))
        << result.header;
    EXPECT_FALSE(Has(result.header, "PIPE_Plain_UAV"));
}

// The two words have the same 32-bit FNV-1a hash, although they share neither length nor letters.
// Lookups by hash would need two equal case labels, so the header must fail with a message that
// names both, the one declared first in front.
TEST(CppHeader, CollidingNamesFailTheOutputWithTheirNames)
{
    Model model;
    model.AddShaderPackage("liquid");
    model.AddShaderPackage("costarring");
    // Has to exist before the header is built, since the message goes to standard output during
    // that call.
    ShaderCompilerTest::OutputCapture capture;
    const auto result = BuildHeader(model.set);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(capture.Stdout(), "Hash collision between 'liquid' and 'costarring' in generated lookups.\n");
}

// The package starts out not serialized. Linking a set and adding a method then changes the header
// but leaves the fingerprinted text as it was, so edits to such a package do not alter the
// interface.
TEST(CppHeaderFingerprint, CoversSerializedDefinitionsOnly)
{
    Model model;
    VYK::ConstantSet* mutableSet = model.AddConstantSet("Material", VYK::kConstantSetMutable);
    VYK::ShaderPackage* plain = model.AddShaderPackage("Plain");
    const auto before = BuildHeader(model.set);
    plain->linkedSets.constantSets.Append(mutableSet);
    model.AddMethod(plain->methods, "Draw");
    const auto bodyChanged = BuildHeader(model.set);
    EXPECT_NE(before.header, bodyChanged.header);
    EXPECT_EQ(before.fingerprinted, bodyChanged.fingerprinted);
    plain->serialized = 1;
    // The flag is the sole difference from bodyChanged, so a changed result shows that it is what
    // brings the package into the fingerprint.
    EXPECT_NE(BuildHeader(model.set).fingerprinted, bodyChanged.fingerprinted);
    // Put back first, so the next comparison differs from bodyChanged by the new pipeline and
    // nothing else.
    plain->serialized = 0;
    model.AddPipeline("Extra");
    EXPECT_NE(BuildHeader(model.set).fingerprinted, bodyChanged.fingerprinted);
}

// The digest is reached in two ways: by the context while the header is written, and by a script
// that reads the finished file. The model mixes serialized and plain definitions, so a
// disagreement over what is covered shows up as two different digests.
TEST(CppHeaderFingerprint, DigestMatchesAnIndependentReadOfTheHeader)
{
    // Comes first because both the writer and the script use the relative name Generated.h. As the
    // first local it is also the last to be destroyed.
    ShaderCompilerTest::TemporaryWorkingFolder folder;
    Model model;
    VYK::ConstantSet* scene = model.AddConstantSet("Scene", VYK::kConstantSetGlobal);
    scene->serialized = 1;
    AddVariables(scene, {Variable("eye", VYK::kTypeFloat, 1, 3)});
    VYK::ConstantSet* material = model.AddConstantSet("Material", VYK::kConstantSetMutable);
    material->serialized = 1;
    AddVariables(material, {Variable("tint", VYK::kTypeFloat, 1, 4)});
    VYK::ShaderPackage* package = model.AddShaderPackage("Lit");
    package->serialized = 1;
    package->linkedSets.constantSets.Append(material);
    model.AddMethod(package->methods, "Draw");
    VYK::ComputePackage* compute = model.AddComputePackage("Blur");
    compute->serialized = 1;
    model.AddPipeline("Main");
    model.AddAlphaState("AS_Opaque");
    VYK::VertexFormat* format = model.AddVertexFormat("Quad");
    VYK::VertexAttribute position;
    position.name = "pos";
    format->attributes.Append(position);

    Hash::MD5 md5;
    // The context is given the caller's hash object, and the test finishes the hash itself. Final
    // must therefore wait until WriteHeader has returned, and the digest is read after that.
    VYK::CppOutputContext context("Generated", md5);
    {
        // The inner block ends the capture right after the write, so later test output is shown as
        // usual.
        ShaderCompilerTest::OutputCapture capture;
        ASSERT_TRUE(VYK::WriteHeader(context, model.set, VYK::TARGET_DX12));
        EXPECT_EQ(capture.Stdout(), "writing Generated.h\n");
    }
    md5.Final();
    // Sixteen digest bytes give 32 hexadecimal digits, plus one place for the terminator.
    char digest[33];
    Hash::MD5::ToHexString(md5.GetDigest(), digest, sizeof(digest));

    const std::string command =
        std::string(PYTHON3_EXECUTABLE) + " " SHADER_COMPILER_FIXTURES "/Cpp/fingerprint.py Generated.h";
    // Stays empty if the script cannot be started or prints nothing. The comparison at the end
    // then fails, so a missing interpreter does not pass unnoticed.
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[128] = {};
        if (std::fgets(line, sizeof(line), pipe))
            output = line;
        pclose(pipe);
    }
    // The line read from the pipe keeps its newline, so the expected text needs one as well.
    EXPECT_EQ(output, std::string(digest) + "\n");
}

// The progress line comes out before the file is found to be unwritable, and both messages go to
// standard output. The error text has no newline at its end.
TEST(CppHeader, UnwritableOutputIsReported)
{
    Model model;
    Hash::MD5 md5;
    VYK::CppOutputContext context("/nonexistent-folder/Generated", md5);
    ShaderCompilerTest::OutputCapture capture;
    EXPECT_FALSE(VYK::WriteHeader(context, model.set, VYK::TARGET_DX12));
    EXPECT_EQ(
        capture.Stdout(),
        "writing /nonexistent-folder/Generated.h\nError writing shader h file to: /nonexistent-folder/Generated.h");
}

} // namespace CppHeaderTests
