// Globals, constant sets and stage signatures: system values and user semantics per stage,
// duplicate semantics, interpolation modes, global constants and row-major members.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include <gtest/gtest.h>

namespace CislSignatureTests
{
using namespace CislCompileTest;
using CISL::Stage;

// Compiles small CISL sources through a Session and checks what comes out, either as the printed
// text of the module's main block or as the first message left in the sink. The table-driven tests
// push all their rows through one session, so a row depends on First() answering for the latest
// compile. The other tests read the module itself: outputs, constants and constant sets. A refused
// source gives a program that tests false, so that is checked before Module() is used.
struct Case
{
    // Printed with a failed check, since all rows share the same assertion lines.
    const char* what;
    Stage stage;
    const char* source;
    const char* expected; // the main block, or "!" and the first message
};

// In the expected text, "x <- y" loads an input before the body or stores an output after it. For
// "p <- sv1; sv7 <- p", parameter p is loaded from system value 1 and the returned value goes to
// system value 7. User semantics print by name, as in:NAME and out:NAME.
TEST(CislSignature, SemanticsPerStage)
{
    // The stage decides as much as the name does: BLAH is refused as a vertex input but becomes
    // in:BLAH in a pixel shader. Semantics match without regard to case, so TEXCOORD0 and
    // texcoord0 clash, and the message quotes the second spelling as it was written.
    const Case cases[] = {
        {"vertex id in any case", Stage::Vertex, "float4 main(uint id : sv_VertexId) : SV_Position { return id; }",
         "id <- sv2; sv1 <- cvt(vec(id))"},
        {"position is no vertex input", Stage::Vertex,
         "float4 main(float4 p : SV_Position) : SV_Position { return p; }",
         "!Input semantic 'SV_Position' is not allowed in this shader."},
        {"a pixel shader's target", Stage::Pixel, "float4 main(float4 p : SV_Position) : SV_Target { return p; }",
         "p <- sv1; sv7 <- p"},
        {"no user outputs from a pixel shader", Stage::Pixel, "float4 main(float4 c : COLOR) : TEXCOORD0 { return c; }",
         "!Output semantic: 'TEXCOORD0' is not allowed in this shader"},
        {"a compute shader's thread id", Stage::Compute,
         "RWBuffer<uint> o; [numthreads(8, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { o[id.x] = id.y; }",
         "id <- sv11; store(o, id.x, id.y)"},
        {"no outputs from a compute shader", Stage::Compute,
         "[numthreads(8, 1, 1)] void main(out float4 o : SV_Target) { o = 1; }",
         "!Output semantic: 'SV_Target' is not allowed in this shader"},
        {"an unknown vertex semantic", Stage::Vertex, "float4 main(float4 b : BLAH) : SV_Position { return b; }",
         "!Input semantic 'BLAH' is not allowed in this shader."},
        {"an unknown pixel semantic", Stage::Pixel, "float4 main(float4 b : BLAH) : SV_Target { return b; }",
         "b <- in:BLAH; sv7 <- b"},
        {"one semantic twice in a struct, case aside", Stage::Pixel,
         "struct In { float2 a : TEXCOORD0; float2 b : texcoord0; }; float4 main(In i) : SV_Target { return i.a.xyxy; }",
         "!Input semantic: 'texcoord0' has been declared twice in the same shader"},
        {"an input without semantic", Stage::Pixel, "float4 main(float4 c) : SV_Target { return c; }",
         "!'c' is missing semantics"},
        {"a return value without semantic", Stage::Pixel, "float4 main(float4 c : COLOR) { return c; }",
         "!Function 'main' is missing semantics"},
        {"an output semantic twice", Stage::Vertex,
         "float4 main(float4 p : POSITION, out float4 q : SV_Position) : SV_Position { q = p; return p; }",
         "!Output semantic: 'SV_Position' has been declared twice in the same shader"},
        {"a matrix is no signature type", Stage::Vertex,
         "float4 main(float4x4 m : POSITION) : SV_Position { return m[0]; }",
         "!Only scalar and vector types, or structs thereof, are allowed in shader signatures."},
        {"a vertex shader's struct output", Stage::Vertex,
         "struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; }; "
         "Out main(float4 p : POSITION) { Out o; o.pos = p; o.uv = p.xy; return o; }",
         "p <- in:POSITION; o.pos = p; o.uv = p.xy; sv1 <- o.pos; out:TEXCOORD0 <- o.uv"},
        {"an out parameter is written after the body", Stage::Vertex,
         "void main(float4 p : POSITION, out float4 q : SV_Position, inout float2 t : TEXCOORD0) { q = p; t = t * 2; }",
         "p <- in:POSITION; t <- in:TEXCOORD0; q = p; t = bin2(t, cvt(vec(2))); sv1 <- q; out:TEXCOORD0 <- t"},
        {"a read-write buffer in a vertex shader", Stage::Vertex,
         "RWBuffer<float4> o; float4 main(float4 p : POSITION) : SV_Position { o[0] = p; return p; }",
         "! 'o' : This type of UAV is not allowed in this shader type on this target"},
    };
    // Shared by all rows, so an error left over from a refused row would show up in the next row's
    // First().
    Session session;
    for (const Case& c : cases)
    {
        ProgramPtr program = session.Compile(c.source, c.stage);
        const std::string expected = c.expected;
        // Only the marker is cut off. In the last row the blank after "!" stays, so the expected
        // message itself begins with a space.
        if (expected[0] == '!')
        {
            EXPECT_FALSE(program) << c.what;
            EXPECT_EQ(session.sink.First(), expected.substr(1)) << c.what;
            // A refused row has no module whose main block could be printed.
            continue;
        }
        // ASSERT and not EXPECT, because the next line dereferences the program. A failure here
        // ends the test, so the rows after it are not run.
        ASSERT_TRUE(program) << c.what << ": " << session.sink.First();
        EXPECT_EQ(MainBlockText(program->Module()), expected) << c.what;
    }
}

// The struct has one output per modifier, plus SV_Position, which the loop leaves out because
// system values are not IROutputSemantic nodes.
TEST(CislSignature, InterpolationModesOfUserOutputs)
{
    Session session;
    ProgramPtr program = session.Compile(
        "struct Out { float4 pos : SV_Position; nointerpolation float a : TEXCOORD0; centroid noperspective float b : "
        "TEXCOORD1; sample float c : TEXCOORD2; linear float d : TEXCOORD3; }; "
        "Out main(float4 p : POSITION) { Out o; o.pos = p; o.a = p.x; o.b = p.y; o.c = p.z; o.d = p.w; return o; }",
        Stage::Vertex);
    ASSERT_TRUE(program) << session.sink.First();
    std::vector<std::pair<std::string, int>> modes;
    // The modes are gathered in the order of m_outputs and compared as a vector, so a change in
    // output order fails the test as well.
    for (const CISL::IROutput* output : program->Module().m_outputs)
        if (!output->IsSystemValue())
        {
            // The downcast holds only because IsSystemValue() was ruled out just before.
            const auto* semantic = static_cast<const CISL::IROutputSemantic*>(output);
            modes.emplace_back(semantic->m_pSemantic, semantic->m_nInterpolation);
        }
    // In source order: nointerpolation gives 6, centroid with noperspective gives the single value
    // 3, sample gives 4 and linear gives 0.
    const std::vector<std::pair<std::string, int>> expected = {
        {"TEXCOORD0", 6}, {"TEXCOORD1", 3}, {"TEXCOORD2", 4}, {"TEXCOORD3", 0}};
    EXPECT_EQ(modes, expected);
}

// A scalar constant is replaced by its value at each use, while an array constant stays in the
// module with an initializer tree, since it can be indexed.
TEST(CislSignature, GlobalConstantsBecomeValuesOrInitializedConstants)
{
    Session session;
    // No stage is passed, so Compile's default applies. It has to accept COLOR as input and
    // SV_Target as output, as the pixel rows above do.
    ProgramPtr program = session.Compile("static const float k = 2; static const float arr[2] = {1, 2}; "
                                         "float4 main(float4 c : COLOR) : SV_Target { return c * k * arr[1]; }");
    ASSERT_TRUE(program) << session.sink.First();
    const CISL::IRModule& module = program->Module();
    // The product nests to the left: c * k is the inner bin2, with k already turned into 2f and
    // widened to a vector, and arr[1] is still an indexed read.
    EXPECT_EQ(MainBlockText(module), "c <- in:COLOR; sv7 <- bin2(bin2(c, vec(2f)), vec(arr[1u]))");
    // Once k is folded into its use, no variable of that name may remain.
    for (const CISL::IRVariable* variable : module.m_variables)
        EXPECT_STRNE(variable->m_pName, "k");
    // Must hold before begin() is dereferenced on the next line.
    ASSERT_EQ(module.m_constants.Count(), 1u);
    const CISL::IRVariable* arr = *module.m_constants.begin();
    EXPECT_STREQ(arr->m_pName, "arr");
    ASSERT_NE(arr->m_pInitializer, nullptr);
    // The kind is checked first because the cast below does no checking of its own.
    ASSERT_EQ(arr->m_pInitializer->InitKind(), CISL::IRInitializer::kArray);
    const auto* tree = static_cast<const CISL::IRArrayInitializer*>(arr->m_pInitializer);
    ASSERT_EQ(tree->m_nCount, 2u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(tree->m_ppElements[i]->InitKind(), CISL::IRInitializer::kScalar);
        // The source wrote the integers 1 and 2; the tree holds them already converted to the
        // float element type, in source order.
        EXPECT_EQ(ValueText(static_cast<const CISL::IRScalarInitializer*>(tree->m_ppElements[i])->m_pValue),
                  i == 0 ? "1f" : "2f");
    }

    // An empty expected text means that the source must fail with some message, whose wording is
    // left open.
    const Case refused[] = {
        {"a struct constant", Stage::Pixel,
         "struct S { float a; }; static const S s = (S)0; float4 main(float4 c : COLOR) : SV_Target { return c; }",
         "internal: not implemented yet"},
        {"an array constant with too few entries", Stage::Pixel,
         "static const float a[3] = {1, 2}; float4 main(float4 c : COLOR) : SV_Target { return c; }", ""},
    };
    for (const Case& c : refused)
    {
        ProgramPtr failed = session.Compile(c.source, c.stage);
        EXPECT_FALSE(failed) << c.what;
        EXPECT_FALSE(session.sink.messages.empty()) << c.what;
        // Tests the first character, which is the terminator when the expected text is empty.
        if (*c.expected)
        {
            EXPECT_EQ(session.sink.First(), c.expected) << c.what;
        }
    }
}

// The flag is kept for a matrix and for an array of matrices. On the vector tint the row_major
// keyword compiles but leaves the flag at 0.
TEST(CislSignature, RowMajorFlagOnlyOnMatrixMembers)
{
    Session session;
    ProgramPtr program = session.Compile(
        "cbuffer Frame { row_major float4x4 world; row_major float4x4 bones[2]; float4x4 view; row_major float4 tint; }; "
        "float4 main(float4 p : POSITION) : SV_Position { return mul(world, p) + mul(bones[1], p) + mul(view, p) + tint; }",
        Stage::Vertex);
    // Both sources declare the same Frame and read all four members, so the checks below hold
    // whichever one compiled.
    if (!program)
    {
        // Without the math intrinsics registered, the members are read without mul.
        program = session.Compile(
            "cbuffer Frame { row_major float4x4 world; row_major float4x4 bones[2]; float4x4 view; row_major float4 tint; }; "
            "float4 main(float4 p : POSITION) : SV_Position { return world[0] + bones[1][0] + view[0] + tint + p; }",
            Stage::Vertex);
    }
    ASSERT_TRUE(program) << session.sink.First();
    // Guards the dereference of begin() on the next line.
    ASSERT_EQ(program->Module().m_constantSets.Count(), 1u);
    const CISL::IRConstantSet* set = *program->Module().m_constantSets.begin();
    std::vector<std::pair<std::string, int>> flags;
    for (const CISL::ConstantSetMemberEntry& member : set->m_members)
        flags.emplace_back(member.m_pName, member.m_bRowMajor);
    // Members are expected in declaration order. The flag is compared as an int, hence 1 and 0.
    const std::vector<std::pair<std::string, int>> expected = {{"world", 1}, {"bones", 1}, {"view", 0}, {"tint", 0}};
    EXPECT_EQ(flags, expected);
}

} // namespace CislSignatureTests
