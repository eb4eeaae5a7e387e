#pragma once
// Objects shared through pointers: written once into the document's top-level "Instances"
// element, each child named by its instance name and carrying a "Type" attribute; a
// reference is an element whose value is the instance name.
#include "Serialization/Reflect.h"
#include "XMLSerialization/Element.h"

namespace XMLSerialization
{
// Writes the object under "Instances" unless an instance of that name is already there.
// False when the element belongs to no document or the tree cannot grow.
bool WritePointerInstance(const void* object, const Reflection::TypeInfo* type, const char* name, XML::Element& element,
                          void* context);

// Resolves the reference held by `element` into `*slot` (set to null first). The object is
// created from the instance's "Type" only when that type is `expected` or derives from it;
// the first reference creates and reads it, later ones get the same object. Objects created
// here belong to the caller (free them with Platform::Free). False when "Instances", the
// instance, its "Type" are missing, or the type is unknown or does not fit the slot.
bool ReadPointerInstance(void** slot, const Reflection::TypeInfo* expected, XML::Element& element, void* context);

template <class T> bool ReadPointerInstance(T*& slot, XML::Element& element, void* context)
{
    void* object = nullptr;
    const bool ok = ReadPointerInstance(&object, Serialization::GetTypeInfo<T>(), element, context);
    slot = static_cast<T*>(object);
    return ok;
}
} // namespace XMLSerialization
