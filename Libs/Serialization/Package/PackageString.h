#pragma once
// The package string: the engine's String::BasicT<char> (one pointer to the characters, with
// capacity and length words before them) as package records store it. In a package its
// allocation is one block of length + 9 bytes in the package block (capacity, length, the
// characters, a zero); the empty string is stored as reference 0 and loads as the shared
// empty string.
#include "Serialization/Package/Ptr64.h"
#include "Types/String/BasicT.h"

namespace Serialization
{
namespace PackageString
{
// 0 for a null pointer, else the FNV-1a hash of the characters.
uint32_t GetHash(const ptr64<String::BasicT<char>>& string);
} // namespace PackageString

void WritePackageString(void* field, PackageFieldContext context);
void ReadPackageString(void* field, PackageFieldContext context);

// Named "String::BasicT<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>,
// String::ASCII>"; one field m_sz (ptr64<char>).
template <> struct Descriptor<String::BasicT<char>, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization
