// Whole programs printed as Metal: golden texts of three fixture shaders, the stage
// structs and parameters, every binding under the number the provider gave, the prelude
// that defines what the texts call, and hostile programs that still print.
#include "ShaderCompiler/Cisl/Metal/MetalPrelude.h"
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"
#include "ShaderCompiler/Cisl/Tests/MetalTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace MetalProgramTests
{
using CISL::Stage;
using CislCompileTest::ProgramPtr;
using CislCompileTest::Session;
using MetalTest::CountOf;
using MetalTest::NumberingProvider;
using MetalTest::PrintProgram;

// SHADER_COMPILER_FIXTURES has to be defined as a string literal by the build. The name
// "LitVertex.cisl" then gives that folder followed by "/Metal/LitVertex.cisl".
std::string FixturePath(const std::string& name)
{
    return std::string(SHADER_COMPILER_FIXTURES) + "/Metal/" + name;
}

// A file that can't be opened gives an empty string, not an error. A missing golden text therefore
// shows up as a difference from the printed text.
std::string ReadMetalFixture(const std::string& name)
{
    // Binary mode keeps line ends as they are in the file, since the golden texts are compared
    // byte by byte with what the printer wrote.
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both names are relative to the Metal fixture folder. The source is compiled for the given stage,
// and golden names the text expected from it.
struct Fixture
{
    const char* source;
    Stage stage;
    const char* golden;
};
// The tests that loop over this table check every row, so a new fixture is also checked for its
// bindings and its calls into the prelude, not only against its golden text.
constexpr Fixture kFixtures[] = {
    {"LitVertex.cisl", Stage::Vertex, "LitVertex.metal"},
    {"ShadedPixel.cisl", Stage::Pixel, "ShadedPixel.metal"},
    {"TiledCompute.cisl", Stage::Compute, "TiledCompute.metal"},
};

// The fixture compiled and printed with a fresh provider.
struct PrintedFixture
{
    // If the compile fails, program stays null and metal keeps its defaults, an empty text with
    // printed false. Each test therefore asserts program before it looks at anything else.
    explicit PrintedFixture(const Fixture& fixture)
    {
        program = session.Compile(ReadMetalFixture(fixture.source), fixture.stage);
        // The format is looked up by buffer name while printing, so it has to be set before
        // PrintProgram. For a fixture without a buffer of this name the entry has no effect.
        provider.typedFormats["counters"] = 1; // a buffer of uint
        if (program)
            metal = PrintProgram(*program, provider);
    }

    // The session is kept as a member so that a test can still show the sink's first message after
    // the constructor has returned.
    Session session;
    ProgramPtr program;
    NumberingProvider provider;
    MetalTest::MetalText metal;
};

// When the compile fails, *printed is left untouched. Callers therefore start it with the opposite
// of what they expect, so that a failed compile can't pass for the expected result.
std::string Printed(const std::string& source, Stage stage, NumberingProvider& provider, bool* printed = nullptr)
{
    Session session;
    ProgramPtr program = session.Compile(source, stage);
    if (!program)
        return "compile failed: " + session.sink.First();
    MetalTest::MetalText metal = PrintProgram(*program, provider);
    if (printed)
        *printed = metal.printed;
    return metal.text;
}

TEST(MetalProgram, FixtureShadersPrintTheirGoldenTexts)
{
    for (const Fixture& fixture : kFixtures)
    {
        SCOPED_TRACE(fixture.source);
        PrintedFixture printed(fixture);
        // A fixture that doesn't compile ends the whole test, so the fixtures after it are not
        // reached.
        ASSERT_TRUE(printed.program) << printed.session.sink.First();
        EXPECT_TRUE(printed.metal.printed);
        EXPECT_TRUE(printed.provider.errors.empty());
        const std::string expected = ReadMetalFixture(fixture.golden);
        EXPECT_EQ(printed.metal.text, expected);
        // Setting the variable, to any value, rewrites a golden text that differs. The comparison
        // above has already failed by then, so the run that writes the file still reports the
        // failure and the next run compares with the new text.
        if (printed.metal.text != expected && std::getenv("VYK_WRITE_GOLDEN"))
            std::ofstream(FixturePath(fixture.golden), std::ios::binary) << printed.metal.text;
    }
}

TEST(MetalProgram, EveryBindingAppearsUnderTheNumberTheProviderGave)
{
    // A parameter or member ends in its name and one attribute list with its number.
    const std::regex attribute(R"((\w+)\s*\[\[(buffer|texture|sampler|attribute)\((\d+)\)\]\])");
    for (const Fixture& fixture : kFixtures)
    {
        SCOPED_TRACE(fixture.source);
        PrintedFixture printed(fixture);
        ASSERT_TRUE(printed.program) << printed.session.sink.First();
        // Each entry is joined from the kind, the name and the number in the text: "u
        // [[buffer(0)]]" becomes "buffer u 0". Attributes such as [[position]] or [[color(0)]]
        // don't match the pattern and are left out.
        std::set<std::string> found;
        for (std::sregex_iterator match(printed.metal.text.begin(), printed.metal.text.end(), attribute), end;
             match != end; ++match)
            found.insert((*match)[2].str() + " " + (*match)[1].str() + " " + (*match)[3].str());
        // Without this, a provider that was never asked for a number would let the loop over its
        // answers pass without checking anything.
        ASSERT_FALSE(printed.provider.given.empty());
        // Names without their kind, for the reverse check further down, which only needs to know
        // whether a name was asked for.
        std::set<std::string> names;
        for (const NumberingProvider::Given& given : printed.provider.given)
            names.insert(given.name);
        for (const NumberingProvider::Given& given : printed.provider.given)
        {
            // Constant buffers are passed as pointers named after the buffer.
            bool isConstantBuffer = false;
            for (const CISL::IRConstantSet* set : printed.program->Module().m_constantSets)
                isConstantBuffer |= given.name == set->m_pName;
            // The record holds the name as the provider was asked for it, but the text declares
            // the pointer: a constant buffer Data is found as p_Data.
            const std::string name = (isConstantBuffer ? "p_" : "") + given.name;
            EXPECT_EQ(found.count(given.kind + " " + name + " " + std::to_string(given.number)), 1u)
                << given.kind << " " << name;
        }
        // And everything the program binds was asked for.
        const CISL::IRModule& module = printed.program->Module();
        // The loop above shows that each number given is printed. These loops go the other way and
        // catch a resource of the module for which no number was requested.
        for (const CISL::IRVariable* variable : module.m_readOnlyResources)
            EXPECT_TRUE(names.count(variable->m_pName)) << variable->m_pName;
        for (const CISL::IRVariable* variable : module.m_readWriteResources)
            EXPECT_TRUE(names.count(variable->m_pName)) << variable->m_pName;
        for (const CISL::IRVariable* variable : module.m_samplers)
            EXPECT_TRUE(names.count(variable->m_pName)) << variable->m_pName;
        for (const CISL::IRConstantSet* set : module.m_constantSets)
            EXPECT_TRUE(names.count(set->m_pName)) << set->m_pName;
        for (const CISL::IRInput* input : module.m_inputs)
        {
            // Only a vertex shader's inputs with an ordinary semantic are numbered by the
            // provider; system values and the inputs of other stages are not expected among the
            // names. The cast below relies on this flag, because it is reached only when the input
            // is not a system value.
            const bool attribute = !input->IsSystemValue() && fixture.stage == Stage::Vertex;
            EXPECT_TRUE(!attribute || names.count(static_cast<const CISL::IRInputSemantic*>(input)->m_pSemantic));
        }
    }
}

TEST(MetalProgram, ThePreludeDefinesEverySupportNameTheTextsCall)
{
    const std::string prelude = CISL::GetMetalPrelude();
    // Support names are recognised by their form alone, so an identifier of a fixture that ends in
    // _row would be taken for one and then be missed in the prelude.
    const std::regex support(R"(\b(_CISL_\w+|\w+_row)\b)");
    std::set<std::string> called;
    for (const Fixture& fixture : kFixtures)
    {
        PrintedFixture printed(fixture);
        ASSERT_TRUE(printed.program) << printed.session.sink.First();
        for (std::sregex_iterator match(printed.metal.text.begin(), printed.metal.text.end(), support), end;
             match != end; ++match)
            called.insert((*match)[1].str());
    }
    // The fixtures read a row-major matrix and call the bit casts.
    EXPECT_TRUE(called.count("float4x4_row"));
    // These also show that the pattern found something; with an empty set the loop below would
    // check nothing.
    EXPECT_TRUE(called.count("_CISL_AsFloat"));
    // The name has to occur as a whole word, so a longer name that merely contains it doesn't
    // count as its definition.
    for (const std::string& name : called)
        EXPECT_TRUE(std::regex_search(prelude, std::regex("\\b" + name + "\\b"))) << name;
    // Every name the printer can call is there, whether or not a fixture calls it.
    for (const char* name : {"_CISL_read_row", "_CISL_matrix_assign", "_CISL_fp16to32", "_CISL_fp32to16",
                             "_CISL_AsFloat", "_CISL_AsInt", "_CISL_AsUInt", "half3x2_row"})
        EXPECT_NE(prelude.find(name), std::string::npos) << name;
}

TEST(MetalProgram, SystemValueInputsOfAVertexShaderAreParameters)
{
    NumberingProvider provider;
    const std::string text = Printed("float4 main(uint v : SV_VertexID, uint i : SV_InstanceID) : "
                                     "SV_Position { return float4(v, i, 0, 1); }",
                                     Stage::Vertex, provider);
    // Both inputs are system values, which leaves nothing for a stage input struct, so neither its
    // declaration nor a parameter of that type may appear.
    EXPECT_EQ(CountOf(text, "_INPUTS"), 0u) << text;
    // The names are matched with their case: here the semantics are printed in capitals, while the
    // compute test below expects SV_GroupIndex as it was written.
    EXPECT_EQ(CountOf(text, "unsigned int SV_VERTEXID [[vertex_id]]"), 1u) << text;
    EXPECT_EQ(CountOf(text, "unsigned int SV_INSTANCEID [[instance_id]]"), 1u) << text;
    EXPECT_EQ(CountOf(text, "vertex _OUTPUTS vertexMain (\n"), 1u) << text;
}

TEST(MetalProgram, APixelShaderReadingOnlyItsPositionStillHasAnInputStruct)
{
    NumberingProvider provider;
    const std::string text =
        Printed("float4 main(float4 p : SV_Position) : SV_Target { return p; }", Stage::Pixel, provider);
    // The position is the only member, and the whole struct is matched, so an additional member
    // would make this fail.
    EXPECT_EQ(CountOf(text, "struct _INPUTS\n{\n    float4 SV_POSITION [[position]];\n};\n"), 1u) << text;
    EXPECT_EQ(CountOf(text, "_INPUTS _in [[stage_in]]"), 1u) << text;
    EXPECT_EQ(CountOf(text, "float4 SV_TARGET0 [[color(0)]];"), 1u) << text;
}

TEST(MetalProgram, AComputeShaderWithoutOutputsReturnsVoid)
{
    NumberingProvider provider;
    const std::string text = Printed("groupshared float a[4]; groupshared float4 b; RWBuffer<float> o; "
                                     "[numthreads(4, 1, 1)] void main(uint i : SV_GroupIndex) "
                                     "{ a[i] = i; b = a[0]; o[i] = a[i] + b.y; }",
                                     Stage::Compute, provider);
    EXPECT_EQ(CountOf(text, "kernel void computeMain (\n"), 1u) << text;
    EXPECT_EQ(CountOf(text, "_out"), 0u) << text;
    // The size in the comment is that of the whole variable: 4 floats of 4 bytes give 16, the same
    // as the single float4 below. The provider has no query for threadgroup memory, so these two
    // numbers don't come from it.
    EXPECT_EQ(CountOf(text, "threadgroup float * a [[threadgroup(0)]] /* 16 bytes */"), 1u) << text;
    EXPECT_EQ(CountOf(text, "threadgroup packed_float4 * b [[threadgroup(1)]] /* 16 bytes */"), 1u) << text;
    EXPECT_EQ(CountOf(text, "unsigned int SV_GroupIndex [[thread_index_in_threadgroup]]"), 1u) << text;
}

TEST(MetalProgram, AStructFollowsTheStructsItContains)
{
    NumberingProvider provider;
    // Inner is declared after Outer's first scalar member but must be printed first,
    // whatever order the set of structs was collected in.
    const std::string text = Printed("struct Inner { float a; }; struct Outer { float b; Inner c; }; "
                                     "cbuffer Data { Outer outer; Inner inner; }; "
                                     "float4 main() : SV_Target { return outer.c.a + inner.a + outer.b; }",
                                     Stage::Pixel, provider);
    const size_t inner = text.find("struct Inner\n");
    const size_t outer = text.find("struct Outer\n");
    // Both positions have to be real before they are compared. npos is the largest size_t, so a
    // missing Outer would otherwise satisfy the order check.
    ASSERT_NE(inner, std::string::npos) << text;
    ASSERT_NE(outer, std::string::npos) << text;
    // Outer holds Inner by value, and Metal, like C++, needs the complete type at that point.
    EXPECT_LT(inner, outer);
    // Inner is reached twice, through Outer and directly from the constant buffer, but may be
    // defined only once.
    EXPECT_EQ(CountOf(text, "struct Inner\n"), 1u);
    EXPECT_EQ(CountOf(text, "struct _CS_Data\n{\n    Outer outer;\n    Inner inner;\n};\n"), 1u) << text;
}

TEST(MetalProgram, ATextureReadWithAComparisonSamplerIsADepthTexture)
{
    NumberingProvider provider;
    const std::string text =
        Printed("Texture2D<float> d; Texture2D<float4> c; SamplerComparisonState s; SamplerState w; "
                "float4 main(float2 uv : TEXCOORD0) : SV_Target "
                "{ return c.Sample(w, uv) * d.SampleCmp(s, uv, 0.5); }",
                Stage::Pixel, provider);
    // Both textures are declared as Texture2D in the source; what turns d into a depth texture is
    // its use with SampleCmp. Metal offers comparison sampling on depth textures only.
    EXPECT_EQ(CountOf(text, "depth2d<float> d [[texture("), 1u) << text;
    EXPECT_EQ(CountOf(text, "texture2d<float> c [[texture("), 1u) << text;
}

TEST(MetalProgram, ARefusedBindingStopsThePrintWithItsMessage)
{
    struct Row
    {
        const char* source;
        const char* refused;
        const char* message;
    } rows[] = {
        {"Texture2D<float4> t; float4 main() : SV_Target { return t[uint2(0, 0)]; }", "t", "Error generating texture"},
        {"Buffer<float4> b; float4 main() : SV_Target { return b[0]; }", "b", "Error generating TBuffer"},
        {"struct S { float4 v; }; StructuredBuffer<S> b; float4 main() : SV_Target { return b[0].v; }", "b",
         "Error generating structured buffer"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        // Each row gets its own provider, since the names refused and the errors recorded would
        // otherwise carry over to the next row.
        NumberingProvider provider;
        provider.refused.insert(row.refused);
        bool printed = true;
        const std::string text = Printed(row.source, Stage::Pixel, provider, &printed);
        EXPECT_FALSE(printed) << text;
        EXPECT_EQ(provider.errors, std::vector<std::string>{row.message});
        EXPECT_EQ(CountOf(text, "fragment _OUTPUTS fragmentMain (\n"), 1u) << text; // what was printed stays
        // The print ends at the refused parameter, so the closing return of the body must not be
        // there.
        EXPECT_EQ(CountOf(text, "return _out"), 0u) << text;
    }
    // An unbound constant buffer is declared but left out of the parameters, without an error.
    NumberingProvider provider;
    provider.refused.insert("Idle");
    bool printed = false;
    const std::string text = Printed("cbuffer Idle { float4 k; }; float4 main() : SV_Target { return k; }",
                                     Stage::Pixel, provider, &printed);
    // In contrast to the rows above, a refused constant buffer neither stops the print nor reports
    // anything.
    EXPECT_TRUE(printed);
    EXPECT_TRUE(provider.errors.empty());
    EXPECT_EQ(CountOf(text, "struct _CS_Idle"), 1u) << text;
    EXPECT_EQ(CountOf(text, "p_Idle [[buffer"), 0u) << text;
}

TEST(MetalProgram, OperationsWithoutAMetalFormPrintTheMarkerOncePerUse)
{
    NumberingProvider provider;
    bool printed = false;
    const std::string text =
        Printed("Texture2D<float4> t; SamplerState s; "
                "float4 main(float2 uv : TEXCOORD0) : SV_Target "
                "{ return t.CalculateLevelOfDetail(s, uv) + t.CalculateLevelOfDetail(s, uv * 2); }",
                Stage::Pixel, provider, &printed);
    // A missing operation only leaves its marker in the text. The print as a whole still counts as
    // successful, so callers can't detect the marker from the result.
    EXPECT_TRUE(printed);
    EXPECT_EQ(CountOf(text, "?BADCODE?"), 2u) << text;
}

TEST(MetalProgram, MutatedShadersThatCompileAllPrint)
{
    // One session compiles all the shaders in turn, so a failed compile must not keep the later
    // ones from compiling.
    Session session;
    uint32_t printedCount = 0;
    for (const auto& [source, stage] : CislCompileTest::MutatedShaders())
    {
        ProgramPtr program = session.Compile(source, stage);
        if (!program)
            continue;
        NumberingProvider provider;
        const MetalTest::MetalText metal = PrintProgram(*program, provider);
        EXPECT_TRUE(metal.printed) << source;
        // A complete text ends with the closing brace of the entry function. The length is tested
        // first because size() - 3 would wrap around for a shorter text and compare would throw.
        EXPECT_TRUE(metal.text.size() > 3 && metal.text.compare(metal.text.size() - 3, 3, "\n}\n") == 0) << source;
        ++printedCount;
    }
    // Shaders that don't compile are skipped, so without this the test would pass even if none of
    // them compiled.
    EXPECT_GT(printedCount, 0u);
}

} // namespace MetalProgramTests
