// Lowering of whole shaders: the entry point, statements and control flow, inlining with its
// frames and temporaries, and values and l-values. Each case shows the main block as text,
// or the first message of a refused shader.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include <gtest/gtest.h>

namespace CislLoweringTests
{
using namespace CislCompileTest;
using CISL::Stage;

// One shader and the exact outcome it must give. The rows hold plain pointers because the strings
// in the tables are literals, which live as long as the program.
struct Case
{
    const char* what;
    Stage stage;
    const char* source;
    const char* expected; // the main block, or "!" and the first message
};

// Compiles the rows in order on one Session. A good row after a refused one therefore also shows
// that the refusal left nothing behind: the check for an empty sink could not pass with the older
// message still in it.
void RunCases(const Case* cases, size_t count)
{
    Session session;
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        ProgramPtr program = session.Compile(c.source, c.stage);
        const std::string expected = c.expected;
        // Accepted texts begin with an input binding such as "c <- in:COLOR", so the first
        // character alone tells the two kinds apart. "!break found outside of loop" is compared as
        // "break found outside of loop".
        if (expected[0] == '!')
        {
            EXPECT_FALSE(program) << c.what;
            // Only the first message counts; errors that follow from it may change without
            // breaking the row.
            EXPECT_EQ(session.sink.First(), expected.substr(1)) << c.what;
            continue;
        }
        // An assertion, because the lines below dereference program. It leaves RunCases at once,
        // so later rows do not run, while the other mismatches are reported and the loop goes on.
        ASSERT_TRUE(program) << c.what << ": " << session.sink.First();
        EXPECT_TRUE(session.sink.messages.empty()) << c.what;
        EXPECT_EQ(MainBlockText(program->Module()), expected) << c.what;
    }
}

// Opens the body of main and leaves it open, so each source has to supply the closing brace.
// Literals join, which lets a row put globals and helper functions in front of it. The parameter c
// is why the accepted pixel texts start with "c <- in:COLOR".
#define PS_HEAD "float4 main(float4 c : COLOR) : SV_Target { "

// Set against their sources, the operator names in the texts read as follows: bin0 comes from +,
// bin2 from *, bin7 from <, bin8 from >, bin12 from == and un3 from ++. A constant condition
// leaves no if behind, and "if (1) { return c; }" also removes the return that follows it.
TEST(CislLowering, EntryPointAndStatements)
{
    // A loop tests only the variable _T0, so whatever starts a new round has to refresh it. In the
    // continue row, i == 2 skips the rest of the body; the increment and the new _T0 are therefore
    // copied in front of continue. Without the copies i would stay 2 and the loop would not end.
    const Case cases[] = {
        {"undefined entry", Stage::Pixel, "float4 other() : SV_Target { return 1; }",
         "!Entrypoint function: 'main' not found"},
        {"compute without numthreads", Stage::Compute, "void main() { }", "!Compute shader is missing 'numthreads'"},
        {"numthreads with one size", Stage::Compute, "[numthreads(64)] void main() { }",
         "!internal: Illegal thread group count: 64,0,0\n"},
        {"constant true branch with a return", Stage::Pixel, PS_HEAD "if (1) { return c; } return c * 2; }",
         "c <- in:COLOR; sv7 <- c"},
        {"constant false branch is dropped", Stage::Pixel,
         PS_HEAD "float4 r = c; if (0) { r = 0; } else { r = c + c; } return r; }",
         "c <- in:COLOR; r = c; r = bin0(c, c); sv7 <- r"},
        {"return under a condition", Stage::Pixel, PS_HEAD "if (c.x > 0) { return c; } return c * 2; }",
         "!Asymmetric returns from if statements are not fully supported.  Only one return per function please."},
        {"return inside a loop", Stage::Pixel, PS_HEAD "while (c.x > 0) { return c; } return c; }",
         "!internal: Return statements in for loops are not implemented.  Sorry"},
        {"continue updates the counter and the condition first", Stage::Pixel,
         PS_HEAD "float4 s = 0; for (int i = 0; i < 4; ++i) { if (i == 2) continue; s = s + c; } return s; }",
         "c <- in:COLOR; s = cvt(vec(0)); i = 0; _T0 = bin7(i, 4); loop _T0 { if bin12(i, 2) { i = un3(i); _T0 = bin7(i, 4); "
         "continue }; s = bin0(s, c); i = un3(i); _T0 = bin7(i, 4) }; sv7 <- s"},
        {"do-while tests after the body", Stage::Pixel,
         PS_HEAD "float4 s = c; do { s = s * 2; } while (s.x < 8); return s; }",
         "c <- in:COLOR; s = c; do _T0 { s = bin2(s, cvt(vec(2))); _T0 = bin7(s.x, 8f) }; sv7 <- s"},
        {"break outside a loop", Stage::Pixel, PS_HEAD "break; return c; }", "!break found outside of loop"},
        {"branches share a frame, so the second t is a temporary", Stage::Pixel,
         PS_HEAD "float x = 0; if (c.x > 0) { float t = 1; x = t; } else { float t = 2; x = t; } return x; }",
         "c <- in:COLOR; x = 0f; if bin8(c.x, 0f) { t = 1f; x = t } else { _T0 = 2f; x = _T0 }; sv7 <- vec(x)"},
        {"a void callee with a bare return writes its inout back", Stage::Pixel,
         "void set(inout float v) { v = 1; return; } " PS_HEAD "float x = 0; set(x); return x; }",
         "c <- in:COLOR; x = 0f; x = 1f; sv7 <- vec(x)"},
        {"a missing return value", Stage::Pixel, "float f(float v) { if (v > 0) { } } " PS_HEAD "return f(c.x); }",
         "!Function: 'f' does not return a value"},
        {"groupshared local", Stage::Compute, "[numthreads(8, 1, 1)] void main() { groupshared float g; }",
         "!groupshared variables are not supported outside global scope"},
    };
    // The count comes from the array itself, so a new row needs no other change.
    RunCases(cases, std::size(cases));
}

// No call survives in the texts: the callee's statements stand in the caller's block, its in
// parameters become temporaries, and the result passes through a temporary before it reaches its
// target.
TEST(CislLowering, InliningRenamesClashingLocalsAndReusesTemporaries)
{
    // In the nested call, _T0 holds c.x while the inner add runs on _T1 and _T2; its sum moves
    // from _T1 to _T2 and becomes the outer b. Were _T0 reused there, the outer a would be lost.
    // In the split row, c.x = 3 gives _T0 = 3, then 6, so h ends as 6 while k stays 3.
    const Case cases[] = {
        {"a callee's local is one variable across calls", Stage::Pixel,
         "float twice(float x) { float t = x * 2; return t; } " PS_HEAD
         "float a = twice(c.x); float b = twice(c.y); return float4(a, b, 0, 1); }",
         "c <- in:COLOR; _T0 = c.x; t = bin2(_T0, 2f); _T0 = t; a = _T0; _T1 = c.y; t = bin2(_T1, 2f); _T1 = t; b = _T1; "
         "sv7 <- vec(a, b, 0f, 1f)"},
        {"under a caller's t the callee's t is renamed", Stage::Pixel,
         "float twice(float x) { float t = x * 2; return t; } " PS_HEAD
         "float t = c.x; float b = twice(c.y); return float4(t, b, 0, 1); }",
         "c <- in:COLOR; t = c.x; _T0 = c.y; _T1 = bin2(_T0, 2f); _T0 = _T1; b = _T0; sv7 <- vec(t, b, 0f, 1f)"},
        {"sibling blocks reuse one float3 temporary", Stage::Pixel,
         PS_HEAD "{ float3 a = c.xyz; float3 b = a++; } { float3 d = c.xyz; float3 e = d++; } return c; }",
         "c <- in:COLOR; a = c.xyz; _T0 = a; a = un3(a); b = _T0; d = c.xyz; _T0 = d; d = un3(d); e = _T0; sv7 <- c"},
        {"a call inside an argument keeps the outer call's arguments", Stage::Pixel,
         "float add(float a, float b) { return a + b; } " PS_HEAD "float s = add(c.x, add(c.y, c.z)); return s; }",
         "c <- in:COLOR; _T0 = c.x; _T1 = c.y; _T2 = c.z; _T1 = bin0(_T1, _T2); _T2 = _T1; _T0 = bin0(_T0, _T2); s = _T0; "
         "sv7 <- vec(s)"},
        {"in parameters are copies, out parameters write through", Stage::Pixel,
         "void split(float v, out float part) { v = v * 2; part = v; } " PS_HEAD
         "float h = 0; float k = c.x; split(k, h); return float4(h, k, 0, 0); }",
         "c <- in:COLOR; h = 0f; k = c.x; _T0 = k; _T0 = bin2(_T0, 2f); h = _T0; sv7 <- vec(h, k, 0f, 0f)"},
    };
    RunCases(cases, std::size(cases));
}

// The kind of object decides how an access is lowered. A read-write element needs a load into a
// temporary or a store, a read-only one stays an index in the expression, and a member of a
// streamed set is read from the set itself even though the parameter is filled as well.
TEST(CislLowering, ValuesAndLValues)
{
    // In the increment row i starts at 1: i++ saves 1 in _T0, makes i 2 and gives a = 1; ++i makes
    // i 3 and gives b = 3. Initialiser counts must match exactly: a float2x2 takes 2 rows or 4
    // elements, so 3 values are refused, and int a[3] refuses both 2 and 4. The struct cast writes
    // float3 p and the two elements of n, three leaves, into a temporary before s is assigned.
    const Case cases[] = {
        {"a read-write texture element is loaded into a temporary", Stage::Pixel,
         "RWTexture2D<float4> o; " PS_HEAD "uint2 p = uint2(1, 2); return o[p]; }",
         "c <- in:COLOR; p = vec(1u, 2u); _T0 = load(o, p); sv7 <- _T0"},
        {"a read-only texture element stays an index", Stage::Pixel,
         "Texture2D<float4> t; " PS_HEAD "uint2 p = uint2(1, 2); return t[p]; }",
         "c <- in:COLOR; p = vec(1u, 2u); sv7 <- t[p]"},
        {"post- and pre-increment", Stage::Pixel, PS_HEAD "int i = 1; int a = i++; int b = ++i; return c * a * b; }",
         "c <- in:COLOR; i = 1; _T0 = i; i = un3(i); a = _T0; i = un3(i); b = i; sv7 <- bin2(bin2(c, cvt(vec(a))), cvt(vec(b)))"},
        {"swizzles of a scalar", Stage::Pixel,
         PS_HEAD "float s = c.x; float a = s.x; float3 v = s.xxx; return float4(v, a); }",
         "c <- in:COLOR; s = c.x; a = s; v = vec(s); sv7 <- vec(v, a)"},
        {"a cast of 0 to a struct fills every leaf", Stage::Pixel,
         "struct S { float3 p; int n[2]; }; " PS_HEAD "S s = (S)0; return c; }",
         "c <- in:COLOR; _T0.p = vec(0); _T0.n[0u] = 0; _T0.n[1u] = 0; s = _T0; sv7 <- c"},
        {"a scalar to a 4x4 matrix", Stage::Pixel, PS_HEAD "float4x4 m = float4x4(c.x); return c; }",
         "!Expected 4 rows or 16 elements for matrix constructor.  Got: 1 values"},
        {"a 2x2 matrix from four elements", Stage::Pixel, PS_HEAD "float2x2 m = {1, 2, 3, 4}; return c; }",
         "c <- in:COLOR; m = elements(1f, 2f, 3f, 4f); sv7 <- c"},
        {"a 2x2 matrix from two rows", Stage::Pixel, PS_HEAD "float2x2 m = {c.xy, c.zw}; return c; }",
         "c <- in:COLOR; m = rows(c.xy, c.zw); sv7 <- c"},
        // The analysis refuses wrong counts before the IR is built.
        {"a 2x2 matrix from three values", Stage::Pixel, PS_HEAD "float2x2 m = {1, 2, 3}; return c; }",
         "!Wrong number of initializers.  Expecting: 2 rows or 4 elements"},
        {"an int array from three values", Stage::Pixel, PS_HEAD "int a[3] = {1, 2, 3}; return c * a[1]; }",
         "c <- in:COLOR; a[0u] = 1; a[1u] = 2; a[2u] = 3; sv7 <- bin2(c, cvt(vec(a[1u])))"},
        {"an int array of 3 from two values", Stage::Pixel, PS_HEAD "int a[3] = {1, 2}; return c; }",
         "!Wrong number of array initializers.  Expecting: 3"},
        {"an int array of 3 from four values", Stage::Pixel, PS_HEAD "int a[3] = {1, 2, 3, 4}; return c; }",
         "!Wrong number of array initializers.  Expecting: 3"},
        {"a member of a streamed set read through the entry parameter", Stage::Vertex,
         "struct Inst { float4x4 world; float4 shift; }; float4 main(float4 p : POSITION, Inst inst : STREAMED) : SV_Position "
         "{ return p + inst.shift; }",
         "p <- in:POSITION; inst.world = STREAMED::world; inst.shift = STREAMED::shift; sv1 <- bin0(p, STREAMED::shift)"},
        {"a constant set is read-only", Stage::Pixel,
         "cbuffer Frame { float4 tint; }; " PS_HEAD "tint = c; return c; }", "!Cannot write to a constant set"},
        {"a read-write buffer element store", Stage::Pixel, "RWBuffer<float4> o; " PS_HEAD "o[3] = c; return c; }",
         "c <- in:COLOR; store(o, 3u, c); sv7 <- c"},
        {"an object method is lowered by its record", Stage::Pixel,
         "Texture2D<float4> t; SamplerState s; " PS_HEAD "return t.Sample(s, c.xy); }",
         "c <- in:COLOR; sv7 <- sample(t, s, c.xy)"},
        {"out arguments of a method are l-values", Stage::Pixel,
         "Texture2D<float4> t; " PS_HEAD "uint w = 0; uint h = 0; t.GetDimensions(w, h); return c * w * h; }",
         "c <- in:COLOR; w = 0u; h = 0u; dims(t, w, h); sv7 <- bin2(bin2(c, cvt(vec(w))), cvt(vec(h)))"},
        {"a lowering's refusal fails the compile with its message", Stage::Pixel,
         "RWStructuredBuffer<uint> b; " PS_HEAD "uint n = b.IncrementCounter(); return c * n; }",
         "!UAV hidden counters are not supported!"},
        {"a const local is its value", Stage::Pixel, PS_HEAD "const float k = 3; return c * k; }",
         "c <- in:COLOR; sv7 <- bin2(c, vec(3f))"},
    };
    RunCases(cases, std::size(cases));
}

} // namespace CislLoweringTests
