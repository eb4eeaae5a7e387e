/*
 * Keeps two maps, one from type names to descriptor getters and one from enum names to constant
 * tables, both keyed by the address of the interned name. Registration changes them under the
 * write lock, while lookups and walks take the read lock. The built-in descriptors for "NullType"
 * and "void" are built and registered on the first call of their getters. The enum conversions and
 * the field test at the end work on the tables and descriptors handed to them and take no lock.
 */
#include "Serialization/TypeRegistry.h"

#include "Serialization/Reflection/TypeInfo.h"

namespace Serialization
{
TypeRegistry& TypeRegistry::Instance()
{
    // Built on first use, so a getter that runs during the start-up of another source file already
    // finds a working registry.
    static TypeRegistry s_registry;
    return s_registry;
}

void TypeRegistry::Register(const char* name, TypeProvider provider)
{
    if (name == nullptr || name[0] == '\0' || provider == nullptr)
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    // Interning gives equal texts one address. Using the caller's own pointer as the key would
    // store an entry that a lookup by String::Global could not find.
    String::Global interned(name);
    if (TypeProvider* slot = m_providers.FindOrInsert(interned.m_sz))
        *slot = provider;
}

void TypeRegistry::Register(String::Global name, TypeProvider provider)
{
    if (name.m_sz == nullptr || name.m_sz[0] == '\0' || provider == nullptr)
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    if (TypeProvider* slot = m_providers.FindOrInsert(name.m_sz))
        *slot = provider;
}

// Unlike Register, this accepts a null table. FindEnum then returns null for the name, just as it
// does for an unknown one.
void TypeRegistry::RegisterEnum(const char* name, const EnumTable* table)
{
    if (name == nullptr || name[0] == '\0')
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    String::Global interned(name);
    if (const EnumTable** slot = m_enums.FindOrInsert(interned.m_sz))
        *slot = table;
}

void TypeRegistry::RegisterEnum(String::Global name, const EnumTable* table)
{
    if (name.m_sz == nullptr || name.m_sz[0] == '\0')
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    if (const EnumTable** slot = m_enums.FindOrInsert(name.m_sz))
        *slot = table;
}

const Reflection::TypeInfo* TypeRegistry::FindTypeInfo(String::Global name) const
{
    // Copied out so that the inner block can release the read lock before the call. A built-in
    // getter calls Register on its first run, and that would wait for the write lock while this
    // thread still held the read lock.
    TypeProvider provider = nullptr;
    {
        Platform::ReadSpinLockGuard guard(m_lock);
        if (const TypeProvider* slot = m_providers.Find(name.m_sz))
            provider = *slot;
    }
    return provider ? provider() : nullptr;
}

const EnumTable* TypeRegistry::FindEnum(String::Global name) const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    const EnumTable* const* slot = m_enums.Find(name.m_sz);
    return slot ? *slot : nullptr;
}

void TypeRegistry::ForEachType(void (*callback)(String::Global, TypeProvider, void*), void* user) const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    for (uint32_t i = 0; i < m_providers.Count(); ++i)
    {
        String::Global name;
        // The key is already the address of interned text, so it goes straight into the name
        // without being interned again.
        name.m_sz = static_cast<const char*>(m_providers.At(i).key);
        callback(name, m_providers.At(i).value, user);
    }
}

void TypeRegistry::ForEachEnum(void (*callback)(String::Global, const EnumTable*, void*), void* user) const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    for (uint32_t i = 0; i < m_enums.Count(); ++i)
    {
        String::Global name;
        name.m_sz = static_cast<const char*>(m_enums.At(i).key);
        callback(name, m_enums.At(i).value, user);
    }
}

namespace
{
// "NullType" ends every field table; "void" describes an untyped pointee. Size 1, no traits,
// no fields, no constructor.
template <int Which> const Reflection::TypeInfo* BuiltIn();

// The getter is registered before info is filled in. A thread that finds it in between waits in
// the getter's static initialisation until this function has returned, so it does not see a
// half-built descriptor.
const Reflection::TypeInfo* BuildBuiltIn(Reflection::TypeInfo& info, const char* name, TypeProvider self)
{
    TypeRegistry::Instance().Register(name, self);
    info.name = String::Global(name);
    info.size = 1;
    info.fields = nullptr;
    return &info;
}

template <> const Reflection::TypeInfo* BuiltIn<0>()
{
    static Reflection::TypeInfo s_info{};
    // The initialiser runs once, however many threads call the getter, so the name is registered
    // once and later calls just return the pointer.
    static const Reflection::TypeInfo* const s_p = BuildBuiltIn(s_info, "NullType", &BuiltIn<0>);
    return s_p;
}

template <> const Reflection::TypeInfo* BuiltIn<1>()
{
    static Reflection::TypeInfo s_info{};
    static const Reflection::TypeInfo* const s_p = BuildBuiltIn(s_info, "void", &BuiltIn<1>);
    return s_p;
}
} // namespace

const Reflection::TypeInfo* TypeInfo::NullType()
{
    return BuiltIn<0>();
}

const Reflection::TypeInfo* TypeInfo::Void()
{
    return BuiltIn<1>();
}

bool TypeInfo::Matches(const Reflection::FieldInfo* field, const Reflection::TypeInfo* type)
{
    if (field == nullptr || type == nullptr)
        return field == nullptr && type == nullptr;
    if (field->type == nullptr)
        return false;
    // Names are interned, so comparing addresses is enough, and two separate descriptors with the
    // same name count as a match.
    return field->type->name.m_sz == type->name.m_sz;
}

// Searches from the front, so when two entries share a value, the earlier one gives the name. A
// null table gives the same fallback as a value that is not found.
void EnumToString(String::Global& out, int32_t value, const EnumTable* table)
{
    if (table != nullptr)
    {
        for (uint32_t i = 0; i < table->count; ++i)
        {
            if (table->entries[i].value == value)
            {
                out = table->entries[i].name;
                return;
            }
        }
    }
    out = String::Global("UNKNOWN_ENUM_VALUE");
}

int32_t EnumFromString(String::Global name, const EnumTable* table)
{
    if (table != nullptr)
    {
        for (uint32_t i = 0; i < table->count; ++i)
        {
            // Compares addresses, so the name must be interned and written exactly as in the
            // table, with its qualifier: "String::UTF8", not "UTF8".
            if (table->entries[i].name.m_sz == name.m_sz)
                return table->entries[i].value;
        }
    }
    // An entry whose own value is -1 gives the same result as an unknown name.
    return -1;
}
} // namespace Serialization
