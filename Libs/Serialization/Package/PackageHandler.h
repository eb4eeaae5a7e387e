#pragma once
// The calling convention of the binary package handlers: every read and write handler gets
// the address of the value it works on and a copy of the field context {reader or writer,
// that object's load or write context, the field being handled (null at the top level)}.
#include "Serialization/Handler.h"

namespace Reflection
{
struct FieldInfo;
}

namespace Serialization
{
class PackageContext;

struct PackageFieldContext
{
    void* owner; // the PackageReader or PackageWriter
    PackageContext* context;
    const Reflection::FieldInfo* field; // null for a whole object
};
static_assert(sizeof(PackageFieldContext) == 24, "field context is three words");

using PackageHandlerFunction = void (*)(void* value, PackageFieldContext context);
using PackageHandlerInvoker = void (*)(AnyFunction function, void* value, const PackageFieldContext* context);

// The invoker of every package handler: copies the three words and calls the function.
void InvokePackageHandler(AnyFunction function, void* value, const PackageFieldContext* context);

inline Handler MakePackageHandler(PackageHandlerFunction fn)
{
    Handler h;
    h.function = reinterpret_cast<AnyFunction>(fn);
    h.invoker = fn ? reinterpret_cast<AnyFunction>(&InvokePackageHandler) : nullptr;
    return h;
}

inline void CallPackageHandler(const Handler& handler, void* value, const PackageFieldContext& context)
{
    // Our own invoker only copies the context: the function is called here without it.
    if (handler.invoker == reinterpret_cast<AnyFunction>(&InvokePackageHandler))
        reinterpret_cast<PackageHandlerFunction>(handler.function)(value, context);
    else if (handler.invoker != nullptr)
        reinterpret_cast<PackageHandlerInvoker>(handler.invoker)(handler.function, value, &context);
}
} // namespace Serialization
