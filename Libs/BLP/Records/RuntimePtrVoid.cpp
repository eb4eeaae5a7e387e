/*
 * Nulls the run-time pointer slots of package records, and builds on first call the reflection
 * descriptor of the untyped pointer inside them, which later calls return as is.
 */
#include "BLP/Records/RuntimePtrVoid.h"

#include <cstring>

namespace BLP
{
void ClearRuntimePointer(void* field, Serialization::PackageFieldContext)
{
    std::memset(field, 0, sizeof(void*));
}
} // namespace BLP

namespace Serialization
{
const Reflection::TypeInfo* Descriptor<ptr64<Types::Ptr64Support::VoidType>, void>::Get()
{
    using VoidType = Types::Ptr64Support::VoidType;
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        const Reflection::TypeInfo* info = Detail::BuildWrapperDescriptor(
            s_info, "ptr64<%s>", Detail::TypeNameText<VoidType>(), &Get, GetTypeInfo<Ptr64Support::Storage<void>>(),
            "m_Storage", 8, &Detail::ConstructNullPointer<VoidType>);
        GetTypeInfo<VoidType>();
        // The handlers are filed under the descriptor's name, so the build above must come first.
        Detail::RegisterPointerHandlers(info->name, &Detail::WritePointer<VoidType>, &Detail::ReadPointer<VoidType>);
        return info;
    }();
    return s_pInfo;
}
} // namespace Serialization
