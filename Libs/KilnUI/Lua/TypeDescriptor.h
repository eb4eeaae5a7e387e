#pragma once
// The static Lua record of one exposed UI class: its type names, its methods and how to
// reach its base class's metatables. Filled once by the class's registration function.
#include <cstdint>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace TypeExposures
{
using MetatablePusher = void (*)(lua_State* state);

struct MemberEntry
{
    const char* m_pszName;
    int32_t m_iIndex; // always -1
    lua_CFunction m_pfnThunk;
    lua_CFunction m_pfnToString;
    uint8_t m_bConst;
};

struct TypeDescriptor
{
    static constexpr uint32_t kMaxEntries = 128;

    const char* m_pszTypeName;
    char m_szConstTypeName[64];
    MemberEntry m_aEntries[kMaxEntries];
    uint64_t m_uNumEntries;
    MetatablePusher m_pfnPushBaseType;
    MetatablePusher m_pfnPushConstBaseType;
};

// Sets the type name and formats the const name ("const %s").
void SetTypeName(TypeDescriptor& descriptor, const char* name);
// Appends an entry; past 128 the entry is dropped with one "UserInterface.log" line.
bool AddEntry(TypeDescriptor& descriptor, const MemberEntry& entry);

// The generic steps over a descriptor (the class's own pushers call them).
// Builds the plain (const: const) metatable, stores it in `ExposedTypes` and leaves it on
// the stack.
void PushTypeMetatable(const TypeDescriptor& descriptor, lua_State* state, bool constType);
// Builds the plain method table (const: only the const entries) and leaves it on the stack.
void PushMethodTable(const TypeDescriptor& descriptor, lua_State* state, bool constType);
// Pushes the class's metatable from `ExposedTypes`, building it when missing.
void PushClassMetatable(const TypeDescriptor& descriptor, lua_State* state, bool constType);
// With ExposedTypes and ExposedMembers on top: registers both types and their method tables.
void RegisterType(const TypeDescriptor& descriptor, lua_State* state);

// The `CTypeName` of the value's metatable, "Unknown_Type" when it has none.
const char* GetTypeName(lua_State* state, int index);
} // namespace TypeExposures
