#pragma once
// Copies stored objects into the running program's layout by matching types and fields by
// name against a stored type-info stripe. Every copy is bounded by the stored sizes, so a
// lying stripe cannot make it read outside the stored bytes.
#include <cstdint>

#include "Serialization/AddressMap.h"
#include "Types/String/Global.h"

struct TypeInfoStripe;
namespace Reflection
{
struct TypeInfo;
}

namespace Serialization
{
struct PackageAllocation;

class TypeConverter
{
public:
    TypeConverter() = default;
    TypeConverter(const TypeConverter&) = delete;
    TypeConverter& operator=(const TypeConverter&) = delete;

    void Init(const TypeInfoStripe* stripe);

    // One object of `type` at `destination` from the stored bytes at `source`, of which
    // `available` may be read. The destination is zeroed first.
    bool ConvertObject(void* destination, const Reflection::TypeInfo* type, const void* source, uint64_t available);
    // The allocation's dwElementCount objects, bounded by its dwAllocSize.
    bool ConvertArray(const PackageAllocation& allocation, void* destination, const Reflection::TypeInfo* type,
                      const void* source);

    // The stored size of the type named like `type`, 0 when the stripe lacks it.
    uint32_t StoredSize(const Reflection::TypeInfo* type);
    // True when the stored layout equals the running one, so stored bytes need no conversion.
    bool IsIdentity(const Reflection::TypeInfo* type);

    // Set on the first failure: a short description.
    const char* GetError() const { return m_pError; }

private:
    // The stored TypeInfoStripe::TypeVersion named `name`, or null.
    const void* Find(String::Global name);
    bool Convert(uint8_t* destination, const Reflection::TypeInfo* type, const uint8_t* source, uint64_t available,
                 uint32_t depth);
    bool ConvertLeaf(uint8_t* destination, const Reflection::TypeInfo* type, const void* stored, const uint8_t* source,
                     uint32_t depth);
    bool ConvertEnum(uint8_t* destination, const Reflection::TypeInfo* type, uint32_t storedSize,
                     const uint8_t* source);
    bool Fail(const char* error)
    {
        if (m_pError == nullptr)
            m_pError = error;
        return false;
    }
    bool ComputeIdentity(const Reflection::TypeInfo* type, uint32_t depth);

    const TypeInfoStripe* m_pStripe = nullptr;
    AddressMap<const void*, 64> m_types; // name -> stored TypeVersion
    AddressMap<uint8_t, 64> m_identity;  // name -> 1 differs, 2 identical
    const char* m_pError = nullptr;
};
} // namespace Serialization
