// f16tof32, f32tof16, asfloat, asint and asuint: one unary operation each, in id order.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <new>

namespace CISL
{
namespace
{

// Indexed by the intrinsic's id, so the order is binding: id 0 gives HalfBitsToFloat and id 4
// BitsAsUInt.
constexpr UnaryOp kConversionOps[] = {UnaryOp::HalfBitsToFloat, UnaryOp::FloatToHalfBits, UnaryOp::BitsAsFloat,
                                      UnaryOp::BitsAsInt, UnaryOp::BitsAsUInt};

class BitConversionIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override
    {
        constexpr int32_t kCount = static_cast<int32_t>(sizeof(kConversionOps) / sizeof(kConversionOps[0]));
        // Refuses an id outside the table before it is used as an index, and a call without an
        // argument before the first one is read.
        if (m_nId < 0 || m_nId >= kCount || context.argumentCount < 1)
            return false;
        context.result = context.factory->MakeUnaryOp(m_pReturnType, static_cast<int32_t>(kConversionOps[m_nId]),
                                                      context.arguments[0]);
        return context.result != nullptr;
    }
};

} // namespace

// Constructs in the caller's storage and allocates nothing; record must be large enough and
// aligned for a BitConversionIntrinsic.
BuiltinFunction* InitBitConversionIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) BitConversionIntrinsic(name, returnType, id);
}

} // namespace CISL
