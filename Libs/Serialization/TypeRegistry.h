#pragma once
// Process-wide map from a type's interned name to its descriptor getter, and from an enum's
// name to its constant table. Getters register themselves on their first call, so a type is
// found only once something has asked for it.
#include <cstdint>

#include "Platform/SpinLock.h"
#include "Serialization/AddressMap.h"
#include "Types/String/Global.h"

namespace Reflection
{
struct TypeInfo;
struct FieldInfo;
} // namespace Reflection

namespace Serialization
{
using TypeProvider = const Reflection::TypeInfo* (*)();

struct EnumEntry
{
    int32_t value;
    uint32_t padding;
    String::Global name; // qualified, e.g. "String::UTF8"
    uint64_t reserved;
};
static_assert(sizeof(EnumEntry) == 24, "enum entry: value, name, one zero word");

struct EnumTable
{
    const EnumEntry* entries;
    uint32_t count;
};

class TypeRegistry
{
public:
    static TypeRegistry& Instance();

    // Inserts or replaces. Null or empty names and null providers are ignored.
    void Register(const char* name, TypeProvider provider);
    void Register(String::Global name, TypeProvider provider);
    void RegisterEnum(const char* name, const EnumTable* table);
    void RegisterEnum(String::Global name, const EnumTable* table);

    // Calls the provider outside the lock (a first build registers further names).
    const Reflection::TypeInfo* FindTypeInfo(String::Global name) const;
    const EnumTable* FindEnum(String::Global name) const;

    // Walks the registered names in address order under the read lock. The callbacks must
    // not register anything.
    void ForEachType(void (*callback)(String::Global name, TypeProvider provider, void* user), void* user) const;
    void ForEachEnum(void (*callback)(String::Global name, const EnumTable* table, void* user), void* user) const;

    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

private:
    TypeRegistry() = default;

    mutable Platform::ReaderWriterSpinLock m_lock;
    AddressMap<TypeProvider, 64> m_providers;
    AddressMap<const EnumTable*, 32> m_enums;
};

// The built-in descriptors and the field-table end test.
struct TypeInfo
{
    static const Reflection::TypeInfo* NullType();
    static const Reflection::TypeInfo* Void();
    // Same name on both sides; with a null side, true only when both are null.
    static bool Matches(const Reflection::FieldInfo* field, const Reflection::TypeInfo* type);
};

// Name of the first entry with `value`, or "UNKNOWN_ENUM_VALUE".
void EnumToString(String::Global& out, int32_t value, const EnumTable* table);
// Value of the first entry named `name` (pointer comparison), or -1.
int32_t EnumFromString(String::Global name, const EnumTable* table);
} // namespace Serialization
