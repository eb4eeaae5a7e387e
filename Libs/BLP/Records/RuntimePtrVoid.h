#pragma once
// A slot for a pointer that only the running program fills: written as 0 into every package
// and null again after every load (its field's two attributes clear it on both sides).
#include "Serialization/Package/PackagePtr64.h"

namespace Types::Ptr64Support
{
// The pointee of an untyped package pointer: an empty type.
struct VoidType
{
};
} // namespace Types::Ptr64Support

namespace BLP
{
struct RuntimePtrVoid
{
    ptr64<Types::Ptr64Support::VoidType> m_p;
};
static_assert(sizeof(RuntimePtrVoid) == 8, "a run-time slot is one pointer");

// The attribute function of both sides: stores null into the field.
void ClearRuntimePointer(void* field, Serialization::PackageFieldContext context);
} // namespace BLP

AUREVANT_REFLECT(Types::Ptr64Support::VoidType, void)
AUREVANT_REFLECT(BLP::RuntimePtrVoid, void,
                 AUREVANT_FIELD(m_p, Reflection::Attr::PackageWriter(&BLP::ClearRuntimePointer),
                                Reflection::Attr::PackageReader(&BLP::ClearRuntimePointer)))

namespace Serialization
{
// "ptr64<Types::Ptr64Support::VoidType>" stores a "Ptr64Support::Storage<void>", whose `ptr`
// is a "void*". Its handlers are never reached: the attributes of `m_p` replace both steps.
template <> struct Descriptor<ptr64<Types::Ptr64Support::VoidType>, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization
