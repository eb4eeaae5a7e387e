#pragma once
// The naming operations every package entry class overrides.
#include "BLP/Package/Package.h"

#define BLP_ENTRY_NAMING                                                     \
    const Reflection::TypeInfo* GetTypeInfo() const override;               \
    String::Global& GetTypeName(String::Global& out) const override;

// Defines the naming operations of CLASS (where its descriptor is visible).
#define BLP_DEFINE_ENTRY_NAMING(CLASS)                                 \
    const Reflection::TypeInfo* CLASS::GetTypeInfo() const             \
    {                                                                  \
        return Serialization::GetTypeInfo<CLASS>();                    \
    }                                                                  \
    String::Global& CLASS::GetTypeName(String::Global& out) const      \
    {                                                                  \
        out = Serialization::GetTypeInfo<CLASS>()->name;               \
        return out;                                                    \
    }

namespace BLP
{
// True when `texture` is null or one of the package's texture entries (the pointer comes from
// a package file).
bool IsPackageTexture(const Package& package, const TextureEntry* texture);
// True when `index` names one of `count` elements, or is 0xFFFFFFFF (none) where `optional`.
inline bool IsIndexIn(uint32_t index, uint32_t count, bool optional)
{
    return index < count || (optional && index == UINT32_MAX);
}
} // namespace BLP
