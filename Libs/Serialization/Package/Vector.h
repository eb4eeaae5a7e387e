#pragma once
// The 24-byte package vector: an element block {array, capacity} and the element count.
// Elements are package records, moved bytewise; the vector has no destructor of its own and
// gives its array back with Release (arrays in package memory are never freed).
#include <cstdint>
#include <cstring>
#include <new>

#include "Serialization/Package/LinearAlloc.h"

namespace Types
{
template <class T, class A> class Vector
{
public:
    T* Data() const { return m_kBlock.pBlock.Get(); }
    uint32_t Size() const { return m_nCurrSize; }
    uint32_t Capacity() const { return m_kBlock.nElements; }
    bool Empty() const { return m_nCurrSize == 0; }
    T& operator[](uint32_t i) const { return Data()[i]; }
    T* begin() const { return Data(); }
    T* end() const { return Data() + m_nCurrSize; }

    // Capacity n when `exact` or when doubling is not enough, else double the old one.
    bool Reserve(uint32_t n, bool exact = false)
    {
        const uint32_t capacity = Capacity();
        if (capacity >= n)
            return true;
        const uint64_t doubled = uint64_t(capacity) * 2;
        const uint64_t target = (exact || doubled < n) ? n : doubled;
        if (target > UINT32_MAX / sizeof(T))
            return false;
        T* array = static_cast<T*>(A::Allocate(size_t(target) * sizeof(T), alignof(T) < 16 ? 16 : alignof(T)));
        if (array == nullptr)
            return false;
        if (m_nCurrSize)
            std::memcpy(static_cast<void*>(array), static_cast<const void*>(Data()), size_t(m_nCurrSize) * sizeof(T));
        A::Free(Data());
        m_kBlock.pBlock = array;
        m_kBlock.nElements = uint32_t(target);
        return true;
    }

    // Appends a default-constructed element; null when the array cannot grow.
    T* PushBack()
    {
        if (!Reserve(m_nCurrSize + 1))
            return nullptr;
        T* element = ::new (static_cast<void*>(Data() + m_nCurrSize)) T();
        ++m_nCurrSize;
        return element;
    }
    bool PushBack(const T& value)
    {
        T* element = PushBack();
        if (element != nullptr)
            *element = value;
        return element != nullptr;
    }

    // Gives the array back by the storage rule and empties the vector.
    void Release()
    {
        A::Free(Data());
        m_kBlock.pBlock = nullptr;
        m_kBlock.nElements = 0;
        m_nCurrSize = 0;
    }

    LinearAlloc::LinearBlock<T> m_kBlock;
    uint32_t m_nCurrSize = 0;
    uint32_t m_padding = 0;
};
} // namespace Types

namespace Serialization::Detail
{
using ProbeVector = Types::Vector<char, PackageVectorPolicy>;
static_assert(sizeof(ProbeVector) == 24 && offsetof(ProbeVector, m_nCurrSize) == 16, "package vector layout");
} // namespace Serialization::Detail

namespace Serialization
{
namespace Detail
{
const Reflection::TypeInfo* BuildVectorDescriptor(Reflection::TypeInfo& info, const char* elementName,
                                                  const char* policyName, TypeProvider self,
                                                  const Reflection::TypeInfo* block, const Reflection::TypeInfo* count,
                                                  PackageHandlerFunction write, PackageHandlerFunction read);
void WriteVectorField(void* field, const PackageFieldContext& context, TypeProvider element);
void ReadVectorField(void* field, const PackageFieldContext& context, TypeProvider element);

template <class T> void WriteVector(void* field, PackageFieldContext context)
{
    WriteVectorField(field, context, &Descriptor<T>::Get);
}
template <class T> void ReadVector(void* field, PackageFieldContext context)
{
    ReadVectorField(field, context, &Descriptor<T>::Get);
}
} // namespace Detail

template <class T, class A> struct Descriptor<Types::Vector<T, A>, void>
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
        const Reflection::TypeInfo* block = GetTypeInfo<LinearAlloc::LinearBlock<T>>();
        const Reflection::TypeInfo* count = GetTypeInfo<uint32_t>();
        return Detail::BuildVectorDescriptor(s_info, Detail::TypeNameText<T>(), PolicyName<A>::Get(), &Get, block,
                                             count, &Detail::WriteVector<T>, &Detail::ReadVector<T>);
    }
};
} // namespace Serialization
