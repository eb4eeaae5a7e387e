// The registered intrinsics: names, counts and order of the declarations, fresh and equal
// lists per compile, and the resolution and lowering of calls in small shaders.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/RegisterIntrinsics.h"
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <typeinfo>
#include <utility>

namespace CislIntrinsicTableTests
{
using namespace CislCompileTest;
using CISL::BuiltinFunction;
using CISL::Stage;

// Checks the intrinsics from two sides. The first tests register the declarations into a
// FunctionList and inspect the records directly: their names in order, overload counts, parameter
// types and the arena that holds them. The later tests compile small shaders and compare the text
// of the main block, or the first message, so that overload resolution and lowering are covered
// together. The helpers turn records into plain vectors and strings, which makes a failing
// comparison readable. Registration needs a type table and an arena, and the records point to
// types of that table.
std::vector<const BuiltinFunction*> Declarations(const CISL::FunctionList& list)
{
    std::vector<const BuiltinFunction*> out;
    // The list stores untyped pointers, so this cast is right only as long as nothing but
    // BuiltinFunction records is registered in it.
    for (void* entry : list)
        out.push_back(static_cast<const BuiltinFunction*>(entry));
    return out;
}

// Consecutive declarations of one name, as (name, count).
std::vector<std::pair<std::string, int>> Runs(const std::vector<const BuiltinFunction*>& declarations)
{
    std::vector<std::pair<std::string, int>> runs;
    // Only neighbours are joined, so a name that comes back later starts a new run. That keeps the
    // order visible: InterlockedAdd has one run for its two-argument forms and another for the
    // forms that return the previous value.
    for (const BuiltinFunction* function : declarations)
        if (!runs.empty() && runs.back().first == function->m_pName)
            ++runs.back().second;
        else
            runs.emplace_back(function->m_pName, 1);
    return runs;
}

TEST(CislIntrinsicTable, EveryNameIsRegisteredInOrderWithItsOverloadCount)
{
    // The order is part of the check, not just the counts, so a new intrinsic has to be entered at
    // the place where it is registered, and the totals further down have to change with it.
    const std::vector<std::pair<std::string, int>> expected = {
        {"acos", 12},
        {"asin", 12},
        {"atan", 12},
        {"ceil", 12},
        {"cos", 12},
        {"cosh", 12},
        {"ddx", 12},
        {"ddx_coarse", 12},
        {"ddx_fine", 12},
        {"ddy", 12},
        {"ddy_coarse", 12},
        {"ddy_fine", 12},
        {"exp", 12},
        {"exp2", 12},
        {"degrees", 12},
        {"floor", 12},
        {"frac", 12},
        {"fwidth", 12},
        {"isfinite", 12},
        {"isinf", 12},
        {"isnan", 12},
        {"log", 12},
        {"log10", 12},
        {"log2", 12},
        {"radians", 12},
        {"rcp", 12},
        {"round", 12},
        {"rsqrt", 12},
        {"saturate", 12},
        {"sin", 12},
        {"sinh", 12},
        {"sqrt", 12},
        {"tan", 12},
        {"tanh", 12},
        {"trunc", 12},
        {"abs", 16},
        {"sign", 16},
        {"countbits", 4},
        {"firstbithigh", 4},
        {"firstbitlow", 4},
        {"reversebits", 4},
        {"normalize", 12},
        {"atan2", 12},
        {"fmod", 12},
        {"pow", 12},
        {"step", 12},
        {"smoothstep", 12},
        {"lerp", 12},
        {"fma", 4},
        {"mad", 20},
        {"clamp", 20},
        {"max", 20},
        {"min", 20},
        {"mul", 576},
        {"transpose", 96},
        {"determinant", 4},
        {"cross", 3},
        {"reflect", 12},
        {"faceforward", 12},
        {"refract", 6},
        {"length", 20},
        {"any", 20},
        {"all", 20},
        {"dot", 20},
        {"distance", 20},
        {"sincos", 4},
        // The other four groups.
        {"clip", 24},
        {"GetRenderTargetSampleCount", 1},
        {"GetRenderTargetSamplePosition", 1},
        {"f16tof32", 4},
        {"f32tof16", 4},
        {"asfloat", 12},
        {"asint", 12},
        {"asuint", 12},
        {"InterlockedAdd", 2},
        {"InterlockedAnd", 2},
        {"InterlockedMax", 2},
        {"InterlockedMin", 2},
        {"InterlockedOr", 2},
        {"InterlockedXor", 2},
        {"InterlockedCompareStore", 2},
        {"InterlockedAdd", 2},
        {"InterlockedAnd", 2},
        {"InterlockedMax", 2},
        {"InterlockedMin", 2},
        {"InterlockedOr", 2},
        {"InterlockedXor", 2},
        {"InterlockedExchange", 2},
        {"AllMemoryBarrier", 1},
        {"AllMemoryBarrierWithGroupSync", 1},
        {"DeviceMemoryBarrier", 1},
        {"DeviceMemoryBarrierWithGroupSync", 1},
        {"GroupMemoryBarrier", 1},
        {"GroupMemoryBarrierWithGroupSync", 1},
    };
    CISL::TypeTable types;
    CISL::Arena arena;
    CISL::FunctionList all;
    CISL::RegisterIntrinsics(all, arena, types);
    const auto declarations = Declarations(all);
    // The sum of the counts in the table: 1449 from the math group and 104 from the others.
    EXPECT_EQ(declarations.size(), 1553u);
    EXPECT_EQ(Runs(declarations), expected);
    std::set<std::string> names;
    for (const BuiltinFunction* function : declarations)
        names.insert(function->m_pName);
    // The table has 94 runs, but six atomic names, Add, And, Max, Min, Or and Xor, occur in two of
    // them, which leaves 88 distinct names.
    EXPECT_EQ(names.size(), 88u);

    // The math group is registered once more by itself, into its own list, to show where its share
    // of the table ends: at sincos, the 66th run.
    CISL::FunctionList math;
    CISL::RegisterMathIntrinsics(math, arena, types);
    EXPECT_EQ(math.Count(), 1449u);
    EXPECT_EQ(Runs(Declarations(math)).size(), 66u);
}

// Writes the name, the address of each parameter type and the out flags. Addresses serve as type
// identity only between lists built from the same TypeTable. The result type is left out on
// purpose of the comparison: two declarations that differ only in their result give the same text,
// and a call could not choose between them.
std::string Signature(const BuiltinFunction* function)
{
    std::string text = function->m_pName;
    for (uint64_t i = 0; i < function->GetParameterCount(); ++i)
        text += std::string(function->IsOutParameter(i) ? " out:" : " ") +
                std::to_string(reinterpret_cast<uintptr_t>(function->GetParameterType(i)));
    return text;
}

// Walks the chunks in use and tests whether the address lies inside one. The range starts at the
// chunk header itself and spans m_nSize bytes, with the end excluded.
bool InArena(const CISL::Arena& arena, const void* pointer)
{
    for (const Types::ChunkAllocator::Chunk* chunk = arena.Chunks().m_pUsed; chunk; chunk = chunk->m_pNext)
    {
        const char* begin = reinterpret_cast<const char*>(chunk);
        if (pointer >= begin && pointer < begin + chunk->m_nSize)
            return true;
    }
    return false;
}

TEST(CislIntrinsicTable, EachCompileGetsEqualDistinctRecordsFromItsArena)
{
    CISL::TypeTable types;
    // Two arenas but one type table: the records must be separate for each registration, while
    // their type pointers can be compared directly.
    CISL::Arena first, second;
    CISL::FunctionList a, b;
    CISL::RegisterIntrinsics(a, first, types);
    CISL::RegisterIntrinsics(b, second, types);
    const auto left = Declarations(a);
    const auto right = Declarations(b);
    // The loop uses one index for both lists, so unequal sizes have to end the test before it
    // reads past the shorter one.
    ASSERT_EQ(left.size(), right.size());
    std::set<std::string> signatures;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NE(left[i], right[i]);
        // Both sides are char pointers, so this compares addresses and not text.
        EXPECT_EQ(left[i]->m_pName, right[i]->m_pName) << i; // static text, not copied
        EXPECT_EQ(Signature(left[i]), Signature(right[i])) << i;
        EXPECT_EQ(left[i]->m_pReturnType, right[i]->m_pReturnType) << i;
        // Applied to the dereferenced records, typeid gives the class they were created as, so
        // this catches a declaration that is registered with the right signature but another
        // implementation class.
        EXPECT_EQ(typeid(*left[i]), typeid(*right[i])) << i;
        EXPECT_EQ(left[i]->m_nId, right[i]->m_nId) << i;
        EXPECT_TRUE(InArena(first, left[i]) && InArena(second, right[i])) << i;
        for (uint64_t p = 0; p < left[i]->GetParameterCount(); ++p)
            EXPECT_NE(left[i]->GetParameterType(p), nullptr) << left[i]->m_pName;
        EXPECT_NE(left[i]->m_pReturnType, nullptr) << left[i]->m_pName;
        // No two declarations of one name take the same parameter types.
        EXPECT_TRUE(signatures.insert(Signature(left[i])).second) << Signature(left[i]);
    }
}

// Declarations whose shape the patterns must get right: parameters, out flags and result.
TEST(CislIntrinsicTable, SelectedDeclarationsHaveTheirParametersAndResult)
{
    CISL::TypeTable types;
    CISL::Arena arena;
    CISL::FunctionList list;
    CISL::RegisterIntrinsics(list, arena, types);
    const auto declarations = Declarations(list);
    // Renders a declaration in the form of a shader prototype, for example "float2 mul(float2x3,
    // float3)", so the wanted forms can be written as plain strings.
    auto text = [&](const BuiltinFunction* function) {
        auto name = [&](const CISL::Type* type) -> std::string {
            // Only the types named in this list are recognised, and others print as a question
            // mark. A new wanted string with another type needs that type added here, or it can
            // never match. The same holds for a string expected to be absent, which would
            // otherwise pass without testing anything.
            for (const char* candidate : {"void", "bool", "int", "uint", "float", "float2", "float3", "half3", "uint3",
                                          "int3", "bool2x3", "bool3x2", "float4x4", "float2x3", "float3x2"})
                if (types.FindType(candidate) == type)
                    return candidate;
            return "?";
        };
        std::string out = name(function->m_pReturnType) + " " + function->m_pName + "(";
        for (uint64_t i = 0; i < function->GetParameterCount(); ++i)
            out += std::string(i ? ", " : "") + (function->IsOutParameter(i) ? "out " : "") +
                   name(function->GetParameterType(i));
        return out + ")";
    };
    std::vector<std::string> texts;
    for (const BuiltinFunction* function : declarations)
        texts.push_back(text(function));
    // The whole text must match, including the result type and the out marks, so a declaration
    // with the right parameters and a wrong result is not found.
    auto has = [&](const std::string& wanted) { return std::find(texts.begin(), texts.end(), wanted) != texts.end(); };
    // The shapes follow the matrix rules. A float2x3 has two rows of three, so it takes a float3
    // on its right and gives a float2. A float3 on the left of a float3x2 also gives a float2, and
    // transposing a bool2x3 swaps its sizes to bool3x2. The atomics mark their destination as an
    // out parameter, as well as the previous value where they return one.
    for (const char* wanted : {
             "half3 refract(half3, half3, float)",
             "bool3x2 transpose(bool2x3)",
             "float determinant(float4x4)",
             "float2 mul(float2x3, float3)",
             "float2 mul(float3, float3x2)",
             "void sincos(float3, out float3, out float3)",
             "void clip(bool)",
             "float2 GetRenderTargetSamplePosition(uint)",
             "uint GetRenderTargetSampleCount()",
             "float3 asfloat(uint3)",
             "int3 asint(float3)",
             "void InterlockedCompareStore(out uint, uint, uint)",
             "void InterlockedExchange(out int, int, out int)",
             "void InterlockedAdd(out uint, uint, out uint)",
             "void GroupMemoryBarrierWithGroupSync()",
         })
        EXPECT_TRUE(has(wanted)) << wanted;
    // The int form of InterlockedExchange comes first; no two-argument form.
    const auto exchange = std::find_if(texts.begin(), texts.end(),
                                       [](const std::string& t) { return t.find(" InterlockedExchange(") != t.npos; });
    // Without a match the iterator is the end of the vector, which must not be dereferenced in the
    // next check.
    ASSERT_NE(exchange, texts.end());
    EXPECT_EQ(*exchange, "void InterlockedExchange(out int, int, out int)");
    EXPECT_FALSE(has("void InterlockedExchange(out uint, uint)"));
    // The refract forms start at vectors, which is why the call with three floats in a later test
    // finds several equal candidates and no exact one.
    EXPECT_FALSE(has("float refract(float, float, float)"));
}

// One shader and its outcome. The label in what appears in failure output, since many cases run
// through the same loop and the line number alone would not tell them apart.
struct Case
{
    const char* what;
    Stage stage;
    const char* source;
    const char* expected; // the main block, or "!" and the first message
};

// Compiles each case and compares either the refusal or the generated block. Failures are recorded
// with EXPECT, so one bad case does not stop those after it.
void RunCases(const Case* cases, size_t count)
{
    // One session serves all the cases. A success has to find no messages even right after a
    // refused case, so the loop relies on each compile starting with an empty sink.
    Session session;
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        ProgramPtr program = session.Compile(c.source, c.stage);
        const std::string expected = c.expected;
        if (expected[0] == '!')
        {
            EXPECT_FALSE(program) << c.what;
            // Only the first message is compared, with the leading mark cut off. Messages that
            // follow from the first error are not looked at.
            EXPECT_EQ(session.sink.First(), expected.substr(1)) << c.what;
            continue;
        }
        EXPECT_TRUE(program) << c.what << ": " << session.sink.First();
        // A program that failed to compile is null, and the checks below read its module, so the
        // case ends here after its failure is recorded.
        if (!program)
            continue;
        // Success also means silence: a case that compiles with a warning fails here.
        EXPECT_TRUE(session.sink.messages.empty()) << c.what;
        EXPECT_EQ(MainBlockText(program->Module()), expected) << c.what;
    }
}

// Opens a pixel shader and leaves its body open, so the text placed after it must bring the
// statements, the return and the closing brace. The macro is a string literal, which lets the
// compiler join it with the literal that follows.
#define PS_HEAD "float4 main(float4 c : COLOR) : SV_Target { "
// Declares one unsigned and one signed groupshared variable as destinations for the atomics. The
// body is left open here too, but needs no return.
#define CS_HEAD "groupshared uint g; groupshared int h; [numthreads(1, 1, 1)] void main() { "

// A result of the wrong type would show as a conversion (cvt) or a refusal.
TEST(CislIntrinsicCalls, MathCallsResolveToTheirTypesAndOperations)
{
    // The expected text writes operations by number, so bin18 is the one that mul becomes in both
    // orders. In the first case the float2x3 times c.xyz gives a float2, which is why r can be
    // assigned without a cvt and then widened by .xyxy. For degrees the factor 57.2958 is 180
    // divided by pi: a float takes it directly, while a float3 wraps it in vec so that both
    // operands have three components. The refusals fix which message comes first.
    const Case cases[] = {
        {"mul of a 2x3 matrix and a float3", Stage::Pixel,
         PS_HEAD "float2x3 m = float2x3(c.xyz, c.xyz); float2 r = mul(m, c.xyz); return r.xyxy; }",
         "c <- in:COLOR; m = rows(c.xyz, c.xyz); r = bin18(m, c.xyz); sv7 <- r.xyxy"},
        {"mul of a float3 and a 3x2 matrix", Stage::Pixel,
         PS_HEAD "float3x2 m = float3x2(c.xy, c.zw, c.xy); float2 r = mul(c.xyz, m); return r.xyxy; }",
         "c <- in:COLOR; m = rows(c.xy, c.zw, c.xy); r = bin18(c.xyz, m); sv7 <- r.xyxy"},
        {"mul of a 2x3 and a 3x4 matrix", Stage::Pixel,
         PS_HEAD
         "float2x3 a = float2x3(c.xyz, c.xyz); float3x4 b = float3x4(c, c, c); float2x4 r = mul(a, b); return c; }",
         "c <- in:COLOR; a = rows(c.xyz, c.xyz); b = rows(c, c, c); r = bin18(a, b); sv7 <- c"},
        // One-row and one-column matrices stay placeholders (no element), but a declaration
        // without an initialiser names them, and the vector forms of mul take them.
        {"mul of a float and a 1x4 matrix is a float4", Stage::Pixel,
         PS_HEAD "float1x4 m; float4 r = mul(c.x, m); return r; }", "c <- in:COLOR; r = bin18(c.x, m); sv7 <- r"},
        {"mul of a 1x3 matrix and a float3 is a float", Stage::Pixel,
         PS_HEAD "float1x3 m; float r = mul(m, c.xyz); return c; }", "c <- in:COLOR; r = bin18(m, c.xyz); sv7 <- c"},
        {"mul of a 4x1 matrix and a float is a float4", Stage::Pixel,
         PS_HEAD "float4x1 m; float4 r = mul(m, c.x); return r; }", "c <- in:COLOR; r = bin18(m, c.x); sv7 <- r"},
        {"a placeholder matrix takes no constructor", Stage::Pixel, PS_HEAD "float1x4 m = float1x4(c); return c; }",
         "!Expected 0 rows or 0 elements for matrix constructor.  Got: 1 values"},
        {"a placeholder matrix takes no operators", Stage::Pixel, PS_HEAD "float1x4 m; float1x4 r = m * 2; return c; }",
         "!Cannot use builtin operators on these types"},
        {"a placeholder matrix takes no scalar", Stage::Pixel, PS_HEAD "float1x4 m = 2; return c; }",
         "!Incompatible types in initializer for variable: m"},
        {"rcp is the reciprocal", Stage::Pixel, PS_HEAD "float3 r = rcp(c.xyz); return c; }",
         "c <- in:COLOR; r = un28(c.xyz); sv7 <- c"},
        {"degrees of a float3 spreads the constant", Stage::Pixel, PS_HEAD "float3 r = degrees(c.xyz); return c; }",
         "c <- in:COLOR; r = bin2(c.xyz, vec(57.2958f)); sv7 <- c"},
        {"degrees of a float multiplies by the constant", Stage::Pixel, PS_HEAD "float r = degrees(c.x); return c; }",
         "c <- in:COLOR; r = bin2(c.x, 57.2958f); sv7 <- c"},
        {"any of a float3 is a float", Stage::Pixel, PS_HEAD "float r = any(c.xyz); return c; }",
         "c <- in:COLOR; r = un48(c.xyz); sv7 <- c"},
        {"any of an int2 is an int", Stage::Pixel, PS_HEAD "int2 i = int2(1, 2); int r = any(i); return c; }",
         "c <- in:COLOR; i = vec(1, 2); r = un48(i); sv7 <- c"},
        {"isnan of a float2 is a float2", Stage::Pixel, PS_HEAD "float2 r = isnan(c.xy); return c; }",
         "c <- in:COLOR; r = un24(c.xy); sv7 <- c"},
        {"transpose of a bool2x3 is a bool3x2", Stage::Pixel,
         PS_HEAD
         "bool2x3 b = bool2x3(bool3(true, false, true), bool3(false, true, false)); bool3x2 r = transpose(b); return c; }",
         "c <- in:COLOR; b = rows(vec(true, false, true), vec(false, true, false)); r = un45(b); sv7 <- c"},
        {"cross of float2 values has no declaration", Stage::Pixel,
         PS_HEAD "float2 r = cross(c.xy, c.zw).xy; return c; }", "!No function named: 'cross' taking these args"},
        {"a user rcp of float3 makes the call ambiguous", Stage::Pixel,
         "float3 rcp(float3 x) { return x; } " PS_HEAD "float3 r = rcp(c.xyz); return c; }",
         "!Call to function 'rcp' is ambiguous.  Clarify argument types"},
        {"sincos is a statement", Stage::Pixel,
         PS_HEAD "float3 s = 0; float3 k = 0; sincos(c.xyz, s, k); return float4(s, k.x); }",
         "c <- in:COLOR; s = cvt(vec(0)); k = cvt(vec(0)); sincos(c.xyz, s, k); sv7 <- vec(s, k.x)"},
        // The analysis refuses the value before the IR is built.
        {"sincos has no value", Stage::Pixel,
         PS_HEAD "float3 s = 0; float3 k = 0; float3 r = sincos(c.xyz, s, k); return c; }",
         "!void function call may not be used as an R-Value"},
        {"refract of half3", Stage::Pixel, PS_HEAD "half3 h = c.xyz; half3 r = refract(h, h, c.x); return c; }",
         "c <- in:COLOR; h = cvt(c.xyz); r = sel(h, h, c.x); sv7 <- c"},
        // No scalar form: a float reaches every vector form, none better than the others.
        {"refract of floats", Stage::Pixel, PS_HEAD "float r = refract(c.x, c.y, c.z); return c; }",
         "!Call to function 'refract' is ambiguous.  Clarify argument types"},
    };
    // The count is taken from the array itself, so an added case runs without another edit.
    RunCases(cases, std::size(cases));
}

TEST(CislIntrinsicCalls, PixelConversionAtomicAndBarrierCalls)
{
    // The number after atomic or fetch is the operation, and the fetch form is the one that also
    // writes the previous value. Min and max are easy to swap: InterlockedMin must give 3 and
    // InterlockedMax 2. For the compare store the source order is destination, compare value, new
    // value, so (g, 1u, 2u) prints as value 2u with compare 1u. The pixel-only calls are refused
    // in other stages, whereas the group barrier is accepted in compute, pixel and vertex compiles
    // alike.
    const Case cases[] = {
        {"clip of a float4 discards below a zero construction", Stage::Pixel, PS_HEAD "clip(c); return c; }",
         "c <- in:COLOR; discard if bin7(c, vec(0f, 0f, 0f, 0f)); sv7 <- c"},
        {"clip of a bool2 generates nothing", Stage::Pixel,
         PS_HEAD "bool2 b = bool2(true, false); clip(b); return c; }", "c <- in:COLOR; b = vec(true, false); sv7 <- c"},
        {"clip outside the pixel stage", Stage::Vertex,
         "float4 main(float4 p : POSITION) : SV_Position { clip(p); return p; }", "!clip() only allowed in PS"},
        {"the sample count outside the pixel stage", Stage::Compute,
         "[numthreads(1, 1, 1)] void main() { uint n = GetRenderTargetSampleCount(); }",
         "!GetRenderTargetSampleCount() only allowed in PS"},
        {"a sample position outside the pixel stage", Stage::Vertex,
         "float4 main(float4 p : POSITION) : SV_Position { float2 s = GetRenderTargetSamplePosition(0); return p; }",
         "!GetRenderTargetSamplePosition() only allowed in PS"},
        {"a sample position of an int converts it", Stage::Pixel,
         PS_HEAD "int i = 1; float2 r = GetRenderTargetSamplePosition(i); return c; }",
         "c <- in:COLOR; i = 1; r = un55(cvt(i)); sv7 <- c"},
        {"asfloat of a uint3", Stage::Pixel, PS_HEAD "uint3 u = uint3(1, 2, 3); float3 r = asfloat(u); return c; }",
         "c <- in:COLOR; u = vec(1u, 2u, 3u); r = un52(u); sv7 <- c"},
        {"asint of an int", Stage::Pixel, PS_HEAD "int i = 1; int r = asint(i); return c; }",
         "c <- in:COLOR; i = 1; r = un53(i); sv7 <- c"},
        {"f16tof32 and f32tof16", Stage::Pixel, PS_HEAD "uint2 u = f32tof16(c.xy); float2 r = f16tof32(u); return c; }",
         "c <- in:COLOR; u = un51(c.xy); r = un50(u); sv7 <- c"},
        {"InterlockedMin is min and InterlockedMax max", Stage::Compute,
         CS_HEAD "InterlockedMin(g, 1u); InterlockedMax(g, 2u); InterlockedAdd(h, 3); }",
         "atomic3(g, 1u); atomic2(g, 2u); atomic0(h, 3)"},
        {"InterlockedCompareStore takes the compare value second", Stage::Compute,
         CS_HEAD "InterlockedCompareStore(g, 1u, 2u); }", "atomic6(g, 2u, compare 1u)"},
        {"InterlockedExchange writes the previous value", Stage::Compute,
         CS_HEAD "uint o = 0; InterlockedExchange(g, 5u, o); InterlockedOr(g, 4u, o); }",
         "o = 0u; fetch6(g, 5u, previous o); fetch4(g, 4u, previous o)"},
        {"a barrier in a compute compile", Stage::Compute,
         "[numthreads(1, 1, 1)] void main() { GroupMemoryBarrierWithGroupSync(); DeviceMemoryBarrier(); "
         "AllMemoryBarrierWithGroupSync(); }",
         "barrier0 sync; barrier1; barrier2 sync"},
        {"a barrier in a pixel compile", Stage::Pixel, PS_HEAD "GroupMemoryBarrierWithGroupSync(); return c; }",
         "c <- in:COLOR; barrier0 sync; sv7 <- c"},
        {"a barrier in a vertex compile", Stage::Vertex,
         "float4 main(float4 p : POSITION) : SV_Position { GroupMemoryBarrierWithGroupSync(); return p; }",
         "p <- in:POSITION; barrier0 sync; sv1 <- p"},
    };
    RunCases(cases, std::size(cases));
}

// Looks at the nodes themselves, because the block text shows neither the type of the discard
// condition nor whether two equal inputs are the same object.
TEST(CislIntrinsicCalls, ClipConditionIsScalarBoolAndSampleCountsAreDistinctInputs)
{
    Session session;
    ProgramPtr program = session.Compile(
        PS_HEAD
        "clip(c); uint a = GetRenderTargetSampleCount(); uint b = GetRenderTargetSampleCount(); return c * a * b; }");
    ASSERT_TRUE(program) << session.sink.First();
    std::vector<const CISL::IRValue*> counts;
    const CISL::IRDiscard* discard = nullptr;
    // Visits only the statements directly in the main block, which is enough here because the
    // shader has no nested blocks.
    for (CISL::IRStatement* statement : program->Module().m_mainBlock)
    {
        if (auto* d = dynamic_cast<const CISL::IRDiscard*>(statement))
            discard = d;
        // Picks the assignments whose value is directly a system value, which are the initialisers
        // of a and b. The copy of the COLOR input is not one, so it is not counted.
        if (auto* assign = dynamic_cast<const CISL::IRAssign*>(statement))
            if (dynamic_cast<const CISL::IRInputSystemValue*>(assign->m_pValue))
                counts.push_back(assign->m_pValue);
    }
    ASSERT_NE(discard, nullptr);
    ASSERT_NE(discard->m_pCondition, nullptr);
    // The argument of clip is a float4, yet the condition has to be a single bool: the discard
    // makes one decision for the pixel, not one per component.
    EXPECT_TRUE(discard->m_pCondition->m_pType->IsScalar() && discard->m_pCondition->m_pType->IsBool());
    ASSERT_EQ(counts.size(), 2u);
    // Two calls give two input nodes. They are not shared as constants are, so code that compares
    // them by address must not take them for the same value.
    EXPECT_NE(counts[0], counts[1]);
    for (const CISL::IRValue* count : counts)
        EXPECT_EQ(static_cast<const CISL::IRInputSystemValue*>(count)->m_nId, 15);
}

// Keeps each message's place.
class PlaceSink final : public CISL::MessageSink
{
public:
    // Internal errors and ordinary errors are kept in the same form, so the test sees both in the
    // order they arrive.
    void InternalError(const char* file, int line, const char* text) override { Keep(file, line, text); }
    void Error(const char* file, int line, const char* text) override { Keep(file, line, text); }
    // Warnings are dropped, so the message count at the end of the test counts errors only.
    void Warning(const char*, int, const char*) override {}
    // Formats a message as file(line): text. A null file name becomes an empty string first,
    // because building a std::string from a null pointer is undefined.
    void Keep(const char* file, int line, const char* text)
    {
        messages.push_back(std::string(file ? file : "") + "(" + std::to_string(line) + "): " + text);
    }
    std::vector<std::string> messages;
};

TEST(CislIntrinsicCalls, StageRefusalNamesTheCallsLine)
{
    // The sink is handed over only when the compiler is created, yet it receives the messages of
    // the later compile, so it must outlive the compiler. Declaring it first ensures that, since
    // locals are destroyed in reverse order.
    PlaceSink sink;
    TableHost host;
    CompilerPtr compiler(CISL::CreateCompiler(sink));
    std::string source = "float4 main(float4 p : POSITION) : SV_Position\n{\n    clip(p);\n    return p;\n}\n";
    ProgramPtr program(compiler->Compile(source.data(), "main", Stage::Vertex, host));
    EXPECT_FALSE(program);
    // Has to stop the test when nothing was reported, because the first message is read right
    // after it.
    ASSERT_FALSE(sink.messages.empty());
    const std::string& first = sink.messages[0];
    // Searches for the tail of the message, as the file name in front of it is not fixed by this
    // test.
    EXPECT_NE(first.find("(3): clip() only allowed in PS"), std::string::npos) << first;
    EXPECT_NE(first.find("(3)"), 0u) << first; // a file name comes first
    // The refusal must be the only error. A second one would mean that the compile went on and
    // reported a consequence of the same call.
    EXPECT_EQ(sink.messages.size(), 1u) << sink.messages.back();
}

} // namespace CislIntrinsicTableTests
