/*
 * Restores the XML handler type from the erased pointer and calls it; `context` must not be null.
 */
#include "Serialization/Handler.h"

namespace Serialization
{
bool InvokeHandler(AnyFunction function, void* value, XML::Element& element, const HandlerContext* context)
{
    HandlerContext copy = *context;
    return reinterpret_cast<XmlHandlerFunction>(function)(value, element, copy);
}
} // namespace Serialization
