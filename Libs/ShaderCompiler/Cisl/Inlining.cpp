// Frames of bindings and temporaries, and the inlining of user function calls: a call's
// body is generated in place, in a frame of its own.
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Scope.h"

#include <cstdio>
#include <cstring>

namespace CISL
{

// Formats in two passes, the first only to measure, so a message of any length fits. The text
// stays in m_message until the next report overwrites it.
void IRBuilder::Report(bool internal, const TreeLink* at, const char* format, va_list arguments)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves the caller's
    // list for the second pass.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One extra byte holds the terminator: 12 characters need 13 bytes. A negative length, which
    // means a formatting error, gives a one-byte buffer.
    m_message.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(m_message.data(), m_message.size(), format, arguments);
    const char* file = at && at->file ? at->file : "unknown_location";
    const int line = at ? at->line : 0;
    if (internal)
        m_pSink->InternalError(file, line, m_message.data());
    else
        m_pSink->Error(file, line, m_message.data());
}

void IRBuilder::Error(const TreeLink* at, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Report(false, at, format, arguments);
    va_end(arguments);
}

void IRBuilder::InternalError(const TreeLink* at, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Report(true, at, format, arguments);
    va_end(arguments);
}

// A frame is just the two array sizes at its start; whatever is added later belongs to it until
// PopFrame.
void IRBuilder::PushFrame()
{
    m_frames.push_back({m_bindings.size(), m_activeTemporaries.size()});
}

// Needs a matching PushFrame. With a frame that began at 3 temporaries and 5 now active, entries 3
// and 4 move to the free list and the first 3 stay active.
void IRBuilder::PopFrame()
{
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    m_freeTemporaries.insert(m_freeTemporaries.end(), m_activeTemporaries.begin() + frame.firstTemporary,
                             m_activeTemporaries.end());
    m_activeTemporaries.resize(frame.firstTemporary);
    m_bindings.resize(frame.firstBinding);
}

// Keeps the name pointer, so the text must outlive the binding, and it must not be null because
// LookupBinding compares it with strcmp.
void IRBuilder::Bind(IRValue* value, const char* name)
{
    m_bindings.push_back({name, value});
}

// Bindings only ever grow inside the innermost frame, so walking the array backwards visits
// the frames from the innermost out and each frame's bindings from the latest.
IRValue* IRBuilder::LookupBinding(const char* name) const
{
    if (!name)
        return nullptr;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (std::strcmp(it->name, name) == 0)
            return it->value;
    return nullptr;
}

IRVariable* IRBuilder::NewTemporary(const Type* type)
{
    IRVariable* temporary = nullptr;
    // Types are compared by pointer. The match is replaced by the last free entry, which avoids
    // shifting the rest but changes their order.
    for (size_t i = 0; i < m_freeTemporaries.size(); ++i)
        if (m_freeTemporaries[i]->m_pType == type)
        {
            temporary = m_freeTemporaries[i];
            m_freeTemporaries[i] = m_freeTemporaries.back();
            m_freeTemporaries.pop_back();
            break;
        }
    if (!temporary)
    {
        char name[32];
        std::snprintf(name, sizeof name, "_T%u", m_nTemporaryCounter++);
        temporary = m_pModule->MakeLocal(type, name);
    }
    m_activeTemporaries.push_back(temporary);
    return temporary;
}

// A name that is still bound gets a temporary, so the outer variable keeps its value while it is
// hidden. If only the module knows the name, from a scope that has ended, its local is reused when
// the type matches: two loops in a row that declare int i share one variable.
IRVariable* IRBuilder::DeclareLocal(const Type* type, const char* name)
{
    IRVariable* variable = nullptr;
    if (LookupBinding(name))
        variable = NewTemporary(type);
    else if (IRVariable* existing = m_pModule->FindLocal(name))
        variable = existing->m_pType == type ? existing : NewTemporary(type);
    else
        variable = m_pModule->MakeLocal(type, name);
    Bind(variable, name);
    return variable;
}

IRConstantSet* IRBuilder::ExpandedSetOf(const IRValue* value) const
{
    for (const auto& [variable, set] : m_expandedSets)
        if (variable == value)
            return set;
    return nullptr;
}

// On success the result is a temporary of the caller's frame, or null for a void function, so
// callers must test the returned bool and not the pointer. Each failure path restores the frame
// and the pending array.
bool IRBuilder::InlineCall(IRValue** result, StatementBlock* block, IRValue* object, const CallExpression* call)
{
    *result = nullptr;
    const auto* signature = static_cast<const FunctionSignature*>(call->signature);
    const FunctionDecl* callee = signature->declaration;
    PushFrame();
    // A call inside an argument inlines before this one binds, so each call keeps its own
    // stretch of the pending array.
    const size_t pendingStart = m_pendingArguments.size();
    const uint32_t argumentCount = call->link.ChildCount();
    for (uint64_t i = 0; i < signature->parameterCount; ++i)
    {
        const ParameterInfo& parameter = signature->parameters[i];
        const Expression* argument = i < argumentCount ? call->Operand(static_cast<uint32_t>(i)) : nullptr;
        if (!argument)
        {
            InternalError(&call->link, "Missing argument for parameter: '%s'", parameter.name);
            m_pendingArguments.resize(pendingStart);
            PopFrame();
            return false;
        }
        IRValue* bound = nullptr;
        // Output and by-reference parameters bind to the caller's own storage. Others get a copy,
        // so assignments in the body do not reach the argument.
        if (parameter.direction != 0 || parameter.type->IsPassedByReference())
            bound = GenerateLValue(block, argument);
        else if (IRValue* value = GenerateRValue(block, argument))
        {
            // Expanded sets are recognised by pointer, so a copy would no longer be found by
            // ExpandedSetOf.
            if (ExpandedSetOf(value))
                bound = value;
            else
            {
                IRVariable* copy = NewTemporary(value->m_pType);
                m_pModule->AddAssign(block, copy, value);
                bound = copy;
            }
        }
        if (!bound)
        {
            m_pendingArguments.resize(pendingStart);
            PopFrame();
            return false;
        }
        m_pendingArguments.push_back({parameter.name, bound});
    }
    if (object)
        m_pendingArguments.push_back({"this", object});
    // Bound only after the last argument is generated. For f(a, b) called as f(b, a), binding a
    // early would make the second argument read the parameter instead of the caller's a.
    for (size_t i = pendingStart; i < m_pendingArguments.size(); ++i)
        Bind(m_pendingArguments[i].value, m_pendingArguments[i].name);
    m_pendingArguments.resize(pendingStart);

    ReturnSlot slot;
    const bool generated = GenerateStatements(slot, block, callee->scope);
    PopFrame();
    if (!generated)
        return false;
    if (signature->m_pReturnType->IsVoid())
        return true;
    if (!slot.value)
    {
        Error(&callee->link, "Function: '%s' does not return a value", callee->name);
        return false;
    }
    // Made after PopFrame so that it belongs to the caller's frame. Made earlier, it would return
    // to the free list with the callee's temporaries, and a later one of the same type could
    // overwrite it.
    IRVariable* returned = NewTemporary(signature->m_pReturnType);
    m_pModule->AddAssign(block, returned, slot.value);
    *result = returned;
    return true;
}

} // namespace CISL
