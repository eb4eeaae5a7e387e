// Calls: user functions are inlined, object methods and intrinsics lowered by their records.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

namespace CISL
{
namespace
{

// Lowers a call by choosing between two paths: a built-in signature is handed to its record's
// Lower, and any other signature is inlined by InlineCall. GenerateCall first resolves the object
// of a method call to an access path. GenerateIntrinsicCall then gathers the arguments, wraps the
// message sink and reads the result out of the CallContext. Success is told by the bool alone,
// since barriers and atomics succeed with a null result.
constexpr uint32_t kMaxIntrinsicArguments = 16;

// Forwards a lowering's messages and notes that one came, so a refusal never goes unreported.
class CountingSink final : public MessageSink
{
public:
    explicit CountingSink(MessageSink& target) : m_target(target) {}
    void InternalError(const char* file, int line, const char* text) override
    {
        ++count;
        m_target.InternalError(file, line, text);
    }
    void Error(const char* file, int line, const char* text) override
    {
        ++count;
        m_target.Error(file, line, text);
    }
    // Warnings are passed on uncounted, so a lowering that warns and then refuses still gets the
    // general error.
    void Warning(const char* file, int line, const char* text) override { m_target.Warning(file, line, text); }

    uint32_t count = 0;

private:
    MessageSink& m_target;
};

} // namespace

bool IRBuilder::GenerateCall(IRValue** result, StatementBlock* block, const CallExpression* call)
{
    *result = nullptr;
    if (!call || !call->signature)
    {
        InternalError(call ? &call->link : nullptr, "Unexpected Null value");
        return false;
    }
    IRLValue* object = nullptr;
    if (call->object && !(object = GenerateLValue(block, call->object)))
        return false;
    if (call->signature->IsBuiltin())
        return GenerateIntrinsicCall(result, block, object, call);
    return InlineCall(result, block, object, call);
}

bool IRBuilder::GenerateIntrinsicCall(IRValue** result, StatementBlock* block, IRLValue* object,
                                      const CallExpression* call)
{
    *result = nullptr;
    IRValue* arguments[kMaxIntrinsicArguments] = {};
    uint32_t count = 0;
    // The object takes slot 0, which leaves a method call room for 15 written arguments instead of
    // 16.
    if (object)
        arguments[count++] = object;
    const Signature* signature = call->signature;
    uint32_t index = 0;
    for (TreeLink* child = call->link.firstChild; child; child = child->next, ++index)
    {
        if (count == kMaxIntrinsicArguments)
        {
            InternalError(&call->link, "Too many argument nodes in intrinsic call");
            return false;
        }
        const auto* argument = NodeOf<Expression>(child);
        // An out parameter needs its access path, not its value, because a lowering such as the
        // atomic ones refuses a destination that is not an l-value. The index counts written
        // arguments only: with an object, the first one has index 0 but lands in slot 1.
        IRValue* value =
            signature->IsOutParameter(index) ? GenerateLValue(block, argument) : GenerateRValue(block, argument);
        if (!value)
            return false;
        arguments[count++] = value;
    }

    // The lowerings point their messages at a parse node; this one carries the call's place.
    ParseNode where{};
    where.file = call->link.file;
    where.line = call->link.line;
    // The sink, the node and the argument array live on this stack frame, so a lowering may use
    // them only until Lower returns.
    CountingSink sink(*m_pSink);
    CallContext context;
    context.request = m_pHost;
    context.sink = &sink;
    context.callNode = &where;
    context.factory = m_pModule;
    context.block = block;
    context.arguments = arguments;
    context.argumentCount = count;
    if (!static_cast<const BuiltinFunction*>(signature)->Lower(context))
    {
        if (sink.count == 0)
            InternalError(&call->link, "Call to '%s' could not be lowered", signature->m_pName);
        return false;
    }
    *result = context.result;
    return true;
}

} // namespace CISL
