#pragma once
// Whole-value handlers for fixed-size arrays: one child per element, named "Element%u" with
// the index, each converted with WriteObject / ReadObject of the element type. Reading takes
// the children in document order, at most the array's length.
#include <cstddef>
#include <cstdint>

#include "Serialization/Reflect.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"

namespace XMLSerialization
{
namespace Detail
{
bool SetElementIndexName(XML::Element& element, uint32_t index);
} // namespace Detail

template <class T, size_t N>
bool WriteFixedArray(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const T* items = static_cast<const T*>(value);
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
    for (uint32_t i = 0; i < N; ++i)
    {
        XML::Element child;
        if (!element.AddChild(child))
            return false;
        Detail::SetElementIndexName(child, i);
        WriteObject(&items[i], type, child, context.context);
    }
    return true;
}

template <class T, size_t N>
bool ReadFixedArray(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    T* items = static_cast<T*>(value);
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
    uint32_t count = element.CountChildren(1);
    if (count > N)
    {
        count = static_cast<uint32_t>(N);
        if (auto* read = static_cast<ReadContext*>(context.context))
            read->NoteValue(element, "holds more items than its fixed length; the rest are dropped");
    }
    XML::Element child;
    element.GetFirstChild(child);
    for (uint32_t i = 0; i < count && child.IsValid(); ++i)
    {
        ReadObject(&items[i], type, child, context.context);
        XML::Element next;
        child.GetNextSibling(next);
        child = next;
    }
    return true;
}

// Registers the pair under the array type's name ("float[4]", "uint32[3]", ...).
template <class T, size_t N> void RegisterFixedArrayHandlers()
{
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T[N]>();
    GetReaderRegistry().Register(type->name, Serialization::Handler::Make(&ReadFixedArray<T, N>));
    GetWriterRegistry().Register(type->name, Serialization::Handler::Make(&WriteFixedArray<T, N>));
}
} // namespace XMLSerialization
