#pragma once
// A whole-value handler: the typed function that does the work and the shared adapter that
// calls it. The XML serializer's handlers take (value address, element, context); the
// context pair is copied by the adapter so a handler may keep or change its own copy.
#include <cstdint>

namespace Reflection
{
struct FieldInfo;
}
namespace XML
{
class Element;
}

namespace Serialization
{
// The caller's context pointer, handed through unchanged, and the field being processed
// (null when a whole object is handled).
struct HandlerContext
{
    void* context;
    const Reflection::FieldInfo* field;
};
static_assert(sizeof(HandlerContext) == 16, "handler context is two words");

using AnyFunction = void (*)();
using XmlHandlerFunction = bool (*)(void* value, XML::Element& element, HandlerContext context);

// The invoker of every XML handler: copies the context and calls the function.
bool InvokeHandler(AnyFunction function, void* value, XML::Element& element, const HandlerContext* context);

using XmlHandlerInvoker = bool (*)(AnyFunction function, void* value, XML::Element& element,
                                   const HandlerContext* context);

struct Handler
{
    AnyFunction function = nullptr;
    AnyFunction invoker = nullptr;

    static Handler Make(XmlHandlerFunction fn)
    {
        Handler h;
        h.function = reinterpret_cast<AnyFunction>(fn);
        h.invoker = fn ? reinterpret_cast<AnyFunction>(&InvokeHandler) : nullptr;
        return h;
    }

    bool IsEmpty() const { return function == nullptr && invoker == nullptr; }

    // Calls an XML handler; false for an empty one.
    bool Call(void* value, XML::Element& element, const HandlerContext& context) const
    {
        if (invoker == nullptr)
            return false;
        return reinterpret_cast<XmlHandlerInvoker>(invoker)(function, value, element, &context);
    }
};
static_assert(sizeof(Handler) == 16, "handler is two words");
} // namespace Serialization
