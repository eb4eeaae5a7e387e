// clip, GetRenderTargetSampleCount and GetRenderTargetSamplePosition: pixel compiles only,
// checked when the call is lowered (an unreached function is never checked).
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"

#include <new>

namespace CISL
{
namespace
{

bool InPixelStage(const CallContext& context, const char* refusal)
{
    if (context.factory->m_eStage == Stage::Pixel)
        return true;
    if (context.sink)
        context.sink->Error(context.callNode ? context.callNode->file : "no_file",
                            context.callNode ? context.callNode->line : 0, refusal);
    return false;
}

IRValue* FirstArgument(const CallContext& context)
{
    return context.argumentCount ? context.arguments[0] : nullptr;
}

class ClipIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    // Lowers clip(x) to a discard in the current block under the condition x < 0. The call has no
    // value, so result stays null and only the return value tells success from failure.
    bool Lower(CallContext& context) const override
    {
        if (!InPixelStage(context, "clip() only allowed in PS"))
            return false;
        context.result = nullptr;
        IRValue* value = FirstArgument(context);
        if (!value || !value->m_pType)
            return false;
        if (value->m_pType->IsBool())
            return true; // a bool is never below zero
        // The zero is made in the argument's own type so that both sides of the comparison match.
        IRValue* zero = context.factory->MakeZero(value->m_pType);
        if (!zero)
            return false;
        // One comparison of the whole value, typed scalar bool whatever its shape.
        const Type* boolean = context.factory->m_types.GetScalarType(ScalarKind::Bool);
        IRValue* condition = context.factory->MakeBinaryOp(boolean, static_cast<int32_t>(BinaryOp::Less), value, zero);
        context.factory->AddDiscard(context.block, condition);
        return true;
    }
};

class RenderTargetSampleCountIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    // The value comes from the factory's sample count input; unlike clip, a null result here means
    // failure.
    bool Lower(CallContext& context) const override
    {
        if (!InPixelStage(context, "GetRenderTargetSampleCount() only allowed in PS"))
            return false;
        context.result = context.factory->GetSampleCountInput();
        return context.result != nullptr;
    }
};

class RenderTargetSamplePositionIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override
    {
        if (!InPixelStage(context, "GetRenderTargetSamplePosition() only allowed in PS"))
            return false;
        // The sample index is the call's only argument; without it the lowering fails before a
        // node is made.
        IRValue* index = FirstArgument(context);
        if (!index)
            return false;
        context.result = context.factory->MakeSamplePosition(index);
        return context.result != nullptr;
    }
};

} // namespace

// Constructs the object in the caller's storage, which must be large enough and aligned for the
// class; nothing is allocated here. The name is fixed here, so the caller passes none.
BuiltinFunction* InitClipIntrinsic(void* record, const Type* returnType)
{
    return new (record) ClipIntrinsic("clip", returnType, 0);
}

BuiltinFunction* InitRenderTargetSampleCountIntrinsic(void* record, const Type* returnType)
{
    return new (record) RenderTargetSampleCountIntrinsic("GetRenderTargetSampleCount", returnType, 0);
}

BuiltinFunction* InitRenderTargetSamplePositionIntrinsic(void* record, const Type* returnType)
{
    return new (record) RenderTargetSamplePositionIntrinsic("GetRenderTargetSamplePosition", returnType, 0);
}

} // namespace CISL
