#pragma once
// The small table a caller hands to a package load or write: objects found by their type
// descriptor (the linkers, a ResourceContext) and texts found by an interned name (the view
// names "ResourceView" and "CrossPackageLinkerView"). Lookups in an empty context give null.
#include <cstdint>

#include "Types/String/Global.h"

namespace Platform
{
class Allocator;
}
namespace Reflection
{
struct TypeInfo;
}

namespace Serialization
{
class PackageContext
{
public:
    static constexpr uint32_t kCapacity = 8;

    // Inserts or replaces; false when the table is full.
    bool SetObject(const Reflection::TypeInfo* type, void* object);
    bool SetText(String::Global name, String::Global text);
    void* FindObject(const Reflection::TypeInfo* type) const;
    String::Global FindText(String::Global name) const;

    // Memory for the objects the read handlers copy out of a package (pointees, vector arrays);
    // the general heap when unset.
    void SetObjectAllocator(Platform::Allocator* allocator) { m_pObjectAllocator = allocator; }
    Platform::Allocator* GetObjectAllocator() const { return m_pObjectAllocator; }

private:
    struct Entry
    {
        const void* key;
        const void* value;
    };
    bool Set(const void* key, const void* value);
    const void* Find(const void* key) const;

    Entry m_entries[kCapacity] = {};
    uint32_t m_uiCount = 0;
    Platform::Allocator* m_pObjectAllocator = nullptr;
};
} // namespace Serialization
