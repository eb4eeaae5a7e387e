#pragma once
// The package pointer: a ptr64 whose pointee is stored in the package block, so a loaded
// package uses it in place (a plain ptr64's pointee goes to the temp data and is copied out).
// Also the untyped "void*" descriptor that run-time pointer slots are described with.
#include "Serialization/Package/Ptr64.h"

template <class T> class PackagePtr64 : public ptr64<T>
{
public:
    PackagePtr64() = default;
    PackagePtr64(T* pointer) : ptr64<T>(pointer) {}
    PackagePtr64& operator=(T* pointer)
    {
        this->m_Storage.ptr = pointer;
        return *this;
    }
};
static_assert(sizeof(PackagePtr64<char>) == 8, "package pointers are 8 bytes");

namespace Serialization
{
template <class T> void WritePolymorphicPackagePtr64(void* field, PackageFieldContext context);
template <class T> void ReadPolymorphicPackagePtr64(void* field, PackageFieldContext context);

namespace Detail
{
void WritePackagePointerField(void* field, const PackageFieldContext& context, TypeProvider pointee);
// A derived-class wrapper (no fields of its own): name from `format`, `base` as its base.
const Reflection::TypeInfo* BuildDerivedWrapperDescriptor(Reflection::TypeInfo& info, const char* format,
                                                          const char* elementName, TypeProvider self,
                                                          const Reflection::TypeInfo* base, uint32_t size,
                                                          Reflection::ConstructFunction construct);

template <class P> void WritePackagePtr64(void* field, PackageFieldContext context)
{
    WritePackagePointerField(field, context, &Descriptor<P>::Get);
}
// Loading is the ptr64 reader's: it keeps package-block pointees in place.
template <class P> void ReadPackagePtr64(void* field, PackageFieldContext context)
{
    ReadPointerField(field, context, &Descriptor<P>::Get);
}
} // namespace Detail

template <class T> struct Descriptor<PackagePtr64<T>, void>
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static const Reflection::TypeInfo* Build()
    {
        static Reflection::TypeInfo s_info{};
        const Reflection::TypeInfo* info =
            Detail::BuildDerivedWrapperDescriptor(s_info, "PackagePtr64<%s>", Detail::TypeNameText<T>(), &Get,
                                                  GetTypeInfo<ptr64<T>>(), 8, &Detail::ConstructNullPointer<T>);
        if constexpr (PackageDynamicType<T>::value)
            Detail::RegisterPointerHandlers(info->name, &WritePolymorphicPackagePtr64<T>,
                                            &ReadPolymorphicPackagePtr64<T>);
        else
            Detail::RegisterPointerHandlers(info->name, &Detail::WritePackagePtr64<T>, &Detail::ReadPackagePtr64<T>);
        return info;
    }
};

// "void*": an untyped pointer, registered together with "void"; no handlers of its own.
template <> struct Descriptor<void*, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization
