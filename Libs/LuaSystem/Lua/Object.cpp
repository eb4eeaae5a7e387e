/*
 * Keeps Lua values alive for native code as registry references. A handle combines a state, a
 * reference and the generation of the VM it came from; once that generation is no longer current,
 * HasRef is false and Release just clears the fields. Most references are taken by TakeRef inside
 * CallNative, because luaL_ref can raise on memory errors. Readers such as GetType fetch the value
 * with a raw get and pop it again under the lock. Copies own separate references, while moves
 * exchange fields.
 */
#include "LuaSystem/Lua/Object.h"

#include "LuaSystem/Lua/Path.h"
#include "LuaSystem/Lua/StackRef.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"
#include "Platform/NumberConversion.h"

#include <utility>

namespace Lua
{
namespace
{
// Argument 1 is the value; leaves its reference in *context.
int TakeRef(lua_State* state, void* context)
{
    // luaL_ref takes the top value, so anything above argument 1 is dropped first.
    lua_settop(state, 1);
    *static_cast<int32_t*>(context) = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

struct PathRequest
{
    const char* path;
    int32_t ref;
};

int TakeGlobalPath(lua_State* state, void* context)
{
    auto* request = static_cast<PathRequest*>(context);
    GetByPath(state, LUA_GLOBALSINDEX, request->path);
    request->ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}
} // namespace

Object::Object(lua_State* state, int index)
{
    // Reset begins with Release, which reads the members, so they must already hold their empty
    // defaults here.
    Reset(state, index);
}

Object::Object(const StackRef& ref)
{
    Reset(ref.GetState(), ref.GetIndex());
}

Object::Object(lua_State* state, const char* globalPath)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    PathRequest request{globalPath, LUA_NOREF};
    // On failure the fields keep their defaults and the handle stays empty.
    if (LuaSystem::CallNative(state, &TakeGlobalPath, &request, 0, 0))
    {
        m_pState = state;
        m_iRef = request.ref;
        m_uGeneration = LuaSystem::Vm::GenerationOf(state);
    }
}

Object::Object(const Object& other)
{
    Assign(other);
}

Object::Object(Object&& other) noexcept
{
    // The new handle is still empty, so the swap leaves the source empty.
    Swap(other);
}

Object& Object::operator=(const Object& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

Object& Object::operator=(Object&& other) noexcept
{
    if (this != &other)
    {
        // Releasing first means the source ends up empty instead of holding this handle's old
        // value.
        Release();
        Swap(other);
    }
    return *this;
}

Object::~Object()
{
    Release();
}

bool Object::IsLive() const
{
    // The state pointer alone proves nothing after a VM closes, since a later VM could get the
    // same address; the generation tells them apart.
    return m_pState && LuaSystem::Vm::IsCurrent(m_uGeneration);
}

void Object::Forget()
{
    m_pState = nullptr;
    m_iRef = LUA_NOREF;
    m_uGeneration = 0;
}

bool Object::HasRef() const
{
    // A handle to nil counts as having a reference, because LUA_REFNIL is not LUA_NOREF.
    return IsLive() && m_iRef != LUA_NOREF;
}

lua_State* Object::GetState() const
{
    if (!IsLive())
        return nullptr;
    // Lua calls go to the state WorkState gives, while copies and results carry m_pState on as
    // owner.
    return LuaSystem::Vm::WorkState(m_pState, m_uGeneration);
}

void Object::Assign(const Object& other)
{
    if (this == &other)
        return;
    Release();
    if (!other.HasRef())
    {
        // A live handle without a reference passes on its VM, so the copy's TypeName is still "no
        // value" rather than "Invalid".
        if (other.IsLive())
        {
            m_pState = other.m_pState;
            m_uGeneration = other.m_uGeneration;
        }
        return;
    }
    LuaSystem::ScopedLock lock;
    lua_State* state = other.GetState();
    // The value gets a second reference of its own, so releasing one handle leaves the other
    // intact. If that fails, this handle stays empty, as its old value is already gone.
    lua_rawgeti(state, LUA_REGISTRYINDEX, other.m_iRef);
    int32_t ref = LUA_NOREF;
    if (LuaSystem::CallNative(state, &TakeRef, &ref, 1, 0))
    {
        m_pState = other.m_pState;
        m_iRef = ref;
        m_uGeneration = other.m_uGeneration;
    }
}

void Object::Release()
{
    if (m_iRef != LUA_NOREF && IsLive())
    {
        LuaSystem::ScopedLock lock;
        if (IsLive()) // the VM may have closed while we waited
            luaL_unref(LuaSystem::Vm::WorkState(m_pState, m_uGeneration), LUA_REGISTRYINDEX, m_iRef);
    }
    // Cleared even when the VM is gone, so a second Release does nothing.
    Forget();
}

void Object::Reset(lua_State* state, int index)
{
    Release();
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    // The index refers to the caller's stack, so it is resolved here, before CallNative runs
    // TakeRef with a stack of its own.
    lua_pushvalue(state, index);
    int32_t ref = LUA_NOREF;
    if (LuaSystem::CallNative(state, &TakeRef, &ref, 1, 0))
    {
        m_pState = state;
        m_iRef = ref;
        m_uGeneration = LuaSystem::Vm::GenerationOf(state);
    }
}

void Object::Swap(Object& other)
{
    std::swap(m_pState, other.m_pState);
    std::swap(m_iRef, other.m_iRef);
    std::swap(m_uGeneration, other.m_uGeneration);
}

// On true, one value is left on the stack of GetState for the caller to pop. The lock taken here
// ends on return, so a caller that goes on to use the value holds its own, as FieldRef does.
bool Object::Push() const
{
    if (!HasRef())
        return false;
    LuaSystem::ScopedLock lock;
    lua_rawgeti(GetState(), LUA_REGISTRYINDEX, m_iRef);
    return true;
}

int Object::GetType() const
{
    // LUA_TNONE means no reference, as distinct from LUA_TNIL for a referenced nil; IsNil accepts
    // both.
    if (!HasRef())
        return LUA_TNONE;
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    const int type = lua_type(state, -1);
    lua_pop(state, 1);
    return type;
}

const char* Object::TypeName() const
{
    if (!IsLive())
        return "Invalid";
    // GetType takes the lock again while it is held here, so ScopedLock must allow nesting.
    LuaSystem::ScopedLock lock;
    return lua_typename(GetState(), GetType());
}

bool Object::IsNil() const
{
    const int type = GetType();
    return type == LUA_TNONE || type == LUA_TNIL;
}

bool Object::IsTable() const
{
    return GetType() == LUA_TTABLE;
}

bool Object::IsFunction() const
{
    return GetType() == LUA_TFUNCTION;
}

bool Object::IsString() const
{
    const int type = GetType();
    // Numbers count as strings because ToString has a text form for them.
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

std::string Object::ToString() const
{
    if (!HasRef())
        return std::string();
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    std::string text;
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* bytes = lua_tolstring(state, -1, &length);
        // Assigned with its length, so embedded zero bytes survive.
        text.assign(bytes, length);
    }
    else if (lua_type(state, -1) == LUA_TNUMBER)
    {
        // Formatted here rather than by lua_tostring, which would allocate in the VM.
        char number[32];
        Platform::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(state, -1));
        text = number;
    }
    lua_pop(state, 1);
    return text;
}

float Object::ToNumber() const
{
    if (!HasRef())
        return 0.0f;
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    // lua_tonumber also parses numeric strings: "12.5" gives 12.5, and a value without a numeric
    // form gives 0.
    const float value = Platform::NarrowToFloat(lua_tonumber(state, -1));
    lua_pop(state, 1);
    return value;
}

Object Object::ToStringConverted() const
{
    if (!HasRef())
        return Object();
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    int32_t ref = LUA_NOREF;
    const bool converted = LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context) {
            // Calling the global tostring honours __tostring, which may run script code and raise,
            // hence the protected call.
            lua_getglobal(inner, "tostring");
            lua_insert(inner, 1);
            lua_call(inner, 1, 1);
            *static_cast<int32_t*>(context) = luaL_ref(inner, LUA_REGISTRYINDEX);
            return 0;
        },
        &ref, 1, 0, true);
    Object result;
    if (converted)
    {
        result.m_pState = m_pState;
        result.m_iRef = ref;
        result.m_uGeneration = m_uGeneration;
    }
    return result;
}

bool Object::Equals(const Object& other) const
{
    lua_State* mine = IsLive() ? m_pState : nullptr;
    lua_State* theirs = other.IsLive() ? other.m_pState : nullptr;
    // Two dead handles are equal, and so are two live ones on the same state without references.
    // Different owner states are unequal whatever their values.
    if (mine != theirs)
        return false;
    if (!mine)
        return true;
    if (!HasRef())
        return !other.HasRef();
    if (!other.HasRef())
        return false;
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    lua_rawgeti(state, LUA_REGISTRYINDEX, other.m_iRef);
    bool equal = false;
    // lua_equal may run an __eq metamethod, so it is protected; if it raises, the result stays
    // false.
    LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context) {
            *static_cast<bool*>(context) = lua_equal(inner, 1, 2) != 0;
            return 0;
        },
        &equal, 2, 0);
    return equal;
}

Object Object::GetMetatable() const
{
    if (!HasRef())
        return Object();
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iRef);
    // Nothing is pushed when there is no metatable, so only the value is popped. The C call
    // ignores __metatable, so it sees the real metatable even where scripts are shown false.
    if (!lua_getmetatable(state, -1))
    {
        lua_pop(state, 1);
        return Object();
    }
    lua_remove(state, -2);
    Object result;
    int32_t ref = LUA_NOREF;
    if (LuaSystem::CallNative(state, &TakeRef, &ref, 1, 0))
    {
        result.m_pState = m_pState;
        result.m_iRef = ref;
        result.m_uGeneration = m_uGeneration;
    }
    return result;
}

Object Object::AdoptTop(lua_State* state)
{
    Object result;
    result.m_pState = state;
    // Pops the value and references it without protection, so the caller must be where a memory
    // error can be caught.
    result.m_iRef = luaL_ref(state, LUA_REGISTRYINDEX);
    result.m_uGeneration = LuaSystem::Vm::GenerationOf(state);
    return result;
}

// The handle takes over the reference and its destructor will release it, so the caller must not
// release it as well. A null owner gives an empty handle.
Object Object::FromRef(lua_State* owner, int32_t ref, uint32_t generation)
{
    Object result;
    if (owner)
    {
        result.m_pState = owner;
        result.m_iRef = ref;
        result.m_uGeneration = generation;
    }
    return result;
}
} // namespace Lua
