// Statements and expressions printed as Metal: intrinsics, reads, samples and writes of
// textures, operators, atomics, dimensions and control flow, and the markers of constructs
// without a Metal form.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"
#include "ShaderCompiler/Cisl/Tests/MetalTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace MetalExpressionTests
{
using CISL::Stage;
using CislCompileTest::ProgramPtr;
using CislCompileTest::Session;
using MetalTest::CountOf;
using MetalTest::NumberingProvider;

// A failed compile is returned as text instead of an assertion, so the calling test fails on its
// own expectation and shows the first message of the sink. The provider is new for each call, so
// binding numbers start at 0 again. Only the text is handed on; a test that needs the result of
// the print calls PrintProgram itself.
std::string MetalOf(const std::string& source, Stage stage = Stage::Pixel)
{
    Session session;
    ProgramPtr program = session.Compile(source, stage);
    if (!program)
        return "compile failed: " + session.sink.First();
    NumberingProvider provider;
    return MetalTest::PrintProgram(*program, provider).text;
}

// A pixel shader whose body is given, with two float3 and two int inputs.
std::string PixelBody(const std::string& body)
{
    // The body has to return for itself, and anything it returns is converted to float4. Expected
    // texts therefore contain conversions the body doesn't spell out, such as float4 ( ... )
    // around a scalar sum.
    return MetalOf("float4 main(float3 a : TEXCOORD0, float3 b : TEXCOORD1, int i : COLOR0, int j : COLOR1) : "
                   "SV_Target { " +
                   body + " }");
}

// One statement of a texture shader's body, as printed.
std::string TextureBody(const std::string& body)
{
    // Every resource is declared for each body, used or not, so a row can pick the kind it needs
    // by its letter. The element type of t is float2, which is what makes its samples print with
    // .xy after the call.
    return MetalOf("Texture2D<float2> t; Texture3D<float4> v; Texture2DArray<float4> l; TextureCube<float4> q; "
                   "SamplerState s; Texture2DMS<float4> m; float4 main(float2 uv : TEXCOORD0) : SV_Target { " +
                   body + " }");
}

TEST(MetalExpressions, IntrinsicsPrintAsTheirMetalForms)
{
    // The expected text is compared character by character, including the odd spaces around
    // brackets and commas. It starts right after the assignment to the output and ends with the
    // line break, so it covers the whole returned expression. Constants are printed with six
    // decimals: 180/pi becomes 57.295776f and pi/180 becomes 0.017453f.
    struct Row
    {
        const char* body;
        const char* printed;
    } rows[] = {
        // degrees is a product with the constant spread over the vector.
        {"return float4(degrees(a), 1);", "float4 ((a * float3 (57.295776f )) , 1.000000f );\n"},
        {"return float4(radians(a), 1);", "float4 ((a * float3 (0.017453f )) , 1.000000f );\n"},
        {"return float4(rcp(a), 1);", "float4 (( 1 / (a)) , 1.000000f );\n"},
        {"return float4(mad(a, b, a), 1);", "float4 ((a*b + a) , 1.000000f );\n"},
        {"return float4(lerp(a, b, 0.5), 1);", "float4 (mix( a , b , float3 (0.500000f )) , 1.000000f );\n"},
        {"return float4(frac(a) + ddx(a), 1);", "float4 ((fract( a) + dfdx( a)) , 1.000000f );\n"},
        {"return float4(a, i % j) + fmod(a.x, b.x);", "(float4 (a , float ((i % j ))) + float4 (fmod(a.x , b.x )));\n"},
        {"return any(a) + all(a);", "float4 ((any(a != 0 ) + all(a != 0 )));\n"},
        {"return float4(max(a, b), dot(a, b));", "float4 (max(a , b ) , dot(a , b ));\n"},
        {"return float4(asfloat(asuint(a)), 1);", "float4 (_CISL_AsFloat(_CISL_AsUInt(a)) , 1.000000f );\n"},
    };
    // The shader is compiled a second time only when the expectation fails, because the streamed
    // operands are not evaluated otherwise.
    for (const Row& row : rows)
        EXPECT_EQ(CountOf(PixelBody(row.body), std::string("_out.SV_TARGET0  = ") + row.printed), 1u)
            << row.body << "\n"
            << PixelBody(row.body);
}

TEST(MetalExpressions, FmaAndMadPrintAlike)
{
    // fma has double overloads only, so both take doubles here.
    const std::string mad = PixelBody("double d = a.x; double e = b.x; return float4(mad(d, e, d), 0, 0, 1);");
    // The two bodies differ in nothing but the intrinsic's name, so the whole texts can be
    // compared below, not just the one expression.
    const std::string fma = PixelBody("double d = a.x; double e = b.x; return float4(fma(d, e, d), 0, 0, 1);");
    // This has to hold as well as the equality: two failed compiles could return the same message
    // and would then compare equal.
    EXPECT_EQ(CountOf(mad, "(d*e + d)"), 1u) << mad;
    EXPECT_EQ(fma, mad);
}

TEST(MetalExpressions, TextureReadsAndSamplesNarrowToTheirResultType)
{
    // In the array rows the one coordinate vector is printed once for each part taken from it. For
    // l.Load(int4(1, 2, 3, 4)) the xy part (1, 2) is the texel, z = 3 the slice and w = 4 the mip
    // level, while SampleBias takes xy as the position and casts z to uint for the slice.
    struct Row
    {
        const char* body;
        const char* printed;
    } rows[] = {
        {"return float4(t.Sample(s, uv), 0, 1);", "float4 (t.sample(s,uv) .xy , 0.000000f  , 1.000000f );"},
        {"return float4(t.SampleLevel(s, uv, 2), 0, 1);",
         "float4 (t.sample(s,uv, ::metal::level(2.000000f )) .xy , 0.000000f  , 1.000000f );"},
        {"return l.SampleBias(s, float3(uv, 1), 0.5);",
         "l.sample(s,(float3 (uv , 1.000000f )).xy , uint((float3 (uv , 1.000000f )).z), "
         "::metal::bias(0.500000f )) ;"},
        // A 3D read keeps all three coordinates.
        {"return v.Load(int4(1, 2, 3, 0), int3(1, 0, 0));",
         "v.read(uint3(int3(uint4 (int4 (1  , 2  , 3  , 0 )).xyz) + int3 (1  , 0  , 0 )) , "
         "uint4 (int4 (1  , 2  , 3  , 0 )).w);"},
        {"return l.Load(int4(1, 2, 3, 4));",
         "l.read(uint2(uint4 (int4 (1  , 2  , 3  , 4 )).xy) , uint4 (int4 (1  , 2  , 3  , 4 )).z , "
         "uint4 (int4 (1  , 2  , 3  , 4 )).w);"},
        {"return m.Load(int2(1, 2), 3);", "m.read(uint2(uint2 (int2 (1  , 2 ))),3 );"},
        // The gather channel becomes Metal's component; cubes take no offset before it.
        {"return l.GatherGreen(s, float3(uv, 1));",
         "l.gather(s,(float3 (uv , 1.000000f )).xy , uint((float3 (uv , 1.000000f )).z),int2(0), "
         "::metal::component::y) ;"},
        {"return q.GatherBlue(s, float3(uv, 1));", "q.gather(s,float3 (uv , 1.000000f ), ::metal::component::z) ;"},
        {"return float4(t.Gather(s, uv, int2(1, 1)).xy, 0, 1);",
         "float4 (t.gather(s,uv,int2 (1  , 1 )) .xy.xy , 0.000000f  , 1.000000f );"},
    };
    for (const Row& row : rows)
    {
        // The text is kept because it is both searched and shown on failure. These rows end at the
        // semicolon, so what follows the statement on its line is not checked.
        const std::string text = TextureBody(row.body);
        EXPECT_EQ(CountOf(text, std::string("_out.SV_TARGET0  = ") + row.printed), 1u) << row.body << "\n" << text;
    }
}

TEST(MetalExpressions, DimensionQueriesAreCompleteAssignments)
{
    // One call with three out arguments becomes three statements, as Metal has a separate query
    // for each size. Searching for them as a single piece also fixes their order and that nothing
    // is printed between them.
    const std::string text = TextureBody("uint w, h, n; m.GetDimensions(w, h, n); return w + h + n;");
    EXPECT_EQ(CountOf(text, "    w = m.get_width();\n    h = m.get_height();\n    n = m.get_num_samples();\n"), 1u)
        << text;
}

TEST(MetalExpressions, ControlFlowPrintsBlocksAndLeavesOutAnEmptyElse)
{
    // Two ifs but one else in the source: the count of a single "else" below shows that the first
    // if, which has no else branch, doesn't print an empty one.
    const std::string text = PixelBody("float4 r = 0; if (i > j) r = 1; if (i < j) r = 2; else r = 3; "
                                       "clip(a.x); return r;");
    EXPECT_EQ(CountOf(text, "else\n"), 1u) << text;
    // The line holding only spaces before the closing brace is part of the printer's layout and
    // has to match too. The integer 1 is first spread to int4 and then converted to the float4
    // type of r.
    EXPECT_EQ(CountOf(text, "\n    if( (i > j) )\n    {\n        r = float4 (int4 (1 ));\n        \n    }\n"), 1u)
        << text;
    // clip has no direct counterpart and becomes a test for a value below zero that guards the
    // discard, so a value of exactly 0 keeps the pixel.
    EXPECT_EQ(CountOf(text, "    if( (a.x < 0.000000f ))\n        discard_fragment();\n"), 1u) << text;
    const std::string sincos = PixelBody("float s, c; sincos(a.x, s, c); return s + c;");
    // Metal's sincos returns the sine and writes the cosine through its second argument, so the
    // three-argument call turns into an assignment to s with c passed on.
    EXPECT_EQ(CountOf(sincos, "    s = sincos( a.x , c);\n"), 1u) << sincos;
}

TEST(MetalExpressions, WritesAtomicsAndBarriersOfAComputeShader)
{
    NumberingProvider provider;
    // The flag changes two places in the text: the declaration becomes texturecube_array, and the
    // slice of each write is split into face and cube. A slice of 8 would give face 8 % 6 = 2 of
    // cube 8 / 6 = 1.
    provider.textureFlags["f"] = CISL::kMetalCubeArrayView;
    // Without an entry here the provider would answer 4, a float4 buffer, and u would not be
    // declared as a pointer to uint. Both settings have to be in place before the program is
    // printed.
    provider.typedFormats["u"] = 1;
    Session session;
    ProgramPtr program = session.Compile("RWTexture2D<float2> o; RWTexture2DArray<float4> f; RWBuffer<uint> u; "
                                         "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { o[id.xy] = "
                                         "float2(1, 2); f[id] = 1; uint p; "
                                         "InterlockedExchange(u[0], 5, p); InterlockedCompareStore(u[1], 1, 2); "
                                         "InterlockedMax(u[2], p); u[3] = p; "
                                         "AllMemoryBarrier(); DeviceMemoryBarrierWithGroupSync(); }",
                                         Stage::Compute);
    // The program is dereferenced next, so a failed compile has to end the test here.
    ASSERT_TRUE(program) << session.sink.First();
    const std::string text = MetalTest::PrintProgram(*program, provider).text;
    // Textures and buffers are counted separately: o takes texture 0 and f texture 1, while u
    // starts again at buffer 0. The leading spaces and line ends in the pieces show that each
    // operation is a statement of its own.
    const char* pieces[] = {
        "texturecube_array<float, access::write> f [[texture(1)]]",
        "device uint* u [[buffer(0)]]",
        // Values are widened to four components; a cube-array view splits the slice.
        "    o.write(float4(float2 (1.000000f  , 2.000000f ),0,0),id.xy);\n",
        "    f.write(float4 (int4 (1 )),id.xy,id.z % 6u , id.z / 6u );\n",
        "    p = atomic_exchange_explicit( ((device atomic_uint*)&u[0u ]) , 5u , memory_order_relaxed );\n",
        "    atomic_compare_exchange_weak_explicit( (device atomic_uint*)&u[1u ] , &1u  , 2u , "
        "memory_order_relaxed, "
        "memory_order_relaxed) ;\n",
        "    atomic_fetch_max_explicit( ((device atomic_uint*)&u[2u ]) , p, memory_order_relaxed );\n",
        "    u[3u ] = p;\n",
        "\n    threadgroup_barrier(::metal::mem_flags::mem_device_and_threadgroup);\n",
        "\n    threadgroup_barrier(::metal::mem_flags::mem_device);\n",
    };
    // Each piece is looked for on its own, so this checks that it occurs exactly once but not the
    // order of the statements.
    for (const char* piece : pieces)
        EXPECT_EQ(CountOf(text, piece), 1u) << piece << "\n" << text;
}

TEST(MetalExpressions, ARefusedTextureArrayStoreIsReportedAndPrintingGoesOn)
{
    NumberingProvider provider;
    provider.rwTextureAnswers = 1; // the parameter is bound, the store's query is refused
    Session session;
    ProgramPtr program = session.Compile("RWTexture2DArray<float4> f; RWBuffer<float> after; "
                                         "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) "
                                         "{ f[id] = 1; after[0] = 2; }",
                                         Stage::Compute);
    ASSERT_TRUE(program) << session.sink.First();
    const MetalTest::MetalText metal = MetalTest::PrintProgram(*program, provider);
    // A refusal inside the body is reported but doesn't fail the print, unlike a refused
    // parameter, which stops it before the body.
    EXPECT_TRUE(metal.printed);
    EXPECT_EQ(provider.errors, std::vector<std::string>{"Error returned trying to get UAV texture description"});
    // The marker stands alone in place of the store; the next statement follows it.
    EXPECT_EQ(CountOf(metal.text, "    ?BADCODE?after[0u ] = 2.000000f ;\n"), 1u) << metal.text;
}

// Nodes that source text cannot make, built by hand.
struct HandBuilt
{
    // The types and locals are raw pointers obtained from the module, and nothing here frees them.
    // The types are looked up first because each local is made with one of them.
    HandBuilt() : module(Stage::Compute)
    {
        f = module.m_types.FindType("float");
        f3 = module.m_types.FindType("float3");
        b3 = module.m_types.FindType("bool3");
        x = module.MakeLocal(f, "x");
        y = module.MakeLocal(f, "y");
        flags = module.MakeLocal(b3, "flags");
    }
    // The two overloads let a test print whatever a Make or Add call returns; the static type of
    // the pointer selects the matching PrintNode. All prints of one object share its provider.
    std::string Print(CISL::IRValue* value) { return MetalTest::PrintNode(value, provider); }
    std::string Print(CISL::IRStatement* statement) { return MetalTest::PrintNode(statement, provider); }

    CISL::IRModule module;
    NumberingProvider provider;
    const CISL::Type* f;
    const CISL::Type* f3;
    const CISL::Type* b3;
    CISL::IRVariable* x;
    CISL::IRVariable* y;
    CISL::IRVariable* flags;
};

TEST(MetalExpressions, OperatorsWithoutAMetalFormPrintTheMarkerAlone)
{
    // The marker is matched letter for letter, spelling included, so it must stay the same as the
    // string the printer writes.
    HandBuilt built;
    const std::string marker = "$ERROR!  UNIMPLEMENETED OPERATOR$";
    // Operator codes are plain signed integers, so negative and very large ones can be put into a
    // node. For each of these the marker is the whole output and neither operand is printed.
    for (int32_t code : {28, 99, -1})
        EXPECT_EQ(built.Print(built.module.MakeBinaryOp(built.f, code, built.x, built.y)), marker) << code;
    for (int32_t code : {56, -2})
        EXPECT_EQ(built.Print(built.module.MakeUnaryOp(built.f, code, built.x)), marker) << code;
    // A select follows the same rule: with this code its three operands are all dropped.
    EXPECT_EQ(built.Print(built.module.MakeSelect(built.f, 7, built.x, built.y, built.x)), marker);
    // Inside a larger expression the marker stands once for the one operation.
    CISL::IRValue* inner = built.module.MakeBinaryOp(built.f, 40, built.x, built.y);
    // The inner code 40 is refused while the outer code 0 is a plain addition, so only the inner
    // operation is replaced and the sum around it stays intact.
    EXPECT_EQ(built.Print(built.module.MakeBinaryOp(built.f, 0, inner, built.x)), "(" + marker + " + x)");
    // A boolean vector needs no comparison with zero.
    EXPECT_EQ(built.Print(built.module.MakeUnaryOp(built.f, 48, built.flags)), "any(flags)");
    // Metal's any and all take booleans, so a float operand is compared with zero first, even when
    // it is a scalar like x.
    EXPECT_EQ(built.Print(built.module.MakeUnaryOp(built.f, 49, built.x)), "all(x != 0 )");
}

TEST(MetalExpressions, StatementsWithoutAMetalFormPrintBadCode)
{
    HandBuilt built;
    // The block only serves to create the statements. Each Add call returns the new statement,
    // which is printed alone, without the block around it.
    CISL::StatementBlock* block = built.module.NewBlock();
    // Metal has atomics of int and uint only.
    EXPECT_EQ(built.Print(built.module.AddAtomic(block, 0, built.x, built.y, nullptr)), "?BADCODE?");
    CISL::IRVariable* counter = built.module.MakeLocal(built.module.m_types.FindType("int"), "counter");
    // The counter is an int, a type the next expectation accepts, so here it is the operation code
    // 7 that leads to the marker.
    EXPECT_EQ(built.Print(built.module.AddAtomic(block, 7, counter, counter, nullptr)), "?BADCODE?");
    // With null as the last argument the call is printed as a bare statement, without an
    // assignment in front.
    EXPECT_EQ(built.Print(built.module.AddAtomic(block, 1, counter, counter, nullptr)),
              "atomic_fetch_and_explicit( ((device atomic_int*)&counter) , counter, memory_order_relaxed );\n");
    // A refused barrier keeps the semicolon and the blank line of a normal one, whereas a refused
    // atomic prints nothing after its marker.
    EXPECT_EQ(built.Print(built.module.AddBarrier(block, 3, false)), "?BADCODE?;\n\n");
    EXPECT_EQ(built.Print(built.module.AddBarrier(block, 0, true)),
              "\nthreadgroup_barrier(::metal::mem_flags::mem_threadgroup);\n\n");
}

} // namespace MetalExpressionTests
