// The Interlocked functions: a plain atomic statement, or a fetching one that also writes
// the destination's previous value. Both append to the block and give no value.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <new>

namespace CISL
{
namespace
{

// Ids to atomic operation codes: the ids list max before min, the codes min before max.
constexpr int32_t kAtomicOps[] = {0, 1, 3, 2, 4, 5, 6};
constexpr int32_t kCompareStore = 6;

int32_t AtomicOp(int32_t id)
{
    return id >= 0 && id < static_cast<int32_t>(sizeof(kAtomicOps) / sizeof(kAtomicOps[0])) ? kAtomicOps[id] : -1;
}

IRLValue* LValueArgument(const CallContext& context, uint64_t index)
{
    IRValue* value = index < context.argumentCount ? context.arguments[index] : nullptr;
    return value && value->IsLValue() ? static_cast<IRLValue*>(value) : nullptr;
}

class AtomicIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override
    {
        const int32_t op = AtomicOp(m_nId);
        const uint64_t needed = op == kCompareStore ? 3 : 2;
        IRLValue* destination = LValueArgument(context, 0);
        if (op < 0 || context.argumentCount < needed || !destination)
            return false;
        context.result = nullptr;
        // Compare-and-store takes (destination, compare, value).
        IRValue* value = context.arguments[op == kCompareStore ? 2 : 1];
        IRValue* compare = op == kCompareStore ? context.arguments[1] : nullptr;
        return context.factory->AddAtomic(context.block, op, destination, value, compare) != nullptr;
    }
};

class AtomicFetchIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override
    {
        const int32_t op = AtomicOp(m_nId);
        IRLValue* destination = LValueArgument(context, 0);
        IRLValue* previous = LValueArgument(context, 2);
        if (op < 0 || context.argumentCount < 3 || !destination || !previous)
            return false;
        context.result = nullptr;
        return context.factory->AddAtomicFetch(context.block, op, destination, previous, context.arguments[1]) !=
               nullptr;
    }
};

} // namespace

BuiltinFunction* InitAtomicIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) AtomicIntrinsic(name, returnType, id);
}

BuiltinFunction* InitAtomicFetchIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) AtomicFetchIntrinsic(name, returnType, id);
}

} // namespace CISL
