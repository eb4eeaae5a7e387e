// The methods of texture and buffer objects: one table of overloads, each row naming the
// object kinds it belongs to, and one lowering that hands the call to the IR factory by the
// method's id.
#include "ShaderCompiler/Cisl/ObjectMethods.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace CISL
{
namespace
{

// Gives texture and buffer objects their callable methods and later turns calls to them into IR.
// RegisterObjectMethods picks the table rows whose mask holds the object's kind, resolves their
// type names through the kind's shape, and appends arena records to the object's list. Each record
// gets its numeric id from its name when it is built. At a call, ObjectMethod::Lower switches on
// that id alone and passes the arguments to the IR factory, so the name table, the id constants
// and the switch must agree.
struct MethodId
{
    const char* name;
    int32_t id;
};

// Searched in order; the colour forms of Gather and GatherCmp share ids with their plain form.
constexpr MethodId kObjectMethodIds[] = {
    {"Sample", 0},
    {"SampleLevel", 1},
    {"SampleBias", 2},
    {"SampleCmp", 3},
    {"SampleCmpLevelZero", 4},
    {"SampleGrad", 5},
    {"Gather", 6},
    {"GatherRed", 6},
    {"GatherGreen", 7},
    {"GatherBlue", 8},
    {"GatherAlpha", 9},
    {"GatherCmp", 10},
    {"GatherCmpRed", 10},
    {"GatherCmpGreen", 11},
    {"GatherCmpBlue", 12},
    {"GatherCmpAlpha", 13},
    {"CalculateLevelOfDetail", 14},
    {"CalculateLevelOfDetailUnclamped", 15},
    {"GetDimensions", 16},
    {"GetSamplePosition", 17},
    {"Load", 18},
    {"IncrementCounter", 19},
    {"DecrementCounter", 20},
    {"Append", 21},
    {"Consume", 22},
};

// The ids Lower tells apart, repeated by hand from kObjectMethodIds, so a change in one needs the
// same change in the other. The gather ids must stay consecutive because Lower tests them as
// ranges and subtracts the first.
enum MethodIdNumber : int32_t
{
    kSample = 0,
    kSampleLevel = 1,
    kSampleBias = 2,
    kSampleCmp = 3,
    kSampleCmpLevelZero = 4,
    kSampleGrad = 5,
    kGatherFirst = 6,
    kGatherLast = 9,
    kGatherCmpFirst = 10,
    kGatherCmpLast = 13,
    kLod = 14,
    kLodUnclamped = 15,
    kGetDimensions = 16,
    kLoad = 18,
    kIncrementCounter = 19,
    kDecrementCounter = 20,
};

// What a row's method yields, turned into a type by ReturnType. Dimensions also marks a row that
// expands into several records.
enum class Returns : uint8_t
{
    Element,
    Float,
    UInt,
    Nothing,    // Append
    Dimensions, // the four GetDimensions overloads, void
};

// Sets one bit per kind, numbered by the enum value. With Texture2D 0, Texture3D 1 and
// Texture2DArray 3, kWithOffsets is 1 + 2 + 8 = 11. The sixteen shapes in kKindShapes fill the
// mask, so one more kind would be cut off by the cast and needs a wider type.
constexpr uint16_t Kinds(std::initializer_list<ObjectKind> kinds)
{
    uint16_t mask = 0;
    for (ObjectKind kind : kinds)
        mask = static_cast<uint16_t>(mask | (1u << static_cast<int>(kind)));
    return mask;
}

using K = ObjectKind;
constexpr uint16_t kAllSampled =
    Kinds({K::Texture2D, K::Texture3D, K::TextureCube, K::Texture2DArray, K::TextureCubeArray});
constexpr uint16_t kNoThreeD = Kinds({K::Texture2D, K::TextureCube, K::Texture2DArray, K::TextureCubeArray});
// Cube kinds stay out of this mask: their shape has no offset or load-coordinate type for the "O"
// and "C" parameters to resolve to.
constexpr uint16_t kWithOffsets = Kinds({K::Texture2D, K::Texture3D, K::Texture2DArray});
constexpr uint16_t kFlatOffsets = Kinds({K::Texture2D, K::Texture2DArray});

// Parameter types by name; "L" location, "G" gradient, "O" offset and "C" load coordinates
// stand for the kind's own types, "T" for the element type.
struct MethodRow
{
    uint16_t kinds;
    // Must also stand in kObjectMethodIds; otherwise the record gets id -1 and Lower refuses the
    // call.
    const char* name;
    Returns returns;
    // Unused entries are null and skipped at registration. SampleGrad with an offset fills all
    // five: sampler, location, two gradients, offset.
    const char* parameters[5];
};

// Rows in registration order; within one kind the records keep this order.
constexpr MethodRow kMethodRows[] = {
    {kFlatOffsets, "CalculateLevelOfDetail", Returns::Float, {"sampler", "float2"}},
    {kFlatOffsets, "CalculateLevelOfDetailUnclamped", Returns::Float, {"sampler", "float2"}},
    {kWithOffsets, "Load", Returns::Element, {"C"}},
    {kAllSampled, "Sample", Returns::Element, {"sampler", "L"}},
    {kAllSampled, "SampleBias", Returns::Element, {"sampler", "L", "float"}},
    {kNoThreeD, "SampleCmp", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kNoThreeD, "SampleCmpLevelZero", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kAllSampled, "SampleLevel", Returns::Element, {"sampler", "L", "float"}},
    {kAllSampled, "SampleGrad", Returns::Element, {"sampler", "L", "G", "G"}},
    {kNoThreeD, "Gather", Returns::Element, {"sampler", "L"}},
    {kNoThreeD, "GatherRed", Returns::Element, {"sampler", "L"}},
    {kNoThreeD, "GatherGreen", Returns::Element, {"sampler", "L"}},
    {kNoThreeD, "GatherBlue", Returns::Element, {"sampler", "L"}},
    {kNoThreeD, "GatherAlpha", Returns::Element, {"sampler", "L"}},
    {kNoThreeD, "GatherCmp", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kNoThreeD, "GatherCmpRed", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kNoThreeD, "GatherCmpGreen", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kNoThreeD, "GatherCmpBlue", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kNoThreeD, "GatherCmpAlpha", Returns::Element, {"SamplerComparisonState", "L", "float"}},
    {kWithOffsets, "Load", Returns::Element, {"C", "O"}},
    {kWithOffsets, "Sample", Returns::Element, {"sampler", "L", "O"}},
    {kWithOffsets, "SampleBias", Returns::Element, {"sampler", "L", "float", "O"}},
    {kFlatOffsets, "SampleCmp", Returns::Element, {"SamplerComparisonState", "L", "float", "O"}},
    {kFlatOffsets, "SampleCmpLevelZero", Returns::Element, {"SamplerComparisonState", "L", "float", "O"}},
    {kWithOffsets, "SampleLevel", Returns::Element, {"sampler", "L", "float", "O"}},
    {kWithOffsets, "SampleGrad", Returns::Element, {"sampler", "L", "G", "G", "O"}},
    {kFlatOffsets, "Gather", Returns::Element, {"sampler", "L", "O"}},
    {kFlatOffsets, "GatherCmp", Returns::Element, {"SamplerComparisonState", "L", "float", "O"}},
    {kAllSampled, "GetDimensions", Returns::Dimensions, {}},
    // The other kinds, each in its own order.
    {Kinds({K::Texture2DMS, K::Texture2DMSArray}), "GetDimensions", Returns::Dimensions, {}},
    {Kinds({K::Texture2DMS}), "Load", Returns::Element, {"uint2", "int"}},
    {Kinds({K::Texture2DMSArray}), "Load", Returns::Element, {"uint3", "int"}},
    {Kinds({K::Buffer, K::StructuredBuffer, K::RWBuffer, K::RWStructuredBuffer}), "Load", Returns::Element, {"uint"}},
    {Kinds({K::RWTexture2D}), "Load", Returns::Element, {"uint3"}},
    {Kinds({K::RWTexture2DArray, K::RWTexture3D}), "Load", Returns::Element, {"uint4"}},
    {Kinds({K::RWTexture2D, K::RWTexture2DArray, K::RWTexture3D}), "GetDimensions", Returns::Dimensions, {}},
    {Kinds({K::RWStructuredBuffer}), "IncrementCounter", Returns::UInt, {}},
    {Kinds({K::RWStructuredBuffer}), "DecrementCounter", Returns::UInt, {}},
    {Kinds({K::AppendStructuredBuffer}), "Append", Returns::Nothing, {"T"}},
    {Kinds({K::ConsumeStructuredBuffer}), "Consume", Returns::Element, {}},
};

// The kind's own location, gradient, offset and load-coordinate types, and the number of
// dimensions GetDimensions reports.
struct KindShape
{
    // For array kinds the location has one component more than the gradient, for the layer:
    // Texture2DArray samples at a float3 but takes float2 gradients.
    const char* location;
    const char* gradient;
    const char* offset;
    const char* coordinates;
    // Count of outputs in the overloads without a level; 0 for kinds that have no GetDimensions
    // row.
    int dimensions;
};

// Indexed by the ObjectKind value, so rows must follow the enum's order. A null name means that no
// row of kMethodRows uses that letter for the kind; a new row that does must fill it in here.
constexpr KindShape kKindShapes[kObjectKindCount] = {
    {"float2", "float2", "int2", "uint3", 2},  // Texture2D
    {"float3", "float3", "int3", "uint4", 3},  // Texture3D
    {"float3", "float3", nullptr, nullptr, 2}, // TextureCube
    {"float3", "float2", "int2", "uint4", 3},  // Texture2DArray
    {"float4", "float3", nullptr, nullptr, 3}, // TextureCubeArray
    {nullptr, nullptr, nullptr, nullptr, 3},   // Texture2DMS
    {nullptr, nullptr, nullptr, nullptr, 4},   // Texture2DMSArray
    {nullptr, nullptr, nullptr, nullptr, 0},   // Buffer
    {nullptr, nullptr, nullptr, nullptr, 0},   // StructuredBuffer
    {nullptr, nullptr, nullptr, nullptr, 2},   // RWTexture2D
    {nullptr, nullptr, nullptr, nullptr, 2},   // RWTexture2DArray
    {nullptr, nullptr, nullptr, nullptr, 0},   // RWBuffer
    {nullptr, nullptr, nullptr, nullptr, 0},   // RWStructuredBuffer
    {nullptr, nullptr, nullptr, nullptr, 3},   // RWTexture3D
    {nullptr, nullptr, nullptr, nullptr, 0},   // AppendStructuredBuffer
    {nullptr, nullptr, nullptr, nullptr, 0},   // ConsumeStructuredBuffer
};

class ObjectMethod final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override;
};
// InitObjectMethod builds an ObjectMethod in storage allocated for a BuiltinFunction, so the class
// may override methods but must not add fields.
static_assert(sizeof(ObjectMethod) == sizeof(BuiltinFunction));

const Type* ParameterType(const char* name, const KindShape& shape, const Type* element, const TypeTable& types)
{
    // A one-character name is a placeholder, filled from the kind's shape or by the element type;
    // longer names, and letters not listed, go to the type table as written. The second character
    // is read only once the first is known not to be the terminator.
    if (name[0] != '\0' && name[1] == '\0')
    {
        switch (name[0])
        {
        case 'L':
            return types.FindType(shape.location);
        case 'G':
            return types.FindType(shape.gradient);
        case 'O':
            return types.FindType(shape.offset);
        case 'C':
            return types.FindType(shape.coordinates);
        case 'T':
            return element;
        default:
            break;
        }
    }
    return types.FindType(name);
}

// The four GetDimensions overloads for n dimensions: n uint outputs; a uint level then n + 1
// uint outputs; the same with floats.
void AddDimensionOverloads(PointerList& methods, const TypeTable& types, int dimensions, Arena& arena)
{
    // For two dimensions this yields, in order, (out uint, out uint), (uint, out uint, out uint,
    // out uint) and the same pair with float. The extra output in the level form is the one past
    // the plain sizes.
    for (const char* scalar : {"uint", "float"})
    {
        const Type* type = types.FindType(scalar);
        for (bool withLevel : {false, true})
        {
            BuiltinFunction* method =
                InitObjectMethod(AllocateBuiltinFunctions(arena, 1), "GetDimensions", types.Void());
            if (withLevel)
                method->AddParameter(type);
            for (int i = 0; i < dimensions + (withLevel ? 1 : 0); ++i)
                method->AddParameter(type, true);
            methods.Push(static_cast<Signature*>(method), arena);
        }
    }
}

// Void and null differ here: the GetDimensions records get the table's void type, while Append's
// record carries a null return type.
const Type* ReturnType(Returns returns, const Type* element, const TypeTable& types)
{
    switch (returns)
    {
    case Returns::Element:
        return element;
    case Returns::Float:
        return types.FindType("float");
    case Returns::UInt:
        return types.FindType("uint");
    case Returns::Dimensions:
        return types.Void();
    case Returns::Nothing:
        break;
    }
    return nullptr;
}

void Report(const CallContext& context, const char* text)
{
    if (context.sink)
        context.sink->Error(context.callNode ? context.callNode->file : "no_file",
                            context.callNode ? context.callNode->line : 0, text);
}

// Returns true when the call was lowered. The value goes into context.result through the reference
// below, typed by the record's own return type; a false return means the method produced no IR.
bool ObjectMethod::Lower(CallContext& context) const
{
    IRModule& factory = *context.factory;
    IRValue* const* arguments = context.arguments;
    const auto count = static_cast<uint32_t>(context.argumentCount);
    const Type* type = m_pReturnType;
    IRValue*& result = context.result;
    switch (m_nId)
    {
    case kSample:
        result = factory.MakeSample(type, arguments, count);
        return true;
    case kSampleLevel:
        result = factory.MakeSampleLevel(type, arguments, count);
        return true;
    case kSampleBias:
        result = factory.MakeSampleBias(type, arguments, count);
        return true;
    case kSampleCmp:
    case kSampleCmpLevelZero:
        // Both comparison forms share one factory call, and the last argument tells it whether the
        // level-zero form was meant.
        result = factory.MakeSampleCmp(type, arguments, count, m_nId == kSampleCmpLevelZero);
        return true;
    case kSampleGrad:
        result = factory.MakeSampleGrad(type, arguments, count);
        return true;
    case kLod:
    case kLodUnclamped:
        result = factory.MakeCalculateLod(type, arguments, count);
        return true;
    case kGetDimensions:
        // This call has no value: the query is added to the current block as a statement and
        // writes to its output arguments, so result is left alone.
        factory.AddGetDimensions(context.block, arguments, count);
        return true;
    case kLoad:
        result = factory.MakeTextureLoadOp(type, arguments, count);
        return true;
    case kIncrementCounter:
    case kDecrementCounter:
        // A missing request counts as not allowing counters. In that case the error is reported
        // and result is cleared before the call fails.
        if (context.request && context.request->AllowsHiddenCounters())
        {
            result = factory.MakeZero(type);
            return true;
        }
        Report(context, "UAV hidden counters are not supported!");
        result = nullptr;
        return false;
    default:
        break;
    }
    // The distance from the first id is the colour channel: GatherBlue has id 8, so 8 - 6 = 2,
    // while Gather and GatherRed both give 0.
    if (m_nId >= kGatherFirst && m_nId <= kGatherLast)
    {
        result = factory.MakeGather(type, arguments, count, m_nId - kGatherFirst);
        return true;
    }
    if (m_nId >= kGatherCmpFirst && m_nId <= kGatherCmpLast)
    {
        result = factory.MakeGatherCmp(type, arguments, count, m_nId - kGatherFirst);
        return true;
    }
    return false; // Append and Consume have no lowering
}

} // namespace

// Exact, case-sensitive match; the first entry wins and an unknown name gives -1. The name must
// not be null, as strcmp reads it.
int32_t ObjectMethodId(const char* name)
{
    for (const MethodId& entry : kObjectMethodIds)
        if (std::strcmp(entry.name, name) == 0)
            return entry.id;
    return -1;
}

// Constructs the record in place and allocates nothing itself, so record must point to storage
// that is large enough and aligned for a BuiltinFunction and outlives the returned pointer.
BuiltinFunction* InitObjectMethod(void* record, const char* name, const Type* returnType)
{
    return new (record) ObjectMethod(name, returnType, ObjectMethodId(name));
}

void RegisterObjectMethods(ObjectType& object, const TypeTable& types, Arena& arena)
{
    const int kind = static_cast<int>(object.m_eKind);
    // Guards both the shift by kind and the index into kKindShapes. An object of another kind
    // keeps its method list unchanged.
    if (kind < 0 || kind >= kObjectKindCount)
        return;
    const KindShape& shape = kKindShapes[kind];
    for (const MethodRow& method : kMethodRows)
    {
        if (!(method.kinds & (1u << kind)))
            continue;
        if (method.returns == Returns::Dimensions)
        {
            // One row becomes four records here, placed in the list at the row's own position.
            AddDimensionOverloads(object.m_methods, types, shape.dimensions, arena);
            continue;
        }
        BuiltinFunction* record = InitObjectMethod(AllocateBuiltinFunctions(arena, 1), method.name,
                                                   ReturnType(method.returns, object.m_pElement, types));
        // Parameters are added in call order. For Texture2DArray the row Sample with "sampler",
        // "L", "O" becomes sampler, float3, int2.
        for (const char* parameter : method.parameters)
            if (parameter)
                record->AddParameter(ParameterType(parameter, shape, object.m_pElement, types));
        object.m_methods.Push(static_cast<Signature*>(record), arena);
    }
}

} // namespace CISL
