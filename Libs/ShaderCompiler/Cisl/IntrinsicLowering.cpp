// The intrinsic records and their lowering: unary, binary and ternary math functions read
// their operation code from a table by id; mul picks the component or the matrix product;
// sincos appends a statement.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/ConstantValue.h"
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"

#include <bit>
#include <new>

namespace CISL
{
namespace
{

// Both markers are negative, so they cannot clash with the operation codes in the tables, which
// start at 1.
constexpr int32_t kNoCode = -1;
constexpr int32_t kProduct = -2; // degrees and radians: a product with a constant
// These two are binary operation codes. Unary codes are numbered separately: 18 in kUnaryCodes is
// exp2, here it is the matrix product.
constexpr int32_t kComponentProduct = 2;
constexpr int32_t kMatrixProduct = 18;

// Unary ids 0 to 46 to operation codes.
constexpr int32_t kUnaryCodes[] = {
    5,  6,  7,  8,  9,  10, 11, 12, 13, 14,       15, 16, 17, 18, kProduct, // acos .. exp2, degrees
    19, 20, 21, 22, 23, 24, 25, 26, 27, kProduct,                           // floor .. log2, radians
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37,       38, 39, 40, 41, 42,       43, 44, 45, 46, 47, 48, 49, // rcp .. all
};
// The id is the index, so a lost or extra entry would shift the codes of all ids after it. Id 15,
// floor, reads code 19, and id 46, all, reads code 49.
static_assert(sizeof(kUnaryCodes) / sizeof(kUnaryCodes[0]) == 47);

// Binary ids 0 to 9: fmod, atan2, pow, step, max, min, cross, reflect, dot, distance.
constexpr int32_t kBinaryCodes[] = {4, 19, 20, 21, 22, 23, 24, 25, 26, 27};
// Ternary ids 0 to 6: fma, mad, clamp, smoothstep, lerp, faceforward, refract.
constexpr int32_t kTernaryCodes[] = {1, 1, 2, 3, 4, 5, 6};

// Written as bit patterns so that the exact float is fixed and does not depend on how a decimal
// literal is rounded.
constexpr uint32_t kDegreesBits = 0x42652EE0; // the float nearest 180 / pi
constexpr uint32_t kRadiansBits = 0x3C8EFA35; // the float nearest pi / 180
// Must stay the index of the first kProduct entry in kUnaryCodes. The other one, id 24, takes the
// radians factor simply by not being this id.
constexpr int32_t kDegreesId = 14;

// N comes from the table itself, so the bound follows its length; an id outside it gives kNoCode,
// which the callers turn into a failed lowering.
template <size_t N> int32_t CodeOf(const int32_t (&codes)[N], int32_t id)
{
    return id >= 0 && static_cast<size_t>(id) < N ? codes[id] : kNoCode;
}

// Null for an index past the end, which lets callers fetch arguments first and check them
// afterwards.
IRValue* Argument(const CallContext& context, uint64_t index)
{
    return index < context.argumentCount ? context.arguments[index] : nullptr;
}

class IntrinsicFunction : public BuiltinFunction
{
protected:
    using BuiltinFunction::BuiltinFunction;
};

// Holds no state of its own: the id kept in the base class selects the operation at lowering time.
// On failure the context's result is left untouched.
class UnaryMathIntrinsic final : public IntrinsicFunction
{
public:
    using IntrinsicFunction::IntrinsicFunction;
    bool Lower(CallContext& context) const override
    {
        const int32_t code = CodeOf(kUnaryCodes, m_nId);
        IRValue* operand = Argument(context, 0);
        if (code == kNoCode || !operand)
            return false;
        if (code != kProduct)
        {
            context.result = context.factory->MakeUnaryOp(m_pReturnType, code, operand);
            return true;
        }
        // The constant is a float whatever the argument's kind, spread over a vector result.
        const uint32_t bits = m_nId == kDegreesId ? kDegreesBits : kRadiansBits;
        IRValue* factor = context.factory->GetConstant(ConstantValue::Float(std::bit_cast<float>(bits)));
        // For degrees(v) with a float3 result, the single factor becomes a float3 built from one
        // value, so both sides of the component product have three components.
        if (m_pReturnType && m_pReturnType->IsVector())
            factor = context.factory->MakeVectorConstruct(m_pReturnType, &factor, 1);
        context.result = context.factory->MakeBinaryOp(m_pReturnType, kComponentProduct, operand, factor);
        return true;
    }
};

// The id picks the code, so pow with id 2 becomes a binary node with code 20. Arguments beyond the
// second are ignored.
class BinaryMathIntrinsic final : public IntrinsicFunction
{
public:
    using IntrinsicFunction::IntrinsicFunction;
    bool Lower(CallContext& context) const override
    {
        const int32_t code = CodeOf(kBinaryCodes, m_nId);
        if (code == kNoCode || context.argumentCount < 2)
            return false;
        context.result = context.factory->MakeBinaryOp(m_pReturnType, code, Argument(context, 0), Argument(context, 1));
        return true;
    }
};

// Select nodes double as the three-operand node, and the code tells the functions apart: lerp, id
// 4, carries code 4. Anything that handles a select must look at its code before treating it as a
// condition with two choices.
class TernaryMathIntrinsic final : public IntrinsicFunction
{
public:
    using IntrinsicFunction::IntrinsicFunction;
    bool Lower(CallContext& context) const override
    {
        const int32_t code = CodeOf(kTernaryCodes, m_nId);
        if (code == kNoCode || context.argumentCount < 3)
            return false;
        context.result = context.factory->MakeSelect(m_pReturnType, code, Argument(context, 0), Argument(context, 1),
                                                     Argument(context, 2));
        return true;
    }
};

// A null value or a value without a type counts as neither.
bool IsScalarOrVector(const IRValue* value)
{
    const Type* type = value ? value->m_pType : nullptr;
    return type && (type->IsScalar() || type->IsVector());
}

class MulIntrinsic final : public IntrinsicFunction
{
public:
    using IntrinsicFunction::IntrinsicFunction;
    bool Lower(CallContext& context) const override
    {
        IRValue* left = Argument(context, 0);
        IRValue* right = Argument(context, 1);
        if (!left || !right)
            return false;
        // One matrix operand is enough for the matrix product, so a scalar times a matrix uses
        // code 18 too. Two float3 operands give code 2, a product by component and not a dot
        // product.
        const int32_t code = IsScalarOrVector(left) && IsScalarOrVector(right) ? kComponentProduct : kMatrixProduct;
        context.result = context.factory->MakeBinaryOp(m_pReturnType, code, left, right);
        return true;
    }
};

IRLValue* AsLValue(IRValue* value)
{
    return value && value->IsLValue() ? static_cast<IRLValue*>(value) : nullptr;
}

// Yields no value; both results go out through the second and third arguments, which therefore
// have to be lvalues.
class SinCosIntrinsic final : public IntrinsicFunction
{
public:
    using IntrinsicFunction::IntrinsicFunction;
    bool Lower(CallContext& context) const override
    {
        IRLValue* sine = AsLValue(Argument(context, 1));
        IRLValue* cosine = AsLValue(Argument(context, 2));
        // A missing argument has already become null above, so a short call and a call with a
        // plain value end in the same report.
        if (context.argumentCount < 3 || !sine || !cosine)
        {
            if (context.sink)
                context.sink->InternalError(context.callNode ? context.callNode->file : "no_file",
                                            context.callNode ? context.callNode->line : 0, "Bad call to sincos");
            return false;
        }
        context.factory->AddSinCos(context.block, Argument(context, 0), sine, cosine);
        // Null together with true means success without a value, so callers must not take the null
        // as a failure.
        context.result = nullptr;
        return true;
    }
};

// The Init functions construct these classes in storage the caller provides. A field added to one
// of them would no longer fit in room made for a plain BuiltinFunction.
static_assert(sizeof(UnaryMathIntrinsic) == sizeof(BuiltinFunction) &&
              sizeof(MulIntrinsic) == sizeof(BuiltinFunction) && sizeof(SinCosIntrinsic) == sizeof(BuiltinFunction));

} // namespace

// Constructs in place: the record must be large enough and aligned for a BuiltinFunction, and the
// caller keeps ownership of the memory. A wrong id is not noticed here but makes Lower return
// false.
BuiltinFunction* InitUnaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) UnaryMathIntrinsic(name, returnType, id);
}

BuiltinFunction* InitUnaryIntrinsicWithParameter(void* record, int32_t id, const char* name, const Type* returnType,
                                                 const Type* parameter)
{
    BuiltinFunction* function = InitUnaryIntrinsic(record, id, name, returnType);
    function->AddParameter(parameter);
    return function;
}

BuiltinFunction* InitBinaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) BinaryMathIntrinsic(name, returnType, id);
}

BuiltinFunction* InitTernaryIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) TernaryMathIntrinsic(name, returnType, id);
}

BuiltinFunction* InitMulIntrinsic(void* record, const Type* returnType)
{
    // The id is a filler, as the lowering of mul looks only at the operand types.
    return new (record) MulIntrinsic("mul", returnType, 0);
}

// The parameter order is the one Lower reads: the angle at 0, then sine and cosine, flagged
// because they are written.
BuiltinFunction* InitSinCosIntrinsic(void* record, const Type* returnType, const Type* parameter)
{
    BuiltinFunction* function = new (record) SinCosIntrinsic("sincos", returnType, 0);
    function->AddParameter(parameter);
    function->AddParameter(parameter, true);
    function->AddParameter(parameter, true);
    return function;
}

} // namespace CISL
