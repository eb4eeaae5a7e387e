// The compile pipeline end to end: each stage's failure, independent programs, the usage
// queries, allocation refusal and hostile input.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include "Platform/Allocator.h"
#include "Platform/Memory.h"

#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <random>

namespace CislCompileTests
{
using namespace CislCompileTest;
using CISL::Stage;

TEST(CislCompile, ShaderIsPreprocessedAndLowered)
{
    Session session;
    ProgramPtr program = session.Compile("#define SCALE 2\n"
                                         "float4 main(float4 c : COLOR) : SV_Target { float4 t = c * SCALE; return t; }");
    ASSERT_TRUE(program) << session.sink.First();
    EXPECT_EQ(MainBlockText(program->Module()), "c <- in:COLOR; t = bin2(c, cvt(vec(2))); sv7 <- t");
    EXPECT_EQ(program->GetStage(), Stage::Pixel);
}

TEST(CislCompile, AFailureAtEachStepGivesNullAndAMessage)
{
    const char* const sources[] = {
        "#if 1\nfloat4 main() : SV_Target { return 1; }\n",                 // preprocessing: unterminated #if
        "float4 main( : SV_Target { return 1; }",                            // parsing
        "float4 main() : SV_Target { return missing; }",                     // analysis
        "float4 other() : SV_Target { return 1; }",                          // lowering: no entry
        "float4 main(float4 c : COLOR) : SV_Target { return c; } #error no", // the directive
    };
    Session session;
    for (const char* source : sources)
    {
        ProgramPtr program = session.Compile(source);
        EXPECT_FALSE(program) << source;
        EXPECT_FALSE(session.sink.messages.empty()) << source;
    }
    // The compiler is reused after the failures.
    EXPECT_TRUE(session.Compile("float4 main(float4 c : COLOR) : SV_Target { return c; }"));
}

TEST(CislCompile, ProgramsOfOneCompilerAreIndependent)
{
    Session session;
    ProgramPtr pixel = session.Compile("Texture2D<float4> t; float4 main(float4 c : COLOR) : SV_Target { return t[uint2(0, 0)] * c; }");
    ASSERT_TRUE(pixel) << session.sink.First();
    ProgramPtr compute = session.Compile("groupshared float g[16]; groupshared float4 h; RWBuffer<float> o; "
                                         "[numthreads(8, 4, 1)] void main(uint3 id : SV_GroupThreadID) "
                                         "{ g[id.x] = id.y; h = g[id.y]; o[id.x] = h.x; }",
                                         Stage::Compute);
    ASSERT_TRUE(compute) << session.sink.First();
    CISL::ProgramInfo pixelInfo{};
    pixel->GetInfo(&pixelInfo);
    pixel.reset();
    // The second program keeps its own memory after the first is gone and after more compiles.
    EXPECT_TRUE(session.Compile("float4 main(float4 c : COLOR) : SV_Target { return c; }"));
    session.compiler.reset();

    EXPECT_EQ(pixelInfo.stage, 1);
    EXPECT_EQ(pixelInfo.threadGroupSize[0] + pixelInfo.threadGroupSize[1] + pixelInfo.threadGroupSize[2], 0u);
    CISL::ProgramInfo info{};
    compute->GetInfo(&info);
    EXPECT_EQ(info.stage, 2);
    EXPECT_EQ(info.threadGroupSize[0], 8u);
    EXPECT_EQ(info.threadGroupSize[1], 4u);
    EXPECT_EQ(info.threadGroupSize[2], 1u);
    EXPECT_EQ(info.groupSharedCount, 2);
    const uint32_t count = compute->GetGroupSharedSizes(nullptr);
    std::vector<uint32_t> sizes(count + 1, 0);
    EXPECT_EQ(compute->GetGroupSharedSizes(sizes.data()), count);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{64, 16, 0}));
    EXPECT_EQ(MainBlockText(compute->Module()), "id <- sv13; g[id.x] = cvt(id.y); h = vec(g[id.y]); store(o, id.x, h.x)");
    EXPECT_TRUE(compute->UsesRWResource("o"));
}

TEST(CislCompile, UsageQueriesReportWhatTheShaderReferences)
{
    Session session;
    ProgramPtr program = session.Compile(
        "Texture2D<float4> used; Texture2D<float4> unused; SamplerState s; SamplerState idle; "
        "cbuffer Frame { float4 tint; }; cbuffer Idle { float4 other; }; "
        "struct In { float4 p : POSITION; float w : WEIGHTS; float2 uv : TEXCOORD0; }; "
        "float4 main(In i, uint v : SV_VertexID) : SV_Position { return used.SampleLevel(s, i.uv, 0) * tint * i.w + i.p + v; }",
        Stage::Vertex);
    if (!program)
        program = session.Compile(
            "Texture2D<float4> used; Texture2D<float4> unused; SamplerState s; SamplerState idle; "
            "cbuffer Frame { float4 tint; }; cbuffer Idle { float4 other; }; "
            "struct In { float4 p : POSITION; float w : WEIGHTS; float2 uv : TEXCOORD0; }; "
            "float4 main(In i, uint v : SV_VertexID) : SV_Position { return used[uint2(i.uv)] * tint * i.w + i.p + v; }",
            Stage::Vertex);
    ASSERT_TRUE(program) << session.sink.First();
    EXPECT_TRUE(program->UsesResource("used"));
    EXPECT_FALSE(program->UsesResource("unused"));
    EXPECT_FALSE(program->UsesResource("Used"));
    EXPECT_TRUE(program->UsesConstantBuffer("Frame"));
    EXPECT_FALSE(program->UsesConstantBuffer("Idle"));
    EXPECT_FALSE(program->UsesSampler("idle"));

    EXPECT_TRUE(program->HasInput("POSITION", false));
    EXPECT_FALSE(program->HasInput("position", false));
    EXPECT_TRUE(program->HasInput("position", true));
    EXPECT_FALSE(program->HasInput("SV_VertexID", true)); // system values are not inputs here
    struct Count
    {
        const char* name;
        uint32_t components;
    };
    for (const Count& c : {Count{"POSITION", 4}, Count{"WEIGHTS", 1}, Count{"TEXCOORD0", 2}, Count{"texcoord0", 0},
                           Count{"NORMAL", 0}})
        EXPECT_EQ(program->GetInputComponentCount(c.name), c.components) << c.name;
}

TEST(CislCompile, MatrixInputCountsNoComponents)
{
    // A matrix never becomes a stage input, so its count is that of a missing input.
    Session session;
    EXPECT_FALSE(session.Compile("float4 main(float4x4 m : POSITION) : SV_Position { return m[0]; }", Stage::Vertex));
    ProgramPtr program = session.Compile("float4 main(float4 p : POSITION) : SV_Position { return p; }", Stage::Vertex);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetInputComponentCount("POSITION"), 4u);
    EXPECT_EQ(program->GetInputComponentCount("MATRIX"), 0u);
}

// Hands out blocks until its budget is spent, then refuses every request.
class BudgetAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        if (budget == 0)
            return nullptr;
        --budget;
        return Platform::AllocateAligned(size, alignment);
    }
    void Free(void* pointer) override { Platform::Free(pointer); }

    uint32_t budget = 0;
};

TEST(CislCompile, RefusedAllocationsFailTheCompileWithAMessage)
{
    const char* source = "Texture2D<float4> t; float4 main(float4 c : COLOR) : SV_Target { return t[uint2(1, 2)] * c; }";
    BudgetAllocator allocator;
    bool compiled = false;
    for (uint32_t budget = 1; budget < 64 && !compiled; ++budget)
    {
        allocator.budget = budget;
        RecordingSink sink;
        TableHost host;
        CompilerPtr compiler(CISL::CreateCompiler(sink, &allocator));
        if (!compiler)
            continue;
        std::string text = source;
        ProgramPtr program(compiler->Compile(text.data(), "main", Stage::Pixel, host));
        compiled = program != nullptr;
        EXPECT_TRUE(compiled || !sink.messages.empty()) << "budget " << budget;
    }
    EXPECT_TRUE(compiled);
    allocator.budget = 0;
    RecordingSink sink;
    EXPECT_EQ(CISL::CreateCompiler(sink, &allocator), nullptr);
}

TEST(CislCompile, MutatedShadersGiveAProgramOrMessages)
{
    const std::pair<const char*, Stage> fixtures[] = {
        {"struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; }; cbuffer Frame { row_major float4x4 world; }; "
         "float2 shift(float2 v, inout float n) { n = n + 1; return v * n; } "
         "Out main(float4 p : POSITION, float2 uv : TEXCOORD0) { Out o; float n = 0; o.pos = world[0] * p; "
         "for (int i = 0; i < 3; ++i) { if (i == 1) continue; o.uv = shift(uv, n); } o.uv.x++; return o; }",
         Stage::Vertex},
        {"Texture2D<float4> t; static const float k[2] = {1, 2}; float4 main(float4 c : COLOR, float4 p : SV_Position) : "
         "SV_Target { float4 r = t[uint2(p.xy)]; int j = 0; while (j < 2) { r = r * k[j]; j++; } "
         "if (r.x > 1) discard; return r.xyzw * c.x; }",
         Stage::Pixel},
        {"groupshared float g[64]; RWBuffer<float> o; [numthreads(64, 1, 1)] void main(uint3 id : SV_DispatchThreadID) "
         "{ float2x2 m = {1, 2, 3, 4}; g[id.x] = m._m00; int a[2] = {1, 2}; do { a[0]++; } while (a[0] < 4); "
         "o[id.x] = g[id.x] + a[1]; }",
         Stage::Compute},
    };
    // Token edits (a word, number or sign replaced by another of its class, dropped or doubled)
    // keep most mutants parseable, so they reach analysis and lowering; byte edits reach the
    // preprocessor and the parser.
    const char alphabet[] = "{}()[];,.=+-*/<>!&|?:#xyz0123456789 \n_";
    std::mt19937 random(109);
    auto tokensOf = [](const std::string& text) {
        std::vector<std::string> tokens;
        for (size_t i = 0; i < text.size();)
        {
            if (text[i] == ' ')
            {
                ++i;
                continue;
            }
            size_t j = i + 1;
            const auto isOperator = [](char c) { return c && std::strchr("+-=<>!&|", c) != nullptr; };
            if (isOperator(text[i]))
                while (j < text.size() && isOperator(text[j]))
                    ++j;
            else if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                    ++j;
            tokens.push_back(text.substr(i, j - i));
            i = j;
        }
        return tokens;
    };
    Session session;
    for (const auto& [fixture, stage] : fixtures)
        ASSERT_TRUE(session.Compile(fixture, stage)) << session.sink.First();
    for (int round = 0; round < 300; ++round)
    {
        const auto& [fixture, stage] = fixtures[round % 3];
        std::string text;
        if (round % 2 == 0)
        {
            std::vector<std::string> tokens = tokensOf(fixture);
            const int edits = 1 + static_cast<int>(random() % 3);
            for (int e = 0; e < edits; ++e)
            {
                const size_t at = random() % tokens.size();
                const auto classOf = [](const std::string& token) {
                    return std::isdigit(static_cast<unsigned char>(token[0])) ? 0 : std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_' ? 1 : 2;
                };
                switch (random() % 4)
                {
                case 0:
                case 1:
                    // Another token of the same class: a name for a name, a number for a number.
                    for (int tries = 0; tries < 16; ++tries)
                    {
                        const std::string& other = tokens[random() % tokens.size()];
                        if (classOf(other) == classOf(tokens[at]))
                        {
                            tokens[at] = other;
                            break;
                        }
                    }
                    break;
                case 2:
                    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default:
                    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens[at]);
                    break;
                }
            }
            for (const std::string& token : tokens)
                text += token + " ";
        }
        else
        {
            text = fixture;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e)
            {
                const size_t at = random() % text.size();
                switch (random() % 3)
                {
                case 0:
                    text.erase(at, 1 + random() % 6);
                    break;
                case 1:
                    text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                    break;
                default:
                    text[at] = alphabet[random() % (sizeof alphabet - 1)];
                    break;
                }
                if (text.empty())
                    text = " ";
            }
        }
        ProgramPtr program = session.Compile(text, stage);
        EXPECT_TRUE(program || !session.sink.messages.empty()) << text;
    }
    EXPECT_TRUE(session.Compile(fixtures[1].first, fixtures[1].second)) << session.sink.First();
}

} // namespace CislCompileTests
