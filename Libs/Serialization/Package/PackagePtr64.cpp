// Descriptors and write handler of the package pointer, and the "void*" descriptor.
#include "Serialization/Package/PackagePtr64.h"

#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageWriter.h"

namespace Serialization
{
namespace Detail
{
// Fills `info` in place and returns its address, so the caller must pass storage that lives as
// long as the type is used, such as the function static PackagePtr64's Build passes. The builder
// is finished with no fields added, because the wrapper adds none to those of `base`.
const Reflection::TypeInfo* BuildDerivedWrapperDescriptor(Reflection::TypeInfo& info, const char* format,
                                                          const char* elementName, TypeProvider self,
                                                          const Reflection::TypeInfo* base, uint32_t size,
                                                          Reflection::ConstructFunction construct)
{
    String::Global name = FormatName(format, elementName, 0);
    TypeRegistry::Instance().Register(name, self);
    info.name = name;
    info.base = base;
    info.size = size;
    info.construct = construct;
    FieldTableBuilder builder;
    builder.Finish(info);
    return &info;
}

// Copies one pointee into the package block, 16-aligned, then serializes that copy rather than the
// live object. With a null from AllocateResource there is no copy to work on and the step is
// skipped.
void WritePackagePointerField(void* field, const PackageFieldContext& context, TypeProvider pointee)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    const Reflection::TypeInfo* type = pointee();
    if (void* copy = AllocateResource(writer, type, field, 1, PackageAllocation::kPackageBlock, 16))
        SerializeResource(writer, copy, type);
}
} // namespace Detail

const Reflection::TypeInfo* Descriptor<void*, void>::Get()
{
    // The lambda runs once, on the first call, and the descriptor it returns is itself static, so
    // the address stays the same for every caller.
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        GetTypeInfo<void>(); // registers "void"
        TypeRegistry::Instance().Register("void*", &Get);
        s_info.name = String::Global("void*");
        s_info.size = sizeof(void*);
        s_info.traits = Reflection::TRAIT_POINTER;
        s_info.construct = &Detail::ConstructNullPointer<void>;
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }();
    return s_pInfo;
}
} // namespace Serialization
