#pragma once
// The naming operations every package entry class overrides.
#include "BLP/Package/Package.h"

#define BLP_ENTRY_NAMING                                                                                               \
    const Reflection::TypeInfo* GetTypeInfo() const override;                                                          \
    String::Global& GetTypeName(String::Global& out) const override;

// Defines the naming operations of CLASS (where its descriptor is visible).
#define BLP_DEFINE_ENTRY_NAMING(CLASS)                                                                                 \
    const Reflection::TypeInfo* CLASS::GetTypeInfo() const                                                             \
    {                                                                                                                  \
        return Serialization::GetTypeInfo<CLASS>();                                                                    \
    }                                                                                                                  \
    String::Global& CLASS::GetTypeName(String::Global& out) const                                                      \
    {                                                                                                                  \
        out = Serialization::GetTypeInfo<CLASS>()->name;                                                               \
        return out;                                                                                                    \
    }

namespace BLP
{
// True when `texture` is null or one of the package's texture entries (the pointer comes from
// a package file).
bool IsPackageTexture(const Package& package, const TextureEntry* texture);
// A stored bool flag read as its byte: packages may hold any value there, and loading a bool
// that is neither 0 nor 1 is undefined.
inline bool StoredFlag(const bool* flag)
{
    uint8_t byte = 0;
    __builtin_memcpy(&byte, flag, 1);
    return byte != 0;
}
// True when `at` is the address of one of the `count` elements of `size` bytes from `first`
// (by address: a damaged package may point anywhere, also inside an element).
inline bool IsElementAddress(const void* first, uint32_t count, size_t size, const void* at)
{
    const auto begin = reinterpret_cast<uintptr_t>(first);
    const auto address = reinterpret_cast<uintptr_t>(at);
    if (begin == 0 || address < begin)
        return false;
    const uintptr_t offset = address - begin;
    return offset % size == 0 && offset / size < count;
}
// True when `index` names one of `count` elements, or is 0xFFFFFFFF (none) where `optional`.
inline bool IsIndexIn(uint32_t index, uint32_t count, bool optional)
{
    return index < count || (optional && index == UINT32_MAX);
}
} // namespace BLP
