#pragma once
// Allocation policies of package vectors and the 16-byte element block they hold. A policy
// only names itself (the name is part of the vector's type name) and allocates; arrays that
// lie in package memory are never freed.
#include <cstdint>

#include "Platform/Allocator.h"
#include "Platform/TempHeap.h"
#include "Serialization/Package/Ptr64.h"

namespace Serialization
{
bool IsPackageMemory(const void* pointer);

namespace Detail
{
String::Global FormatPair(const char* format, int a, int b);
const Reflection::TypeInfo* BuildBlockDescriptor(Reflection::TypeInfo& info, const char* elementName, TypeProvider self,
                                                 const Reflection::TypeInfo* pointer,
                                                 const Reflection::TypeInfo* count);
} // namespace Detail

template <class A> struct StaticPackageAllocator
{
    static void* Allocate(size_t size, size_t alignment = 16) { return A::Allocate(size, alignment); }
    static void Free(void* pointer)
    {
        if (pointer != nullptr && !IsPackageMemory(pointer))
            A::Free(pointer);
    }
};

// Interned name of an allocation policy, composed from the inside out.
template <class A> struct PolicyName;

template <template <int, int> class A, int P, int T> struct PolicyName<A<P, T>>
{
    static const char* Get()
    {
        static const String::Global s_name = Detail::FormatPair(A<P, T>::kTypeNameFormat, P, T);
        return s_name.m_sz;
    }
};

template <class A> struct PolicyName<StaticPackageAllocator<A>>
{
    static const char* Get()
    {
        static const String::Global s_name =
            Detail::FormatName("Serialization::StaticPackageAllocator<%s>", PolicyName<A>::Get(), 0);
        return s_name.m_sz;
    }
};

} // namespace Serialization

namespace LinearAlloc
{
template <class A> struct DefaultStatic
{
    static void* Allocate(size_t size, size_t alignment = 16) { return A::Allocate(size, alignment); }
    static void Free(void* pointer) { A::Free(pointer); }
};

// The policy of the packaged records of models and assets; frees like the static one.
struct DefaultPackage
{
    static void* Allocate(size_t size, size_t alignment = 16)
    {
        return Platform::TempHeapAllocateWithFallback(size, alignment);
    }
    static void Free(void* pointer)
    {
        if (pointer != nullptr && !Serialization::IsPackageMemory(pointer))
            Platform::TempHeapFreeWithFallback(pointer);
    }
};

template <class T> struct LinearBlock
{
    ptr64<T> pBlock;
    uint32_t nElements = 0;
    uint32_t padding = 0;
};
static_assert(sizeof(LinearBlock<char>) == 16 && offsetof(LinearBlock<char>, nElements) == 8, "linear block layout");
} // namespace LinearAlloc

namespace Serialization
{
template <class A> struct PolicyName<LinearAlloc::DefaultStatic<A>>
{
    static const char* Get()
    {
        static const String::Global s_name =
            Detail::FormatName("LinearAlloc::DefaultStatic<%s>", PolicyName<A>::Get(), 0);
        return s_name.m_sz;
    }
};

template <> struct PolicyName<LinearAlloc::DefaultPackage>
{
    static const char* Get();
};

// The policy of the type-info stripe's vectors and of this library's own package vectors.
using PackageVectorPolicy =
    LinearAlloc::DefaultStatic<StaticPackageAllocator<Platform::StaticTempHeapFallbackAllocator<45, 0>>>;
// The policy of the asset packages' record vectors: the general heap, never package memory.
using StaticPackageVectorPolicy =
    LinearAlloc::DefaultStatic<StaticPackageAllocator<Platform::StaticHeapAllocator<52, 0>>>;

template <class T> struct Descriptor<LinearAlloc::LinearBlock<T>, void>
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
        const Reflection::TypeInfo* pointer = GetTypeInfo<ptr64<T>>();
        const Reflection::TypeInfo* count = GetTypeInfo<uint32_t>();
        return Detail::BuildBlockDescriptor(s_info, Detail::TypeNameText<T>(), &Get, pointer, count);
    }
};
} // namespace Serialization
