// The generated source's definition tables and the embedded variant's state initialisers.
#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/Vocabulary/VertexElements.h"
#include "ShaderCompiler/Cpp/SourceTables.h"
#include "ShaderCompiler/Tests/CppTestModel.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace CppSourceTableTests
{
using CppTestModel::AddVariables;
using CppTestModel::Model;
using CppTestModel::Variable;
using Graphics::Internal::FindShaderName;
using Graphics::Internal::ShaderNameTable;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Fills in by hand what the tables read from a placed set: the buffer slot, and for each variable
// an offset and a size. Each variable takes one 16-byte register, so three of them lie at 0, 16
// and 32.
VYK::ConstantSet* SetAt(Model& model, const char* name, uint32_t kind, uint64_t bufferSlot,
                        std::initializer_list<VYK::SetVariable> variables)
{
    VYK::ConstantSet* set = model.AddConstantSet(name, kind);
    set->slots.bufferSlot = bufferSlot;
    set->slots.placed = 1;
    AddVariables(set, variables);
    uint32_t offset = 0;
    // Walks the variables stored in the set, so it has to come after AddVariables.
    for (VYK::SetVariable& variable : set->variables)
    {
        variable.offset = offset;
        variable.size = 16;
        variable.glTypeCode = 3;
        offset += 16;
    }
    return set;
}

// A small model with every kind of table row: two packages, a compute package, sets of each
// kind, textures with a GL sampler of each sort, states and a vertex format.
struct TableFixture : Model
{
    // The golden texts follow the order of these calls. A definition that is added, moved or
    // renamed here changes the ordinals and rows in all of them.
    TableFixture()
    {
        VYK::ConstantSet* frame = SetAt(*this, "Frame", VYK::kConstantSetGlobal, 1, {Variable("time")});
        VYK::ConstantSet* light =
            SetAt(*this, "Light", VYK::kConstantSetGlobal, 3, {Variable("dir"), Variable("tint")});
        VYK::ConstantSet* material = SetAt(*this, "Material", VYK::kConstantSetMutable, 7, {Variable("albedo")});
        VYK::ConstantSet* object = SetAt(*this, "Object", VYK::kConstantSetDynamic, 11, {Variable("world")});
        VYK::ConstantSet* crowd = SetAt(*this, "Crowd", VYK::kConstantSetInstanced, 12, {Variable("offset")});
        // Made an array after placement, so its offset and size remain those of a single register.
        crowd->variables[0].isArray = 1;
        crowd->variables[0].arrayCount = 8;

        VYK::SamplerSet* samplers = AddSamplerSet("Filtering", 12);
        AddVariables(samplers, {Variable("Linear")});
        VYK::TextureSet* maps = AddTextureSet("Maps", 0);
        AddVariables(maps, {Variable("Albedo", 5), Variable("Sky", 7)});
        maps->variables[0].srgb = 1;
        // The first binding names a sampler from a set, the second has neither set nor variable.
        // The tables thus have to cover a texture without a sampler as well.
        maps->samplerBindings.Append({samplers, &samplers->variables[0], 0});
        maps->samplerBindings.Append({nullptr, nullptr, 1});

        AddSamplerState("SS_Point");
        VYK::SamplerState* clamp = AddSamplerState("SS_Clamp");
        clamp->srgb = 1;
        clamp->maxAnisotropy = 4;
        clamp->mipBias = 0.5f;
        VYK::AlphaState* opaque = AddAlphaState("AS_Opaque");
        opaque->blendEnable = 0;
        opaque->colorWriteMask = 15;
        VYK::AlphaState* masked = AddAlphaState("AS_Masked");
        masked->blendEnable = 1;
        // Mask 5 is the bits 1 and 4, printed as red and blue. The opaque state above has 15, all
        // four bits.
        masked->colorWriteMask = 5;
        masked->blendColor[3] = 1.0f;
        // Unlike the other records, this one is created and appended directly to the definition
        // set.
        VYK::StencilOpState* mark = VYK::NewRecord<VYK::StencilOpState>();
        mark->name = "Mark";
        mark->passOp = 2;
        set.stencilOpStates.Append(mark);
        VYK::ZState* test = AddZState("ZS_Test");
        test->zEnable = 1;
        test->zWrite = 0;
        test->stencilEnable = 1;
        // One side of the stencil is set and the other left empty, so the printed row has to use
        // both Mark and DefaultStencil.
        test->stencilClockwise = mark;
        VYK::Pipeline* main = AddPipeline("Main");
        // The pipeline refers to its states by name, so these strings must match the names given
        // to the states above.
        main->alphaStateName = "AS_Opaque";
        main->zStateName = "ZS_Test";
        main->colorTargetCount = 1;
        main->colorConfigs.Append({1, {28, 0, 0, 0}});
        main->depthFormats.Append(45);

        VYK::ShaderPackage* lit = AddShaderPackage("Lit");
        // Light is linked before Frame although its buffer slot is higher, 3 against 1, so link
        // order and slot order differ in this package.
        lit->linkedSets.constantSets.Append(light);
        lit->linkedSets.constantSets.Append(frame);
        lit->linkedSets.constantSets.Append(material);
        lit->linkedSets.constantSets.Append(object);
        lit->linkedSets.textureSets.Append(maps);
        AddMethod(lit->methods, "Draw")->pipelines.Append(main);
        // Has no textures, which gives the texture tables an empty range. Its instanced set goes
        // into a list separate from the other constant sets.
        VYK::ShaderPackage* crowds = AddShaderPackage("Crowds");
        crowds->linkedSets.constantSets.Append(object);
        crowds->linkedSets.instancedConstantSets.Append(crowd);
        AddMethod(crowds->methods, "Draw");
        VYK::ComputePackage* blur = AddComputePackage("Blur");
        blur->linkedSets.constantSets.Append(material);

        VYK::VertexFormat* quad = AddVertexFormat("Quad");
        VYK::VertexAttribute position;
        position.name = "pos";
        position.dataFormat = FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_FLOAT3");
        position.syntacticType = Graphics::Internal::FindSemantic("POSITION");
        VYK::VertexAttribute bones;
        bones.name = "bones";
        bones.dataFormat = FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_BYTE4_UINT");
        bones.syntacticType = Graphics::Internal::FindSemantic("BLENDINDICES0");
        // The position before it is three floats of four bytes, so the second attribute starts at
        // byte 12.
        bones.byteOffset = 12;
        quad->attributes.Append(position);
        quad->attributes.Append(bones);
    }
};

// Prints into one printer, in the order the golden texts expect. The target matters to the first
// two tables; the others are the same for both.
std::string SharedTables(const VYK::DefinitionSet& set, VYK::Target target)
{
    VYK::CppPrinter out;
    VYK::PrintConstantSetMetadata(out, target, set, "Gen");
    VYK::PrintSamplerDescs(out, set, target);
    VYK::PrintVertexFormatSpecs(out, set);
    VYK::PrintTextureSlotTables(out, "Gen", set);
    VYK::PrintTextureHashes(out, "Gen", set);
    VYK::PrintConstantSetLayouts(out, set, "Gen");
    return out.Text();
}

// These initialisers belong to the embedded variant and are compared with the GLES2 text alone.
std::string EmbeddedInitialisers(const VYK::DefinitionSet& set)
{
    VYK::CppPrinter out;
    VYK::PrintMethodPipelines(out, set);
    VYK::PrintPipelineTemplateInit(out, set);
    VYK::PrintSamplerStateInit(out, set);
    VYK::PrintZStateInit(out, set);
    VYK::PrintAlphaStateInit(out, set);
    return out.Text();
}

// Opened in binary mode so that newlines are compared exactly as stored. A file that cannot be
// opened gives an empty string, and the comparison with real output then fails.
std::string Golden(const char* name)
{
    std::ifstream in(std::string(SHADER_COMPILER_FIXTURES "/Cpp/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CppSourceTables, FixtureTablesMatchTheGoldenTexts)
{
    TableFixture fixture;
    EXPECT_EQ(SharedTables(fixture.set, VYK::TARGET_DX12), Golden("TablesDX12.txt"));
    EXPECT_EQ(SharedTables(fixture.set, VYK::TARGET_GLES2) + EmbeddedInitialisers(fixture.set),
              Golden("TablesGLES2.txt"));
}

TEST(CppSourceTables, FixtureHeaderMatchesTheGoldenText)
{
    TableFixture fixture;
    // Index 0 is Frame, the first set the fixture adds. Marking it makes the golden header cover a
    // model with a serialized definition.
    fixture.set.constantSets[0]->serialized = 1;
    const auto result = CppTestModel::BuildHeader(fixture.set);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.header, Golden("FixtureDX12.h"));
}

// C++ has no empty arrays, so tables without entries keep one placeholder row: MCS_COUNT+1 is 1,
// and the offset arrays have a fixed size of 1. Functions keep their signatures and return nothing
// found, so callers need no special case.
TEST(CppSourceTables, EmptyModelGivesNullRowsAndStubs)
{
    Model model;
    const std::string text = SharedTables(model.set, VYK::TARGET_DX12);
    EXPECT_TRUE(
        Has(text, "static ConstantSetDesc_DX12 g_MutableDescs[MCS_COUNT+1] = \n{\n    { 0 }, // MCS_NULL\n};\n"));
    EXPECT_TRUE(Has(text, "CS_VARS[] = {\n        {0,0,0}\n};\n"));
    EXPECT_TRUE(Has(text, "static const uint8 GCS_OFFSETS[1] = { 0 };\nstatic const uint8 MCS_OFFSETS[1] = { 0 };\n"
                          "static const uint8 DCS_OFFSETS[1] = { 0 };\n"));
    EXPECT_TRUE(Has(text, "    if(pDesc) *pDesc = 0;\n    if(pDataSizeInBytes) 0;\n"));
    EXPECT_TRUE(Has(text, "bool getSlotIndex_Gen( SHADERPACKAGE_IDS eSPID, const char* szTextureName, uint* pOutIndex )"
                          "\n{\n    return false;\n}\n\n"));
    EXPECT_TRUE(Has(text, "    *ppHashes = nullptr;\n    return 0;\n"));
    // The package table has no placeholder; without packages it is left out entirely.
    EXPECT_FALSE(Has(text, "g_ShaderPackageConstSets"));
    EXPECT_TRUE(Has(EmbeddedInitialisers(model.set), "static void InitZStates( )\n{\n    // No ZStates defined.\n"
                                                     "    StencilOpState DefaultStencil =  {"));
}

// The pair is the first variable and the number of variables. 300 does not fit into eight bits, so
// the array has to change from uint8 to uint16.
TEST(CppSourceTables, ManyVariablesWidenTheOffsetType)
{
    Model model;
    VYK::ConstantSet* big = model.AddConstantSet("Big", VYK::kConstantSetGlobal);
    for (int i = 0; i < 300; ++i)
        AddVariables(big, {Variable(model.Keep("v" + std::to_string(i)))});
    VYK::CppPrinter out;
    VYK::PrintConstantSetLayouts(out, model.set, "Gen");
    EXPECT_TRUE(Has(out.Text(), "static const uint16 GCS_OFFSETS[GCS_COUNT*2] = {\n    0,300, \n};\n"));
}

// Instanced and dynamic sets share the DCS list, while variables are numbered over sets of all
// kinds. Crowd starts at 0 with two variables, Frame takes the one at 2, so Object starts at 3
// with one. That gives the pairs 0,2 and 3,1.
TEST(CppSourceTables, PerDrawOffsetsFollowListOrderAcrossKinds)
{
    Model model;
    SetAt(model, "Crowd", VYK::kConstantSetInstanced, 12, {Variable("a"), Variable("b")});
    SetAt(model, "Frame", VYK::kConstantSetGlobal, 1, {Variable("t")});
    SetAt(model, "Object", VYK::kConstantSetDynamic, 11, {Variable("w")});
    VYK::CppPrinter out;
    VYK::PrintConstantSetLayouts(out, model.set, "Gen");
    EXPECT_TRUE(Has(out.Text(), "DCS_OFFSETS[DCS_COUNT*2] = {\n    0,2, 3,1, \n};\n")) << out.Text();
    // Object is third in the whole list but second among the per-draw sets, so its index is 1.
    EXPECT_EQ(model.set.constantSets[2]->index, 1);
}

// On GL the sets move up to the front of their row: a and b take the first two of six places, and
// the counts at the end are 1 and 2. On D3D the buffer slot fixes the place, with globals counted
// from slot 1 and mutables from slot 7.
TEST(CppSourceTables, PackageSlotsPackOnGlAndFollowRegistersOnD3D)
{
    Model model;
    VYK::ConstantSet* a = SetAt(model, "a", VYK::kConstantSetGlobal, 3, {});
    VYK::ConstantSet* b = SetAt(model, "b", VYK::kConstantSetGlobal, 5, {});
    VYK::ConstantSet* m = SetAt(model, "m", VYK::kConstantSetMutable, 8, {});
    VYK::ShaderPackage* package = model.AddShaderPackage("P");
    for (VYK::ConstantSet* set : {a, m, b})
        package->linkedSets.constantSets.Append(set);
    VYK::CppPrinter gl;
    VYK::PrintConstantSetMetadata(gl, VYK::TARGET_GLES2, model.set, "Gen");
    EXPECT_TRUE(Has(gl.Text(), "    { DCS_NULL, { GCS_a, GCS_b, GCS_NULL, GCS_NULL, GCS_NULL, GCS_NULL, }, { MCS_m, "
                               "MCS_NULL, MCS_NULL, MCS_NULL, }, 1, 2 }, // SP_P\n"))
        << gl.Text();
    VYK::CppPrinter d3d;
    VYK::PrintConstantSetMetadata(d3d, VYK::TARGET_DX12, model.set, "Gen");
    // Slots 3 and 5 are places 2 and 4 among the globals, and slot 8 is place 1 among the
    // mutables. The gaps are filled with NULL, so the last two numbers are the highest used place
    // plus one: 2 and 5.
    EXPECT_TRUE(Has(d3d.Text(),
                    "    { DCS_NULL, { GCS_NULL, GCS_NULL, GCS_a, GCS_NULL, GCS_b, GCS_NULL, }, { MCS_NULL, "
                    "MCS_m, MCS_NULL, MCS_NULL, }, 2, 5 }, // SP_P\n"))
        << d3d.Text();
}

TEST(CppSourceTables, PackagesWithoutTexturesAddOnlyTheirBounds)
{
    TableFixture fixture;
    const std::string text = SharedTables(fixture.set, VYK::TARGET_DX12);
    // The ranges exclude their end. Lit covers 0 to 2, and Crowds starts and ends at 2, so a loop
    // over its textures does nothing.
    EXPECT_TRUE(Has(text, "g_aiTextureNamesSPIStart_Gen[2] = {0,2,};\n"));
    EXPECT_TRUE(Has(text, "g_aiTextureNamesSPIEnd_Gen[2] = {2,2,};\n"));
    EXPECT_TRUE(Has(text, "\t/*SPI: Crowds*/  \n};\n\n"));
}

TEST(CppSourceTables, StateNamesAndMasks)
{
    TableFixture fixture;
    const std::string text = EmbeddedInitialisers(fixture.set);
    EXPECT_TRUE(Has(text, "Graphics::ZHQ_COLOR_RED|Graphics::ZHQ_COLOR_BLUE,ZhqVector4( 0.000000, 0.000000, 0.000000, "
                          "1.000000 ),false);\n"))
        << text;
    EXPECT_TRUE(Has(text, "aStencils[Mark],DefaultStencil );\n"));
    const std::string tables = SharedTables(fixture.set, VYK::TARGET_DX12);
    // The semantic was looked up as BLENDINDICES0 but is printed under its engine name, together
    // with the byte offset from the fixture.
    EXPECT_TRUE(Has(tables, "\t{ Primitives::VE_BONEINDICES0, Primitives::VEF_BYTE4_UINT, 12 },\n"));
}

} // namespace CppSourceTableTests
