// A whole CISL compile of a generated 20 KiB pixel shader (preprocess, parse, analyse, build
// IR with every helper inlined), against preprocessing plus parsing the same text alone
// (goal: at most four times that).
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/Preprocess.h"
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/Compiler.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Discards the message texts and counts errors and internal errors together, while warnings leave
// the count alone.
class QuietSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int, const char*) override { ++count; }
    void Error(const char*, int, const char*) override { ++count; }
    void Warning(const char*, int, const char*) override {}
    int count = 0;
};

// Gives fixed answers that permit each semantic and buffer or texture UAV in any stage, so the
// host does not turn the generated shader down.
class AnyHost : public CISL::HostQueries
{
public:
    bool IsStreamingSet(const char*) const override { return false; }
    bool IsInputSemanticAllowed(const char*, CISL::Stage) const override { return true; }
    bool IsHlslTarget() const override { return true; }
    bool AllowsBufferUav(CISL::Stage) const override { return true; }
    bool AllowsTextureUav(CISL::Stage) const override { return true; }
};

// Helpers and their calls grow in separate strings, because the calls belong inside main, which
// follows the last helper. Round 3 adds a function Step3 that computes c * (k + 3) * HALF, and the
// line acc = Step3(acc, 3). Each result feeds the next call, so the helpers form one chain.
std::string GeneratedPixelShader()
{
    std::string text = "#define HALF 0.5\nTexture2D<float4> albedo;\ncbuffer Frame { float4 tint; float scale; };\n";
    std::string calls;
    // Counts both strings against 19 * 1024 = 19456 bytes. The test comes before each round, so
    // the last round may pass the limit, and the text of main is added on top.
    for (int i = 0; text.size() + calls.size() < 19u * 1024; ++i)
    {
        const std::string n = std::to_string(i);
        // The loop in each helper runs twice but adds the tint once: i = 0 reaches the addition
        // and i = 1 continues past it. Each helper thus gives the compiler a macro, a loop, a
        // branch and constant buffer reads to handle.
        text += "float3 Step" + n + "(float3 c, int k)\n{\n    float3 t = c * (k + " + n +
                ") * HALF;\n"
                "    for (int i = 0; i < 2; ++i)\n    {\n        if (i == 1)\n            continue;\n"
                "        t = t + tint.xyz * scale;\n    }\n    return t;\n}\n";
        calls += "    acc = Step" + n + "(acc, " + n + ");\n";
    }
    text += "float4 main(float4 c : COLOR, float2 uv : TEXCOORD0) : SV_Target\n{\n    float3 acc = c.xyz;\n" + calls +
            "    return float4(acc, 1) * albedo[uint2(uv)];\n}\n";
    return text;
}

const std::string& Shader()
{
    // Generated once and then shared, so the benchmarks work on the same text and later calls cost
    // nothing.
    static const std::string text = GeneratedPixelShader();
    return text;
}

// Preprocessing and parsing alone, with pools kept between runs as the compiler keeps them.
struct FrontEnd
{
    FrontEnd()
    {
        tokens.Init(nullptr);
        strings.Init(nullptr);
    }
    ~FrontEnd()
    {
        arena.Destroy();
        strings.Release();
        tokens.Release();
    }
    // Resets the arena and the strings at the start, so whatever the previous run parsed is gone
    // once this is called again. A failed preprocess skips the parse, but the token list is
    // cleared in either case.
    bool Run(std::vector<char>& text)
    {
        arena.Reset();
        strings.Reset();
        CPreprocessor::TokenList list;
        list.Init(&tokens);
        bool ok = CPreprocessor::Preprocess(text.data(), "no_file", &list, &strings, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0);
        ok = ok && CISL::Parse(arena, list, sink) != nullptr;
        // Must follow Parse, which reads the list. The pool it draws from outlives this call and
        // serves the next run.
        list.Clear();
        return ok;
    }

    CISL::Arena arena;
    CPreprocessor::TokenPool tokens;
    CPreprocessor::MemoryPool strings;
    QuietSink sink;
};

std::vector<char> Copy(const std::string& text)
{
    std::vector<char> copy(text.begin(), text.end());
    // Preprocess and Compile get a bare pointer without a length, so the text has to end in a
    // zero, which the iterator range of the string does not include.
    copy.push_back('\0');
    return copy;
}

void BM_CislPreprocessAndParse(benchmark::State& state)
{
    FrontEnd front;
    for (auto _ : state)
    {
        // Made inside the timed loop, as in BM_CislCompile, so the copy weighs equally in both
        // results.
        std::vector<char> text = Copy(Shader());
        if (!front.Run(text))
        {
            state.SkipWithError("the shader does not parse");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Shader().size()));
}
BENCHMARK(BM_CislPreprocessAndParse)->Unit(benchmark::kMicrosecond);

void BM_CislCompile(benchmark::State& state)
{
    QuietSink sink;
    AnyHost host;
    // One compiler serves all iterations, so creating it is not part of the time, while each
    // program is released within its own iteration.
    CISL::Compiler* compiler = CISL::CreateCompiler(sink);
    for (auto _ : state)
    {
        std::vector<char> text = Copy(Shader());
        CISL::Program* program = compiler->Compile(text.data(), "main", CISL::Stage::Pixel, host);
        if (!program)
        {
            state.SkipWithError("the shader does not compile");
            // Leaves the loop rather than the function, so the compiler is still released below.
            break;
        }
        program->Release();
    }
    compiler->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Shader().size()));
}
BENCHMARK(BM_CislCompile)->Unit(benchmark::kMicrosecond);

// Both in one run, alternating, so the ratio does not depend on the machine's mood.
void BM_CislCompileOverFrontEnd(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    QuietSink sink;
    AnyHost host;
    FrontEnd front;
    CISL::Compiler* compiler = CISL::CreateCompiler(sink);
    Clock::duration frontTime{};
    Clock::duration compileTime{};
    for (auto _ : state)
    {
        std::vector<char> text = Copy(Shader());
        const auto start = Clock::now();
        front.Run(text);
        const auto middle = Clock::now();
        text = Copy(Shader());
        CISL::Program* program = compiler->Compile(text.data(), "main", CISL::Stage::Pixel, host);
        const auto end = Clock::now();
        // Runs after the end time was taken, so releasing the program counts in neither sum.
        if (program)
            program->Release();
        frontTime += middle - start;
        compileTime += end - middle;
    }
    compiler->Release();
    // Divides the summed times rather than averaging the ratio of each iteration. With 10 ms in
    // the front end and 35 ms in the compiler the counter shows 3.5, within the goal of four.
    state.counters["ratio"] = static_cast<double>(compileTime.count()) / static_cast<double>(frontTime.count());
    state.counters["KiB"] = static_cast<double>(Shader().size()) / 1024.0;
}
BENCHMARK(BM_CislCompileOverFrontEnd)->Unit(benchmark::kMicrosecond);

} // namespace
