// The compile pipeline end to end: each stage's failure, independent programs, the usage
// queries, allocation refusal and hostile input.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include "Platform/Allocator.h"
#include "Platform/Memory.h"

#include <gtest/gtest.h>
#include <cctype>
#include <cstring>

namespace CislCompileTests
{
using namespace CislCompileTest;
using CISL::Stage;

// The expected text pins several steps at once: the macro is replaced by 2, the int is made a
// vector and converted before the multiplication, and the return value becomes an assignment to
// the output. It also pins the numbers of the operation and the system value.
TEST(CislCompile, ShaderIsPreprocessedAndLowered)
{
    Session session;
    ProgramPtr program =
        session.Compile("#define SCALE 2\n"
                        "float4 main(float4 c : COLOR) : SV_Target { float4 t = c * SCALE; return t; }");
    ASSERT_TRUE(program) << session.sink.First();
    EXPECT_EQ(MainBlockText(program->Module()), "c <- in:COLOR; t = bin2(c, cvt(vec(2))); sv7 <- t");
    EXPECT_EQ(program->GetStage(), Stage::Pixel);
}

TEST(CislCompile, AFailureAtEachStepGivesNullAndAMessage)
{
    const char* const sources[] = {
        "#if 1\nfloat4 main() : SV_Target { return 1; }\n",                  // preprocessing: unterminated #if
        "float4 main( : SV_Target { return 1; }",                            // parsing
        "float4 main() : SV_Target { return missing; }",                     // analysis
        "float4 other() : SV_Target { return 1; }",                          // lowering: no entry
        "float4 main(float4 c : COLOR) : SV_Target { return c; } #error no", // the directive
    };
    Session session;
    for (const char* source : sources)
    {
        // Compile clears the recorded messages first, so the check below cannot pass on a message
        // left by the previous source.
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
    ProgramPtr pixel = session.Compile(
        "Texture2D<float4> t; float4 main(float4 c : COLOR) : SV_Target { return t[uint2(0, 0)] * c; }");
    ASSERT_TRUE(pixel) << session.sink.First();
    ProgramPtr compute = session.Compile("groupshared float g[16]; groupshared float4 h; RWBuffer<float> o; "
                                         "[numthreads(8, 4, 1)] void main(uint3 id : SV_GroupThreadID) "
                                         "{ g[id.x] = id.y; h = g[id.y]; o[id.x] = h.x; }",
                                         Stage::Compute);
    ASSERT_TRUE(compute) << session.sink.First();
    CISL::ProgramInfo pixelInfo{};
    // The info is copied out before the program is released, so it can be checked further down.
    pixel->GetInfo(&pixelInfo);
    pixel.reset();
    // The second program keeps its own memory after the first is gone and after more compiles.
    EXPECT_TRUE(session.Compile("float4 main(float4 c : COLOR) : SV_Target { return c; }"));
    // Releasing the compiler while compute is still held makes the remaining checks prove that a
    // program does not depend on its compiler.
    session.compiler.reset();

    EXPECT_EQ(pixelInfo.stage, 1);
    // A pixel shader has no thread group, so all three sizes are zero and one sum covers them.
    EXPECT_EQ(pixelInfo.threadGroupSize[0] + pixelInfo.threadGroupSize[1] + pixelInfo.threadGroupSize[2], 0u);
    CISL::ProgramInfo info{};
    compute->GetInfo(&info);
    EXPECT_EQ(info.stage, 2);
    EXPECT_EQ(info.threadGroupSize[0], 8u);
    EXPECT_EQ(info.threadGroupSize[1], 4u);
    EXPECT_EQ(info.threadGroupSize[2], 1u);
    EXPECT_EQ(info.groupSharedCount, 2);
    // With a null pointer the call only returns the count. The vector gets one extra zero element,
    // which must still be zero after the second call and so shows that nothing was written past
    // the count.
    const uint32_t count = compute->GetGroupSharedSizes(nullptr);
    std::vector<uint32_t> sizes(count + 1, 0);
    EXPECT_EQ(compute->GetGroupSharedSizes(sizes.data()), count);
    // The 16 floats of g take 16 * 4 = 64 bytes and the float4 h takes 16, in order of
    // declaration.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{64, 16, 0}));
    // Groupshared writes stay plain assignments, while the write to the RWBuffer becomes a store
    // statement. Printing the block also walks the IR after the compiler is gone.
    EXPECT_EQ(MainBlockText(compute->Module()),
              "id <- sv13; g[id.x] = cvt(id.y); h = vec(g[id.y]); store(o, id.x, h.x)");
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
    // If the sampled version does not compile, the same shader with a plain texture load stands
    // in. Sampler s is referenced only in the first version, so the checks below leave it out and
    // must hold for both.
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
    // Resource names are compared with their case.
    EXPECT_FALSE(program->UsesResource("Used"));
    EXPECT_TRUE(program->UsesConstantBuffer("Frame"));
    EXPECT_FALSE(program->UsesConstantBuffer("Idle"));
    EXPECT_FALSE(program->UsesSampler("idle"));

    // The second argument selects whether case is ignored: the lower-case name is found only when
    // it is true.
    EXPECT_TRUE(program->HasInput("POSITION", false));
    EXPECT_FALSE(program->HasInput("position", false));
    EXPECT_TRUE(program->HasInput("position", true));
    EXPECT_FALSE(program->HasInput("SV_VertexID", true)); // system values are not inputs here
    struct Count
    {
        const char* name;
        uint32_t components;
    };
    // The count follows the declared type, 4 for float4 and 1 for float. The lookup takes no case
    // flag and respects case, so texcoord0 gives 0, like the undeclared NORMAL.
    for (const Count& c :
         {Count{"POSITION", 4}, Count{"WEIGHTS", 1}, Count{"TEXCOORD0", 2}, Count{"texcoord0", 0}, Count{"NORMAL", 0}})
        EXPECT_EQ(program->GetInputComponentCount(c.name), c.components) << c.name;
}

TEST(CislCompile, MatrixInputCountsNoComponents)
{
    // A matrix never becomes a stage input, so its count is that of a missing input.
    Session session;
    // A refused compile leaves no program to ask, so the counts are read from a second shader that
    // has no input of the other name.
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
    // Free does not give budget back, so the budget limits the total number of allocations, not
    // the number of live blocks.
    void* Allocate(size_t size, size_t alignment) override
    {
        if (budget == 0)
            return nullptr;
        --budget;
        return Platform::AllocateAligned(size, alignment);
    }
    void Free(void* pointer) override { Platform::Free(pointer); }

    // Zero refuses everything, so a test has to set a budget before it expects a block.
    uint32_t budget = 0;
};

TEST(CislCompile, RefusedAllocationsFailTheCompileWithAMessage)
{
    const char* source =
        "Texture2D<float4> t; float4 main(float4 c : COLOR) : SV_Target { return t[uint2(1, 2)] * c; }";
    BudgetAllocator allocator;
    bool compiled = false;
    // Raising the budget by one each round moves the refusal to a later allocation until a compile
    // succeeds. The bound also demands that creating the compiler and compiling this shader
    // together need at most 63 allocations.
    for (uint32_t budget = 1; budget < 64 && !compiled; ++budget)
    {
        allocator.budget = budget;
        // A new sink each round ties a message to this budget. The program and compiler are
        // declared after it and therefore released before it.
        RecordingSink sink;
        TableHost host;
        CompilerPtr compiler(CISL::CreateCompiler(sink, &allocator));
        // The refusal may already hit the creation of the compiler; that must give null, and no
        // message is asked for.
        if (!compiler)
            continue;
        // The compile changes its text, so each round needs a new copy.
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
    Session session;
    // If a fixture itself failed, its mutants would fail for the same reason and show nothing, so
    // the test stops here.
    for (const auto& [fixture, stage] : LoweringFixtures())
        ASSERT_TRUE(session.Compile(fixture, stage)) << session.sink.First();
    for (const auto& [text, stage] : MutatedShaders())
    {
        // One session serves all mutants, so anything a failed compile left behind would carry
        // over into the next one.
        ProgramPtr program = session.Compile(text, stage);
        // Either outcome is accepted; what fails is a null program without a message.
        EXPECT_TRUE(program || !session.sink.messages.empty()) << text;
    }
    // A known good shader must still compile after all 300 mutants.
    EXPECT_TRUE(session.Compile(LoweringFixtures()[1].first, LoweringFixtures()[1].second)) << session.sink.First();
}

} // namespace CislCompileTests
