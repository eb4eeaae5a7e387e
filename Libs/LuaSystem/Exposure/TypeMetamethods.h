#pragma once
// The metamethods every exposed type's metatable shares. One closure of each per VM, kept in
// the registry: Lua only calls __eq when both operands' metamethods are the same function, so
// instances of one object pushed as different types still compare equal.
#include "LuaVM/LuaVM.h"

namespace TypeExposures
{
// __index: walks the instance's metatable and its `BaseType` chain and returns the first
// non-nil entry of `ExposedMembers`[metatable][key] (raw reads), or nil.
int IndexFunction(lua_State* state);
// __tostring: "<CTypeName>: <CData pointer>"; a table without metatable is reported and
// gives "Malformed C Reflection".
int DefaultToString(lua_State* state);
// __eq: both tables with `CData` resolving to the same pointer, or the same table when
// neither has one.
int Equals(lua_State* state);

// The key under which a type's metatable may keep its own method table (the same table
// as `ExposedMembers`[metatable]), so a lookup needs no detour through ExposedMembers.
void* MethodTableKey();

// The pointer a `CData` value stands for: a full userdata's payload address, a light
// userdata's value, else null.
void* CDataPointer(lua_State* state, int index);

// Pushes the VM's one closure of each ("TypeExposures::IndexFunction",
// "&TypeExposures::DefaultToString", "&TypeExposures::Equals"), creating it on first use.
void PushIndexFunction(lua_State* state);
void PushDefaultToString(lua_State* state);
void PushEquals(lua_State* state);
} // namespace TypeExposures
