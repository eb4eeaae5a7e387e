/*
 * Table operations share one shape: take the Lua lock, check the handle, push the table and its
 * arguments, then let a small native function do the work inside CallNative. Anything that can
 * raise, including taking a registry reference, belongs in that function. Results travel back as
 * reference numbers in a context struct and are wrapped by Object::FromRef, which then owns them.
 * Iterators keep handles to the current pair but only borrow the table, so the Table must outlive
 * them.
 */
#include "LuaSystem/Lua/Table.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Lua/Path.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace Lua
{
namespace
{
struct RefResult
{
    int32_t ref = LUA_NOREF;
};

// Arguments: table, key. Leaves a reference to the raw value.
int RawGetRef(lua_State* state, void* context)
{
    // The key is replaced by its value, which luaL_ref then pops. A missing entry is nil, for
    // which luaL_ref returns LUA_REFNIL without using a registry slot.
    lua_rawget(state, 1);
    static_cast<RefResult*>(context)->ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

// Arguments: table, key, value.
int RawSet(lua_State* state, void*)
{
    lua_rawset(state, 1);
    return 0;
}

// The common checks of GetField and SetField; true when both are usable.
bool CheckKey(const Table& table, const Object& key, const char* operation)
{
    // The owner states are compared as pointers, so a key made in a sibling thread of the same VM
    // is refused as well.
    if (key.GetOwnerState() != table.GetOwnerState())
    {
        LuaSystem::ReportError("Key sent to Lua::Table::%s belongs to a different lua state", operation);
        return false;
    }
    if (!key.HasRef())
    {
        LuaSystem::ReportError("Invalid key sent to Lua::Table::%s", operation);
        return false;
    }
    if (key.IsNil())
    {
        LuaSystem::ReportError("nil key sent to Lua::Table::%s", operation);
        return false;
    }
    return true;
}

// The kind selects which member is read. The text is borrowed and must stay valid until the
// protected call returns; Lua makes its own copy.
struct SetValue
{
    enum Kind
    {
        kString,
        kNumber,
    } kind;
    const char* text;
    lua_Number number;
};

// Arguments: table, key. Pushes the value and sets it raw.
int SetKeyValue(lua_State* state, void* context)
{
    const auto* value = static_cast<const SetValue*>(context);
    // The value is pushed here rather than by the caller because creating a string allocates and
    // may raise. Null text becomes nil, and storing nil erases the entry.
    if (value->kind == SetValue::kNumber)
        lua_pushnumber(state, value->number);
    else if (value->text)
        lua_pushstring(state, value->text);
    else
        lua_pushnil(state);
    lua_rawset(state, 1);
    return 0;
}
} // namespace

// A null state or a failed call yields an empty handle, which callers can detect with IsValid().
Table Table::Create(lua_State* state, int arraySize, int hashSize)
{
    if (!state)
        return Table();
    LuaSystem::ScopedLock lock;
    // The sizes only preallocate space, so negative ones are taken as 0.
    struct Request
    {
        int arraySize, hashSize;
        int32_t ref;
    } request{arraySize < 0 ? 0 : arraySize, hashSize < 0 ? 0 : hashSize, LUA_NOREF};
    if (!LuaSystem::CallNative(
            state,
            [](lua_State* inner, void* context) {
                auto* request = static_cast<Request*>(context);
                lua_createtable(inner, request->arraySize, request->hashSize);
                request->ref = luaL_ref(inner, LUA_REGISTRYINDEX);
                return 0;
            },
            &request, 0, 0))
        return Table();
    return Table(Object::FromRef(state, request.ref, LuaSystem::Vm::GenerationOf(state)));
}

Object Table::GetField(const Object& key) const
{
    LuaSystem::ScopedLock lock;
    // The key is checked first, so a bad key is reported even when this handle holds no table.
    if (!CheckKey(*this, key, "GetField") || !IsTable())
        return Object();
    lua_State* state = GetState();
    Push();
    // The owner comparison in CheckKey is what puts the table and the key on the same stack.
    key.Push();
    RefResult result;
    if (!LuaSystem::CallNative(state, &RawGetRef, &result, 2, 0))
        return Object();
    // Work may have run on the main state, but the result records the table's owner state, so it
    // can still be used with this table in the keyed calls.
    return Object::FromRef(GetOwnerState(), result.ref, GetGeneration());
}

Object Table::GetField(const char* name) const
{
    LuaSystem::ScopedLock lock;
    if (!IsTable())
        return Object();
    lua_State* state = GetState();
    Push();
    struct Request
    {
        const char* name;
        int32_t ref;
    } request{name, LUA_NOREF};
    if (!LuaSystem::CallNative(
            state,
            [](lua_State* inner, void* context) {
                auto* request = static_cast<Request*>(context);
                // The table is the only argument, hence index 1. Metamethods run during the walk,
                // so an error in one ends this call and the caller gets an empty handle.
                GetByPath(inner, 1, request->name);
                request->ref = luaL_ref(inner, LUA_REGISTRYINDEX);
                return 0;
            },
            &request, 1, 0))
        return Object();
    return Object::FromRef(GetOwnerState(), request.ref, GetGeneration());
}

Object Table::GetIndex(int index) const
{
    LuaSystem::ScopedLock lock;
    if (!IsTable())
        return Object();
    lua_State* state = GetState();
    Push();
    lua_pushnumber(state, index);
    RefResult result;
    if (!LuaSystem::CallNative(state, &RawGetRef, &result, 2, 0))
        return Object();
    return Object::FromRef(GetOwnerState(), result.ref, GetGeneration());
}

void Table::SetField(const Object& key, const char* value) const
{
    LuaSystem::ScopedLock lock;
    if (!CheckKey(*this, key, "SetField") || !IsTable())
        return;
    Push();
    key.Push();
    SetValue set{SetValue::kString, value, 0};
    LuaSystem::CallNative(GetState(), &SetKeyValue, &set, 2, 0);
}

void Table::SetField(const Object& key, float value) const
{
    LuaSystem::ScopedLock lock;
    if (!CheckKey(*this, key, "SetField") || !IsTable())
        return;
    Push();
    key.Push();
    // The float is widened without rounding to a shorter decimal: 0.1f is stored as about
    // 0.1000000015.
    SetValue set{SetValue::kNumber, nullptr, value};
    LuaSystem::CallNative(GetState(), &SetKeyValue, &set, 2, 0);
}

void Table::SetField(const Object& key, int32_t value) const
{
    LuaSystem::ScopedLock lock;
    if (!CheckKey(*this, key, "SetField") || !IsTable())
        return;
    Push();
    key.Push();
    // A Lua number holds each int32 exactly, so this overload avoids the loss a float would bring
    // above 2^24; 16777217 stays 16777217.
    SetValue set{SetValue::kNumber, nullptr, lua_Number(value)};
    LuaSystem::CallNative(GetState(), &SetKeyValue, &set, 2, 0);
}

void Table::ClearIndex(int index) const
{
    LuaSystem::ScopedLock lock;
    if (!IsTable())
        return;
    lua_State* state = GetState();
    Push();
    lua_pushnumber(state, index);
    // Storing nil removes the entry without moving later ones: clearing index 2 of three leaves 1
    // and 3 in place.
    lua_pushnil(state);
    LuaSystem::CallNative(state, &RawSet, nullptr, 3, 0);
}

void Table::SetMode(const char* mode) const
{
    LuaSystem::ScopedLock lock;
    if (!IsTable())
        return;
    Push();
    LuaSystem::CallNative(
        GetState(),
        [](lua_State* inner, void* context) {
            const char* mode = static_cast<const char*>(context);
            // An existing metatable is changed in place, so other tables that share it take on the
            // mode too.
            if (!lua_getmetatable(inner, 1))
            {
                lua_createtable(inner, 0, 1);
                // lua_setmetatable pops its argument; the extra copy keeps the metatable on the
                // stack for the write below.
                lua_pushvalue(inner, -1);
                lua_setmetatable(inner, 1);
            }
            lua_pushliteral(inner, "__mode");
            if (mode)
                lua_pushstring(inner, mode);
            else
                lua_pushnil(inner);
            lua_rawset(inner, -3);
            return 0;
        },
        const_cast<char*>(mode), 1, 0);
}

namespace
{
// The found flag tells a delivered pair from the end of the table or a failed call.
struct NextRequest
{
    int32_t key = LUA_NOREF;
    int32_t value = LUA_NOREF;
    bool found = false;
};

// Arguments: table, key (nil to start). Takes references to the next pair.
int NextPair(lua_State* state, void* context)
{
    auto* request = static_cast<NextRequest*>(context);
    // lua_next consumes the key and, at the end, pushes nothing.
    if (!lua_next(state, 1))
        return 0;
    // The value lies above its key, so it must be taken first.
    request->value = luaL_ref(state, LUA_REGISTRYINDEX);
    request->key = luaL_ref(state, LUA_REGISTRYINDEX);
    request->found = true;
    return 0;
}
} // namespace

Table::Iterator Table::begin() const
{
    // The iterator starts without a key, and stays so for a non-table, an empty table or a failed
    // call.
    Iterator iterator;
    iterator.m_pTable = this;
    LuaSystem::ScopedLock lock;
    if (!IsTable())
        return iterator;
    lua_State* state = GetState();
    Push();
    lua_pushnil(state);
    NextRequest request;
    if (LuaSystem::CallNative(state, &NextPair, &request, 2, 0) && request.found)
    {
        iterator.m_Key = Object::FromRef(GetOwnerState(), request.key, GetGeneration());
        iterator.m_Value = Object::FromRef(GetOwnerState(), request.value, GetGeneration());
    }
    return iterator;
}

Table::Iterator Table::end() const
{
    // The end is marked by an empty key beside the table pointer, the same form operator++ leaves
    // when no pair remains.
    Iterator iterator;
    iterator.m_pTable = this;
    return iterator;
}

// Lua finds the next pair from the current key, so a loop body may change or clear existing
// entries but must not add new ones.
Table::Iterator& Table::Iterator::operator++()
{
    m_Value.Release();
    // Stepping an iterator that is already at the end leaves it there.
    if (!m_pTable || !m_Key.HasRef())
    {
        m_Key.Release();
        return *this;
    }
    LuaSystem::ScopedLock lock;
    NextRequest request;
    if (m_pTable->IsTable())
    {
        lua_State* state = m_pTable->GetState();
        m_pTable->Push();
        m_Key.Push();
        // A key of a dead thread pushes onto the main state; move it when needed.
        if (m_Key.GetState() != state)
            lua_xmove(m_Key.GetState(), state, 1);
        LuaSystem::CallNative(state, &NextPair, &request, 2, 0);
    }
    // The old key is released only now because the lookup above needed it.
    m_Key.Release();
    if (request.found)
    {
        m_Key = Object::FromRef(m_pTable->GetOwnerState(), request.key, m_pTable->GetGeneration());
        m_Value = Object::FromRef(m_pTable->GetOwnerState(), request.value, m_pTable->GetGeneration());
    }
    return *this;
}

bool Table::Iterator::operator==(const Iterator& other) const
{
    if (!m_pTable || !other.m_pTable)
        return m_pTable == other.m_pTable;
    // The key alone fixes a position within one table, so values are not compared.
    return m_pTable->Equals(*other.m_pTable) && m_Key.Equals(other.m_Key);
}
} // namespace Lua
