#pragma once
// Type name -> whole-value handler. A type without a handler of its own inherits the nearest
// registered ancestor's (following `base` only). Guarded by a reader/writer spin word;
// lookups may nest (FindOrEmpty -> Find).
#include "Platform/SpinLock.h"
#include "Serialization/AddressMap.h"
#include "Serialization/Handler.h"
#include "Types/String/Global.h"

namespace Reflection
{
struct TypeInfo;
}

namespace Serialization
{
class CustomSerializerRegistry
{
public:
    CustomSerializerRegistry() = default;
    CustomSerializerRegistry(const CustomSerializerRegistry&) = delete;
    CustomSerializerRegistry& operator=(const CustomSerializerRegistry&) = delete;

    // Inserts or replaces (last registration wins). Null or empty names are ignored.
    void Register(const char* name, Handler handler);
    void Register(String::Global name, Handler handler);

    // The handler of the type or of its nearest registered base; empty when none.
    Handler Find(const Reflection::TypeInfo* type) const;
    // Empty for a null type, else Find.
    Handler FindOrEmpty(const Reflection::TypeInfo* type) const;

    uint32_t Count() const;

private:
    Handler FindLocked(const Reflection::TypeInfo* type) const;

    mutable Platform::ReaderWriterSpinLock m_lock;
    AddressMap<Handler, 31> m_map;
};

// The binary package code's pair (write side and read side).
CustomSerializerRegistry& GetSerializerRegistry();
CustomSerializerRegistry& GetDeserializerRegistry(int ignored = 0);
} // namespace Serialization
