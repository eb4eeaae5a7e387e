#pragma once
// The Lua types "TypedDataVariant" and "TypedDataVariantParameters": wrappers that read and
// change native variants, maps, vectors and parameter sets in place.
//
// A wrapper never holds an address a script could forge or outlive: its `__instance` is a
// full userdata with a wrapper id, and the id names a native record {type, root, path}. A
// root is a variant or a parameter set that its owner registers in LuaSystem::LiveObjects
// under the wrapper's type name while it lives; a path step is a set name, a map key or a
// vector index. Every call resolves the record from its root, so a wrapper of a removed
// entry, of an element past a shrunken vector or of an unregistered root finds nothing.
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace Data
{
class TypedVariant;
class VariantParameters;
} // namespace Data

namespace LuaSupport
{
constexpr const char* kTypedDataVariantType = "TypedDataVariant";
constexpr const char* kTypedDataVariantParametersType = "TypedDataVariantParameters";

// Pushes the wrapper of a root variant (registered under kTypedDataVariantType): the same
// table while one is alive; nil for null or an unregistered address.
void PushTypedDataVariant(lua_State* state, Data::TypedVariant* root);
// The same for a parameter set registered under kTypedDataVariantParametersType.
void PushTypedDataVariantParameters(lua_State* state, Data::VariantParameters* root);
// Sets the thirteen methods on the table at the index.
void AddTypedDataVariantMethods(lua_State* state, int table);
// Sets the five methods on the table at the index.
void AddTypedDataVariantParametersMethods(lua_State* state, int table);

// What the wrapper at the index refers to now; null when it resolves to nothing. With
// `raise`, a value that is not such a wrapper raises the instance error.
Data::TypedVariant* GetTypedDataVariant(lua_State* state, int index, bool raise);
Data::VariantParameters* GetTypedDataVariantParameters(lua_State* state, int index, bool raise);

// Native records of live wrappers (tests watch it return to its size).
size_t GetWrapperRecordCount();
} // namespace LuaSupport
