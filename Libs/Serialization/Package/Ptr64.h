#pragma once
// The 8-byte package pointer. In memory a ptr64<T> is a T pointer; in a stored package it
// holds the 1-based number of the allocation it points at (0 for null) until loading puts
// the real address back.
#include <cstdint>

#include "Serialization/Reflect.h"

namespace Ptr64Support
{
template <class T> struct Storage
{
    T* ptr;
};
} // namespace Ptr64Support

template <class T> class ptr64
{
public:
    ptr64() : m_Storage{nullptr} {}
    ptr64(T* pointer) : m_Storage{pointer} {}

    T* Get() const { return m_Storage.ptr; }
    T* operator->() const { return m_Storage.ptr; }
    T& operator*() const { return *m_Storage.ptr; }
    explicit operator bool() const { return m_Storage.ptr != nullptr; }
    ptr64& operator=(T* pointer)
    {
        m_Storage.ptr = pointer;
        return *this;
    }

    Ptr64Support::Storage<T> m_Storage;
};

static_assert(sizeof(void*) == 8, "package pointers are 8 bytes");
static_assert(sizeof(ptr64<char>) == 8 && sizeof(Ptr64Support::Storage<char>) == 8, "ptr64 is 8 bytes");

namespace Serialization
{
namespace Detail
{
// Builds a one-field wrapper descriptor: name from `format` and the element name, size 8.
const Reflection::TypeInfo* BuildWrapperDescriptor(Reflection::TypeInfo& info, const char* format,
                                                   const char* elementName, TypeProvider self,
                                                   const Reflection::TypeInfo* fieldType, const char* fieldName,
                                                   uint32_t size, Reflection::ConstructFunction construct);

template <class T> void ConstructNullPointer(void* storage)
{
    *static_cast<T**>(storage) = nullptr;
}
} // namespace Detail

template <class T> struct Descriptor<Ptr64Support::Storage<T>, void>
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
        return Detail::BuildWrapperDescriptor(s_info, "Ptr64Support::Storage<%s>", Detail::TypeNameText<T>(), &Get,
                                              GetTypeInfo<T*>(), "ptr", 8, nullptr);
    }
};

template <class T> struct Descriptor<ptr64<T>, void>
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
        const Reflection::TypeInfo* info = Detail::BuildWrapperDescriptor(
            s_info, "ptr64<%s>", Detail::TypeNameText<T>(), &Get, GetTypeInfo<Ptr64Support::Storage<T>>(), "m_Storage",
            8, &Detail::ConstructNullPointer<T>);
        Detail::RegisterPointerHandlersOf<T>(info->name);
        return info;
    }
};
} // namespace Serialization
