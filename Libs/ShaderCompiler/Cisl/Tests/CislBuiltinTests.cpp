// Records of object methods and intrinsics: the overloads each object kind registers, the
// lowering of method calls into texture nodes, and the operation each intrinsic becomes.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislBuiltinTests
{

using CISL::BuiltinFunction;
using CISL::CallContext;
using CISL::ConstantValue;
using CISL::IRModule;
using CISL::IRValue;
using CISL::ObjectKind;
using CISL::Stage;

class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char* file, int line, const char* text) override { Add("internal", file, line, text); }
    void Error(const char* file, int line, const char* text) override { Add("error", file, line, text); }
    void Warning(const char* file, int line, const char* text) override { Add("warning", file, line, text); }
    void Add(const char* kind, const char* file, int line, const char* text)
    {
        messages.push_back(std::string(kind) + " " + file + "(" + std::to_string(line) + "): " + text);
    }
    std::vector<std::string> messages;
};

class Request : public CISL::CompileRequest
{
public:
    explicit Request(bool counters) : m_counters(counters) {}
    bool AllowsHiddenCounters() const override { return m_counters; }

private:
    bool m_counters;
};

const char* const kTypeNames[] = {
    "float", "float2", "float3", "float4", "int",   "int2", "int3",    "int4",
    "uint",  "uint2",  "uint3",  "uint4",  "half4", "void", "sampler", "SamplerComparisonState"};

std::string TypeName(const CISL::TypeTable& types, const CISL::Type* type)
{
    if (!type)
        return "none";
    for (const char* name : kTypeNames)
        if (types.FindType(name) == type)
            return name;
    return "?";
}

// "Name(a,out b):result" for every method of the object type, one per line.
std::string Signatures(CISL::TypeTable& types, ObjectKind kind, const char* element = "float4")
{
    const CISL::ObjectType* object = types.GetObjectType(kind, types.FindType(element));
    std::string text;
    for (void* entry : *object->GetMethodTable())
    {
        const auto* method = static_cast<const BuiltinFunction*>(static_cast<const CISL::Signature*>(entry));
        text += method->m_pName;
        text += "(";
        for (uint64_t i = 0; i < method->GetParameterCount(); ++i)
            text += std::string(i ? "," : "") + (method->IsOutParameter(i) ? "out " : "") +
                    TypeName(types, method->GetParameterType(i));
        text += "):" + TypeName(types, method->m_pReturnType) + "\n";
    }
    return text;
}

constexpr const char* kDimensionsOf2 = "GetDimensions(out uint,out uint):void\n"
                                       "GetDimensions(uint,out uint,out uint,out uint):void\n"
                                       "GetDimensions(out float,out float):void\n"
                                       "GetDimensions(float,out float,out float,out float):void\n";

TEST(CislObjectMethods, EachKindRegistersItsOverloadsInOrder)
{
    CISL::TypeTable types;
    // A cube has no Load and no offset forms.
    EXPECT_EQ(Signatures(types, ObjectKind::TextureCube),
              std::string("Sample(sampler,float3):float4\n"
                          "SampleBias(sampler,float3,float):float4\n"
                          "SampleCmp(SamplerComparisonState,float3,float):float4\n"
                          "SampleCmpLevelZero(SamplerComparisonState,float3,float):float4\n"
                          "SampleLevel(sampler,float3,float):float4\n"
                          "SampleGrad(sampler,float3,float3,float3):float4\n"
                          "Gather(sampler,float3):float4\n"
                          "GatherRed(sampler,float3):float4\n"
                          "GatherGreen(sampler,float3):float4\n"
                          "GatherBlue(sampler,float3):float4\n"
                          "GatherAlpha(sampler,float3):float4\n"
                          "GatherCmp(SamplerComparisonState,float3,float):float4\n"
                          "GatherCmpRed(SamplerComparisonState,float3,float):float4\n"
                          "GatherCmpGreen(SamplerComparisonState,float3,float):float4\n"
                          "GatherCmpBlue(SamplerComparisonState,float3,float):float4\n"
                          "GatherCmpAlpha(SamplerComparisonState,float3,float):float4\n") +
                  kDimensionsOf2);
    // A 3D texture has no comparison and no gather forms.
    EXPECT_EQ(Signatures(types, ObjectKind::Texture3D),
              "Load(uint4):float4\n"
              "Sample(sampler,float3):float4\n"
              "SampleBias(sampler,float3,float):float4\n"
              "SampleLevel(sampler,float3,float):float4\n"
              "SampleGrad(sampler,float3,float3,float3):float4\n"
              "Load(uint4,int3):float4\n"
              "Sample(sampler,float3,int3):float4\n"
              "SampleBias(sampler,float3,float,int3):float4\n"
              "SampleLevel(sampler,float3,float,int3):float4\n"
              "SampleGrad(sampler,float3,float3,float3,int3):float4\n"
              "GetDimensions(out uint,out uint,out uint):void\n"
              "GetDimensions(uint,out uint,out uint,out uint,out uint):void\n"
              "GetDimensions(out float,out float,out float):void\n"
              "GetDimensions(float,out float,out float,out float,out float):void\n");

    struct Case
    {
        ObjectKind kind;
        std::string signatures;
    };
    const Case cases[] = {
        {ObjectKind::Texture2DMS, "GetDimensions(out uint,out uint,out uint):void\n"
                                  "GetDimensions(uint,out uint,out uint,out uint,out uint):void\n"
                                  "GetDimensions(out float,out float,out float):void\n"
                                  "GetDimensions(float,out float,out float,out float,out float):void\n"
                                  "Load(uint2,int):float4\n"},
        {ObjectKind::Buffer, "Load(uint):float4\n"},
        {ObjectKind::RWStructuredBuffer, "Load(uint):float4\nIncrementCounter():uint\nDecrementCounter():uint\n"},
        {ObjectKind::RWTexture2DArray, std::string("Load(uint4):float4\n") + kDimensionsOf2},
        {ObjectKind::AppendStructuredBuffer, "Append(float4):none\n"},
        {ObjectKind::ConsumeStructuredBuffer, "Consume():float4\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Signatures(types, c.kind), c.signatures) << static_cast<int>(c.kind);
}

TEST(CislObjectMethods, TwoDimensionalKindsKeepTheirOwnLocationTypes)
{
    CISL::TypeTable types;
    const std::string flat = Signatures(types, ObjectKind::Texture2D);
    const std::string layered = Signatures(types, ObjectKind::Texture2DArray);
    // The level of detail takes a float2 location on both; the array's other forms a float3.
    EXPECT_EQ(flat.rfind("CalculateLevelOfDetail(sampler,float2):float\n"
                         "CalculateLevelOfDetailUnclamped(sampler,float2):float\n"
                         "Load(uint3):float4\n",
                         0),
              0u)
        << flat;
    EXPECT_EQ(layered.rfind("CalculateLevelOfDetail(sampler,float2):float\n", 0), 0u) << layered;
    EXPECT_NE(layered.find("SampleGrad(sampler,float3,float2,float2,int2):float4\n"), std::string::npos) << layered;
    EXPECT_NE(flat.find("GatherCmp(SamplerComparisonState,float2,float,int2):float4\n"), std::string::npos) << flat;
    EXPECT_EQ(std::count(flat.begin(), flat.end(), '\n'), 32);
    EXPECT_EQ(Signatures(types, ObjectKind::TextureCubeArray).find(",int"), std::string::npos); // no offset forms
}

// One module with a 2D texture, samplers and the operands of the calls below.
struct MethodCall
{
    MethodCall()
    {
        float4 = types().FindType("float4");
        texture = module.MakeResource(types().GetObjectType(ObjectKind::Texture2D, float4), "tex");
        sampler = module.MakeSampler(types().SamplerState(), "smp");
        uv = module.MakeLocal(types().FindType("float2"), "uv");
        scalar = module.GetConstant(ConstantValue::Float(0.5f));
        offset = module.MakeLocal(types().FindType("int2"), "offset");
        node.file = "calls.cisl";
        node.line = 12;
        context.sink = &sink;
        context.callNode = &node;
        context.factory = &module;
        context.block = &module.m_mainBlock;
    }
    CISL::TypeTable& types() { return module.m_types; }
    // The registered method of that name and parameter count on the texture.
    const BuiltinFunction* Method(const IRValue* object, const char* name, uint64_t parameters)
    {
        for (void* entry : *object->m_pType->GetMethodTable())
        {
            const auto* method = static_cast<const BuiltinFunction*>(static_cast<const CISL::Signature*>(entry));
            if (std::string(method->m_pName) == name && method->GetParameterCount() == parameters)
                return method;
        }
        return nullptr;
    }
    bool Call(const BuiltinFunction* method, std::vector<IRValue*> arguments)
    {
        args = std::move(arguments);
        context.arguments = args.data();
        context.argumentCount = args.size();
        context.result = nullptr;
        return method->Lower(context);
    }

    IRModule module{Stage::Pixel};
    const CISL::Type* float4 = nullptr;
    IRValue* texture = nullptr;
    IRValue* sampler = nullptr;
    IRValue* uv = nullptr;
    IRValue* scalar = nullptr;
    IRValue* offset = nullptr;
    CISL::ParseNode node{};
    RecordingSink sink;
    CallContext context;
    std::vector<IRValue*> args;
};

TEST(CislObjectMethods, FifthArgumentsAreOffsetsBesideTheirLevelBiasOrReference)
{
    MethodCall call;
    ASSERT_TRUE(call.Call(call.Method(call.texture, "SampleLevel", 4),
                          {call.texture, call.sampler, call.uv, call.scalar, call.offset}));
    auto* level = static_cast<CISL::IRSampleLevel*>(call.context.result);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_pLevel, call.scalar);
    EXPECT_EQ(level->m_pOffset, call.offset);
    EXPECT_EQ(level->m_pType, call.float4);

    ASSERT_TRUE(call.Call(call.Method(call.texture, "SampleBias", 4),
                          {call.texture, call.sampler, call.uv, call.scalar, call.offset}));
    auto* bias = static_cast<CISL::IRSampleBias*>(call.context.result);
    EXPECT_EQ(bias->m_pBias, call.scalar);
    EXPECT_EQ(bias->m_pOffset, call.offset);

    for (const char* name : {"SampleCmp", "SampleCmpLevelZero"})
    {
        ASSERT_TRUE(call.Call(call.Method(call.texture, name, 4),
                              {call.texture, call.sampler, call.uv, call.scalar, call.offset}));
        auto* compare = static_cast<CISL::IRSampleCmp*>(call.context.result);
        EXPECT_EQ(compare->m_pCompare, call.scalar) << name;
        EXPECT_EQ(compare->m_pOffset, call.offset) << name;
        EXPECT_EQ(compare->m_bLevelZero, std::string(name) == "SampleCmpLevelZero") << name;
    }
    EXPECT_EQ(static_cast<CISL::IRVariable*>(call.texture)->m_nFlags & CISL::IRVariable::kFlagComparisonSampled, 1u);

    // Gather's colour forms pick channels 0 to 3, GatherCmp's 4 to 7.
    ASSERT_TRUE(call.Call(call.Method(call.texture, "GatherBlue", 2), {call.texture, call.sampler, call.uv}));
    EXPECT_EQ(static_cast<CISL::IRGather*>(call.context.result)->m_nChannel, 2);
    ASSERT_TRUE(
        call.Call(call.Method(call.texture, "GatherCmpAlpha", 3), {call.texture, call.sampler, call.uv, call.scalar}));
    EXPECT_EQ(static_cast<CISL::IRGatherCmp*>(call.context.result)->m_nChannel, 7);
    EXPECT_TRUE(call.sink.messages.empty());
}

TEST(CislObjectMethods, HiddenCountersNeedTheRequestsConsent)
{
    MethodCall call;
    CISL::IRValue* buffer =
        call.module.MakeRWResource(call.types().GetObjectType(ObjectKind::RWStructuredBuffer, call.float4), "items");
    const BuiltinFunction* increment = call.Method(buffer, "IncrementCounter", 0);
    ASSERT_NE(increment, nullptr);

    EXPECT_FALSE(call.Call(increment, {buffer}));
    EXPECT_EQ(call.context.result, nullptr);
    ASSERT_EQ(call.sink.messages.size(), 1u);
    EXPECT_EQ(call.sink.messages[0], "error calls.cisl(12): UAV hidden counters are not supported!");

    Request allowed(true);
    call.context.request = &allowed;
    ASSERT_TRUE(call.Call(increment, {buffer}));
    auto* zero = static_cast<CISL::IRConstant*>(call.context.result);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->m_value.m_eKind, CISL::ScalarKind::UInt);
    EXPECT_TRUE(zero->m_value.IsZero());

    // Append and Consume have no lowering.
    CISL::IRValue* queue =
        call.module.MakeRWResource(call.types().GetObjectType(ObjectKind::AppendStructuredBuffer, call.float4), "q");
    EXPECT_FALSE(call.Call(call.Method(queue, "Append", 1), {queue, call.scalar}));
}

TEST(CislObjectMethods, IdsFollowTheNames)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {{"Sample", 0},        {"GatherRed", 6},       {"Gather", 6},
                          {"GatherCmpRed", 10}, {"GatherCmpAlpha", 13}, {"GetDimensions", 16},
                          {"Load", 18},         {"Consume", 22},        {"sample", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CISL::ObjectMethodId(c.name), c.id) << c.name;
}

// --- Intrinsics ---

struct IntrinsicCall : MethodCall
{
    void* Record() { return CISL::AllocateBuiltinFunctions(module.m_nodeArena, 1); }
};

TEST(CislIntrinsics, DegreesAndRadiansAreProductsWithAFloatConstant)
{
    IntrinsicCall call;
    const CISL::Type* float3 = call.types().FindType("float3");
    IRValue* angle = call.module.MakeLocal(float3, "angle");
    struct Case
    {
        int32_t id;
        const char* name;
        uint32_t bits;
    };
    for (const Case& c : {Case{14, "degrees", 0x42652EE0u}, Case{24, "radians", 0x3C8EFA35u}})
    {
        const BuiltinFunction* record =
            CISL::InitUnaryIntrinsicWithParameter(call.Record(), c.id, c.name, float3, float3);
        ASSERT_TRUE(call.Call(record, {angle})) << c.name;
        auto* product = static_cast<CISL::IRBinaryOp*>(call.context.result);
        EXPECT_EQ(product->m_nOperation, 2) << c.name;
        EXPECT_EQ(product->m_pType, float3);
        EXPECT_EQ(product->m_pLeft, angle);
        auto* spread = static_cast<CISL::IRVectorConstruct*>(product->m_pRight);
        EXPECT_EQ(spread->m_pType, float3);
        ASSERT_EQ(spread->m_nCount, 1u);
        auto* constant = static_cast<CISL::IRConstant*>(spread->m_aValues[0]);
        EXPECT_EQ(constant->m_value.m_eKind, CISL::ScalarKind::Float);
        EXPECT_EQ(std::bit_cast<uint32_t>(constant->m_value.AsFloat()), c.bits) << c.name;
    }
    // A scalar result multiplies by the constant itself.
    const CISL::Type* scalar = call.types().FindType("float");
    ASSERT_TRUE(call.Call(CISL::InitUnaryIntrinsic(call.Record(), 14, "degrees", scalar), {call.scalar}));
    EXPECT_EQ(static_cast<CISL::IRBinaryOp*>(call.context.result)->m_pRight->m_pType, scalar);
}

TEST(CislIntrinsics, IdsBecomeTheirOperationCodes)
{
    IntrinsicCall call;
    const CISL::Type* float3 = call.types().FindType("float3");
    IRValue* a = call.module.MakeLocal(float3, "a");
    IRValue* b = call.module.MakeLocal(float3, "b");
    IRValue* c = call.module.MakeLocal(float3, "c");
    struct Case
    {
        int arity;
        int32_t id;
        int32_t code; // -1: the call is refused
    };
    const Case cases[] = {
        {1, 0, 5},   {1, 13, 18}, {1, 15, 19}, {1, 23, 27}, {1, 25, 28}, {1, 46, 49},
        {1, 47, -1}, {1, -1, -1}, {2, 0, 4},   {2, 1, 19},  {2, 8, 26},  {2, 9, 27},
        {2, 10, -1}, {3, 0, 1},   {3, 1, 1},   {3, 2, 2},   {3, 6, 6},   {3, 7, -1},
    };
    for (const Case& t : cases)
    {
        void* record = call.Record();
        const BuiltinFunction* function = t.arity == 1   ? CISL::InitUnaryIntrinsic(record, t.id, "f", float3)
                                          : t.arity == 2 ? CISL::InitBinaryIntrinsic(record, t.id, "f", float3)
                                                         : CISL::InitTernaryIntrinsic(record, t.id, "f", float3);
        const bool lowered = call.Call(function, {a, b, c});
        EXPECT_EQ(lowered, t.code >= 0) << t.arity << " " << t.id;
        if (!lowered)
            continue;
        IRValue* result = call.context.result;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_pType, float3);
        const int32_t code = t.arity == 1   ? static_cast<CISL::IRUnaryOp*>(result)->m_nOperation
                             : t.arity == 2 ? static_cast<CISL::IRBinaryOp*>(result)->m_nOperation
                                            : static_cast<CISL::IRSelect*>(result)->m_nOperation;
        EXPECT_EQ(code, t.code) << t.arity << " " << t.id;
    }
}

TEST(CislIntrinsics, MulTakesTheMatrixProductOnlyWithAMatrix)
{
    IntrinsicCall call;
    const CISL::Type* float4 = call.types().FindType("float4");
    const CISL::Type* float3 = call.types().FindType("float3");
    IRValue* vector = call.module.MakeLocal(float4, "v");
    IRValue* matrix = call.module.MakeLocal(call.types().FindType("float4x4"), "m");
    IRValue* u = call.module.MakeLocal(float3, "u");

    ASSERT_TRUE(call.Call(CISL::InitMulIntrinsic(call.Record(), float4), {vector, matrix}));
    EXPECT_EQ(static_cast<CISL::IRBinaryOp*>(call.context.result)->m_nOperation, 18);
    EXPECT_EQ(static_cast<CISL::IRBinaryOp*>(call.context.result)->m_pLeft, vector);
    ASSERT_TRUE(call.Call(CISL::InitMulIntrinsic(call.Record(), float3), {u, u}));
    EXPECT_EQ(static_cast<CISL::IRBinaryOp*>(call.context.result)->m_nOperation, 2);
}

TEST(CislIntrinsics, SinCosWritesTwoTargetsOrReportsTheCall)
{
    IntrinsicCall call;
    const CISL::Type* float3 = call.types().FindType("float3");
    const BuiltinFunction* sincos = CISL::InitSinCosIntrinsic(call.Record(), call.types().Void(), float3);
    EXPECT_STREQ(sincos->m_pName, "sincos");
    ASSERT_EQ(sincos->GetParameterCount(), 3u);
    EXPECT_FALSE(sincos->IsOutParameter(0));
    EXPECT_TRUE(sincos->IsOutParameter(1));
    EXPECT_TRUE(sincos->IsOutParameter(2));
    EXPECT_EQ(sincos->GetParameterType(3), nullptr);

    IRValue* angle = call.module.MakeLocal(float3, "angle");
    IRValue* s = call.module.MakeLocal(float3, "s");
    IRValue* c = call.module.MakeLocal(float3, "c");
    ASSERT_TRUE(call.Call(sincos, {angle, s, c}));
    EXPECT_EQ(call.context.result, nullptr);
    ASSERT_EQ(call.module.m_mainBlock.Count(), 1u);
    auto* statement = static_cast<CISL::IRSinCos*>(*call.module.m_mainBlock.begin());
    EXPECT_EQ(statement->m_pAngle, angle);
    EXPECT_EQ(statement->m_pSine, s);
    EXPECT_EQ(statement->m_pCosine, c);

    // A constant cannot take the sine; two arguments are too few.
    EXPECT_FALSE(call.Call(sincos, {angle, call.scalar, c}));
    EXPECT_FALSE(call.Call(sincos, {angle, s}));
    ASSERT_EQ(call.sink.messages.size(), 2u);
    EXPECT_EQ(call.sink.messages[0], "internal calls.cisl(12): Bad call to sincos");
    EXPECT_EQ(call.module.m_mainBlock.Count(), 1u);
}

TEST(CislIntrinsics, RecordsKeepTheirParametersAndSitAligned)
{
    IntrinsicCall call;
    const CISL::Type* half4 = call.types().FindType("half4");
    BuiltinFunction* lerp = CISL::InitTernaryIntrinsic(call.Record(), 4, "lerp", half4);
    EXPECT_TRUE(lerp->IsBuiltin());
    EXPECT_EQ(lerp->GetParameterCount(), 0u);
    for (int i = 0; i < 10; ++i)
        lerp->AddParameter(half4);
    EXPECT_EQ(lerp->GetParameterCount(), BuiltinFunction::kMaxParameters);
    EXPECT_EQ(lerp->GetParameterType(7), half4);

    // Records sit 16-byte aligned one after another.
    void* records = CISL::AllocateBuiltinFunctions(call.module.m_nodeArena, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records) % 16, 0u);
    EXPECT_EQ(CISL::kBuiltinRecordBytes % 16, 0u);
    BuiltinFunction* last = CISL::InitMulIntrinsic(CISL::BuiltinRecordAt(records, 2), half4);
    EXPECT_STREQ(last->m_pName, "mul");
}

} // namespace CislBuiltinTests
