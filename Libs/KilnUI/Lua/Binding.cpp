/*
 * Holds the non-template half of the Lua binding: it builds the metatables and method tables of
 * exposed classes and checks the values that scripts pass back. A class has a plain and a const
 * metatable, each created on first need, cached in the registry and linked to its base class
 * through BaseType. An instance is a Lua table with the object's address in CData, and
 * ToObjectChecked gives that address out only after checking the metatable chain and the list of
 * live objects. The thunks in the header use these steps, then the report functions when a call
 * cannot be made, with null-object reports limited per UI frame under the Lua lock.
 */
#include "KilnUI/Lua/Binding.h"

#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UILog.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/FunctionDescribers.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/Exposure/TypeMetamethods.h"
#include "LuaSystem/Lua/StackRef.h"
#include "LuaSystem/Lua/Vectors.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Format.h"
#include "Platform/NumberConversion.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace TypeExposures
{
namespace
{
// A base chain longer than this is a cycle.
constexpr int kMaxBaseDepth = 64;

const char* TypeNameOf(const TypeDescriptor& descriptor, bool constType)
{
    return constType ? descriptor.m_szConstTypeName : descriptor.m_pszTypeName;
}

// The registry keeps each class's metatables under the descriptor's address, so the type
// check finds them with one raw read.
void* CacheKey(const TypeDescriptor& descriptor, bool constType)
{
    // Two different addresses inside one descriptor keep the plain and const entries apart. Only
    // the addresses matter, not what they hold, so the descriptor must stay at the same place for
    // as long as the Lua state uses it.
    return const_cast<void*>(constType ? static_cast<const void*>(descriptor.m_szConstTypeName)
                                       : static_cast<const void*>(&descriptor.m_aEntries[0]));
}

// With the metatable on top: remembers it for the class.
void CacheMetatable(const TypeDescriptor& descriptor, lua_State* state, bool constType)
{
    lua_pushlightuserdata(state, CacheKey(descriptor, constType));
    // Stores a copy and leaves the original on top, so callers can go on using the metatable.
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}
} // namespace

int PushRawSignature(lua_State* state, const char* name)
{
    lua_pushfstring(state, "CFunction: %s", name ? name : "");
    return 1;
}

// The plain name is kept as a pointer and must outlive the descriptor. The const name is built in
// the descriptor's own buffer and cut if it does not fit.
void SetTypeName(TypeDescriptor& descriptor, const char* name)
{
    descriptor.m_pszTypeName = name;
    Platform::snprintf(descriptor.m_szConstTypeName, sizeof descriptor.m_szConstTypeName, "const %s", name);
}

// A full descriptor keeps its earlier entries and refuses the new one with a log line and false,
// so the array is not overrun.
bool AddEntry(TypeDescriptor& descriptor, const MemberEntry& entry)
{
    if (descriptor.m_uNumEntries >= TypeDescriptor::kMaxEntries)
    {
        KilnUI::LogUI("Lua type %s: method %s dropped, a type holds at most %u methods\r\n",
                      descriptor.m_pszTypeName ? descriptor.m_pszTypeName : "", entry.m_pszName ? entry.m_pszName : "",
                      TypeDescriptor::kMaxEntries);
        return false;
    }
    descriptor.m_aEntries[descriptor.m_uNumEntries++] = entry;
    return true;
}

// Leaves the new metatable on top of the stack. It has no methods yet; RegisterType adds them.
void PushTypeMetatable(const TypeDescriptor& descriptor, lua_State* state, bool constType)
{
    const char* name = TypeNameOf(descriptor, constType);
    lua_newtable(state);
    const int metatable = lua_gettop(state);
    lua_pushstring(state, name);
    lua_setfield(state, metatable, "CTypeName");
    PushDefaultToString(state);
    lua_setfield(state, metatable, "__tostring");
    PushEquals(state);
    lua_setfield(state, metatable, "__eq");
    PushIndexFunction(state);
    lua_setfield(state, metatable, "__index");
    // Scripts see no metatable, so none can be borrowed for a forged instance.
    lua_pushboolean(state, 0);
    // Lua's getmetatable returns this false to scripts, while lua_getmetatable in C ignores the
    // field, so the type checks still see the real table.
    lua_setfield(state, metatable, "__metatable");
    // The base's pusher goes through PushClassMetatable and may build the base's metatable on the
    // spot, so classes can be registered in any order. A const type links to its base's const
    // type, which keeps the two chains separate.
    if (MetatablePusher base = constType ? descriptor.m_pfnPushConstBaseType : descriptor.m_pfnPushBaseType)
    {
        base(state);
        lua_setfield(state, metatable, "BaseType");
    }
    Lua::Reflection::PushExposedTypes(state);
    // Slot 1 of the exposed-types table may hold a metatable for the metatables themselves. Both
    // branches remove the value read, leaving the exposed-types table on top.
    lua_rawgeti(state, -1, 1);
    if (lua_istable(state, -1))
        lua_setmetatable(state, metatable);
    else
        lua_pop(state, 1);
    // Published under the type name so that a later PushClassMetatable or RegisterType finds this
    // table instead of building a second one, which would fail the identity tests in IsTypeOf.
    lua_pushvalue(state, metatable);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
    CacheMetatable(descriptor, state, constType);
}

void PushMethodTable(const TypeDescriptor& descriptor, lua_State* state, bool constType)
{
    lua_newtable(state);
    for (uint64_t i = 0; i < descriptor.m_uNumEntries; ++i)
    {
        const MemberEntry& entry = descriptor.m_aEntries[i];
        // The const type's table simply lacks the non-const methods. Entries are set in order, so
        // a later entry of the same name replaces an earlier one.
        if (constType && !entry.m_bConst)
            continue;
        LuaVM::PushNamedCClosure(state, entry.m_pfnThunk, "kEntry.m_pfnThunk", 0);
        RegisterFunctionDescriber(state, entry.m_pfnToString);
        lua_setfield(state, -2, entry.m_pszName);
    }
}

// Pushes exactly one value, trying the cheapest source first: the registry cache, then the exposed
// types by name, and last a new metatable. A find by name is cached for the next call.
void PushClassMetatable(const TypeDescriptor& descriptor, lua_State* state, bool constType)
{
    lua_pushlightuserdata(state, CacheKey(descriptor, constType));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    Lua::Reflection::PushExposedTypes(state);
    lua_getfield(state, -1, TypeNameOf(descriptor, constType));
    if (lua_istable(state, -1))
    {
        // Takes the exposed-types table out from under the metatable, so only the result stays on
        // the stack.
        lua_remove(state, -2);
        CacheMetatable(descriptor, state, constType);
        return;
    }
    lua_pop(state, 2);
    PushTypeMetatable(descriptor, state, constType);
}

void RegisterType(const TypeDescriptor& descriptor, lua_State* state)
{
    // Expects the member table on top of the stack and the exposed-types table just below it. Both
    // positions are kept as absolute indices, since the loop pushes more values.
    const int members = lua_gettop(state);
    const int types = members - 1;
    for (bool constType : {false, true})
    {
        const char* name = TypeNameOf(descriptor, constType);
        if (name)
            lua_getfield(state, types, name);
        else
            lua_pushnil(state);
        if (!lua_istable(state, -1))
        {
            // A metatable built earlier for a derived class's BaseType is kept.
            lua_pop(state, 1);
            PushTypeMetatable(descriptor, state, constType);
        }
        else
            CacheMetatable(descriptor, state, constType);
        PushMethodTable(descriptor, state, constType);
        // The method table is stored twice: in the metatable under MethodTableKey, and in the
        // member table with the metatable as its key. The last rawset pops both, so each pass
        // leaves the stack as it found it.
        lua_pushlightuserdata(state, MethodTableKey());
        lua_pushvalue(state, -2);
        lua_rawset(state, -4);
        lua_rawset(state, members);
    }
}

const char* GetTypeName(lua_State* state, int index)
{
    // The text is copied because Lua may free the string once it is popped. The next call on the
    // same thread overwrites the buffer, so one message cannot use two results.
    thread_local char s_name[128];
    const char* result = "Unknown_Type";
    if (lua_getmetatable(state, index))
    {
        lua_getfield(state, -1, "CTypeName");
        if (const char* text = lua_tostring(state, -1))
        {
            Platform::snprintf(s_name, sizeof s_name, "%s", text);
            result = s_name;
        }
        lua_pop(state, 2);
    }
    return result;
}

bool IsTypeOf(lua_State* state, int index, MetatablePusher pusher)
{
    if (!pusher)
        return false;
    // Pushing values shifts relative indices, so they are made absolute first: with 5 values on
    // the stack, -2 becomes 4. Pseudo-indices such as the registry are left alone.
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    const int top = lua_gettop(state);
    pusher(state);
    // The usual case first: the value is of the class itself.
    if (lua_getmetatable(state, index))
    {
        const bool same = lua_rawequal(state, -1, -2) != 0;
        // On a mismatch the wanted metatable stays at top + 1, where the walk below compares
        // against it.
        lua_settop(state, same ? top : top + 1);
        if (same)
            return true;
    }
    const int target = lua_gettop(state);
    bool found = false;
    if (lua_getmetatable(state, index))
    {
        // Each step replaces the current metatable by its BaseType, so a class two levels below
        // the target matches at the third comparison. A missing base reads as nil and ends the
        // loop, and the depth limit ends a cycle.
        for (int depth = 0; depth < kMaxBaseDepth && lua_istable(state, -1); ++depth)
        {
            if (lua_rawequal(state, -1, target))
            {
                found = true;
                break;
            }
            lua_getfield(state, -1, "BaseType");
            lua_remove(state, -2);
        }
    }
    lua_settop(state, top);
    return found;
}

void* ToObjectChecked(lua_State* state, int index, const ClassSlots& slots, bool constForm)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    if (!lua_istable(state, index))
    {
        // A bare pointer (light userdata) is refused as well: nothing proves what it points at.
        LuaSystem::ReportErrorWithCallstack(state, "Incorrect type for pointer argument.  Using NULL instead.");
        return nullptr;
    }
    // The plain type is accepted in both forms, the const type only with constForm. A const
    // instance therefore cannot be used where a non-const object is needed.
    if (!IsTypeOf(state, index, *slots.plainPusher) && !(constForm && IsTypeOf(state, index, *slots.constPusher)))
    {
        LuaSystem::ReportError("Cannot cast from %s to %s.  Using NULL instead.", GetTypeName(state, index),
                               constForm ? *slots.constTypeName : *slots.typeName);
        return nullptr;
    }
    // A raw read, so a missing CData gives nil without running any metamethod.
    lua_pushliteral(state, "CData");
    lua_rawget(state, index);
    void* object = CDataPointer(state, -1);
    lua_pop(state, 1);
    // Only objects alive under this class reach native code.
    if (object && !LuaSystem::LiveObjects::IsLive(object, *slots.typeName))
        return nullptr;
    return object;
}

const char* CalledName(lua_State* state)
{
    lua_Debug record;
    if (lua_getstack(state, 0, &record) && lua_getinfo(state, "n", &record) && record.name)
        return record.name;
    return "?";
}

void RefuseDestroyedSelf(lua_State* state, const char* qualifiedName)
{
    if (!lua_istable(state, 1))
        return;
    lua_pushliteral(state, "CData");
    lua_rawget(state, 1);
    // Used as an address to look up and not dereferenced, since the object may already be gone.
    // luaL_error does not return, so the caller's own null report is skipped.
    const void* object = lua_touserdata(state, -1);
    lua_pop(state, 1);
    // A script that destroyed its own context still runs to the end of its call; what it asks
    // of the destroyed controls then is an error in that script, which stops it.
    if (object && KilnUI::WasDestroyedInPass(object))
        luaL_error(state, "%s could not be called: the control was destroyed during this frame", qualifiedName);
}

// The table refers to the object without owning it, as light userdata is not garbage collected. A
// null object still gives a table, not nil.
void PushInstanceWith(lua_State* state, void* object, MetatablePusher pusher)
{
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, object);
    lua_setfield(state, -2, "CData");
    if (pusher)
    {
        pusher(state);
        lua_setmetatable(state, -2);
    }
}

void ReportArgumentCount(const char* qualifiedName, int found, int expected)
{
    static const char* const kForms[] = {
        "%s could not be called: %i values on stack.  Expected 1 parent table and no arguments.",
        "%s could not be called: %i values on stack.  Expected 1 parent table and 1 argument.",
        "%s could not be called: %i values on stack.  Expected 1 parent table and 2 arguments.",
        "%s could not be called: %i values on stack.  Expected 1 parent table and 3 arguments.",
        "%s could not be called: %i values on stack.  Expected 1 parent table and 4 arguments.",
    };
    // The found count includes the object itself: two arguments given to a one-argument method are
    // reported as 3 values. Expected counts outside 0 to 4 use the last text, which keeps the
    // index in range.
    const char* form = kForms[expected >= 0 && expected < 5 ? expected : 4];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    LuaSystem::ReportError(form, qualifiedName, found);
#pragma GCC diagnostic pop
}

void ReportInvalidArgument(const char* qualifiedName)
{
    LuaSystem::ReportError("%s could not be called: received an invalid argument.", qualifiedName);
}

namespace
{
// Call sites reported in this UI frame; past the cap the frame reports nothing more.
constexpr size_t kMaxReportedSites = 1024;

// Callers hold LuaSystem::ScopedLock for as long as they use the set.
std::unordered_set<std::string>& ReportedSites()
{
    static std::unordered_set<std::string> sites;
    return sites;
}

std::string CallSite(lua_State* state, const char* qualifiedName)
{
    std::string site = qualifiedName;
    lua_Debug record;
    // Level 0 is the method itself; level 1 the script function that called it, and the line
    // in it (two chunks of one name are two sites).
    if (state && lua_getstack(state, 1, &record) && lua_getinfo(state, "Slf", &record))
    {
        char function[32];
        // The "f" option pushed the function; its address joins the line number in the key, as in
        // Name@address:12, and the pop restores the stack.
        Platform::snprintf(function, sizeof function, "%p", lua_topointer(state, -1));
        lua_pop(state, 1);
        site += std::string("@") + function + ":" + std::to_string(record.currentline);
    }
    return site;
}
} // namespace

void ReportNullObject(lua_State* state, const char* qualifiedName)
{
    {
        LuaSystem::ScopedLock lock;
        std::unordered_set<std::string>& sites = ReportedSites();
        // insert gives false for a site already seen, so a loop calling from one line reports once
        // in a frame. The inner scope frees the lock before the report is made.
        if (sites.size() >= kMaxReportedSites || !sites.insert(CallSite(state, qualifiedName)).second)
            return;
    }
    LuaSystem::ReportError("%s could not be called: Call cannot be made on NULL", qualifiedName);
}

void BeginReportFrame()
{
    LuaSystem::ScopedLock lock;
    ReportedSites().clear();
}

int PushSignature(lua_State* state, const char* returnText, const char* returnMark, const char* name,
                  const char* const* texts, const char* const* marks, int count, bool isConst)
{
    // Texts and marks are printed side by side, as in "const char* GetName( void ) const". Longer
    // signatures are cut to fit the buffer.
    char text[256];
    const char* r = returnText ? returnText : "Unknown_Type";
    switch (count)
    {
    case 0:
        Platform::snprintf(text, sizeof text, isConst ? "%s%s %s( void ) const" : "%s%s %s( void )", r, returnMark,
                           name);
        break;
    case 1:
        Platform::snprintf(text, sizeof text, isConst ? "%s%s %s( %s%s ) const" : "%s%s %s( %s%s )", r, returnMark,
                           name, texts[0], marks[0]);
        break;
    case 2:
        Platform::snprintf(text, sizeof text, "%s%s %s( %s%s, %s%s )", r, returnMark, name, texts[0], marks[0],
                           texts[1], marks[1]);
        break;
    case 3:
        Platform::snprintf(text, sizeof text, "%s%s %s( %s%s, %s%s, %s%s )", r, returnMark, name, texts[0], marks[0],
                           texts[1], marks[1], texts[2], marks[2]);
        break;
    default:
        Platform::snprintf(text, sizeof text, "%s%s %s( %s%s, %s%s, %s%s, %s%s )", r, returnMark, name, texts[0],
                           marks[0], texts[1], marks[1], texts[2], marks[2], texts[3], marks[3]);
        break;
    }
    lua_pushstring(state, text);
    return 1;
}

namespace Detail
{
int32_t ToInt(lua_State* state, int index)
{
    // lua_tonumber gives 0 for a value that is not a number, so a wrong argument reads as 0 and
    // the method is still called.
    return Platform::WrapToInt32(lua_tonumber(state, index));
}

uint32_t ToUInt(lua_State* state, int index)
{
    return Platform::WrapToUInt32(lua_tonumber(state, index));
}

float ToFloat(lua_State* state, int index)
{
    return Platform::NarrowToFloat(lua_tonumber(state, index));
}

ZhqVector2 ToVector2(lua_State* state, int index)
{
    LuaSystem::ScopedLock lock;
    const Lua::Vector2 value = Lua::ReadVector2(state, index);
    return {value.x, value.y};
}

ZhqVector3 ToVector3(lua_State* state, int index)
{
    LuaSystem::ScopedLock lock;
    const Lua::Vector3 value = Lua::ReadVector3(state, index);
    return {value.x, value.y, value.z};
}

void PushVector2(lua_State* state, const ZhqVector2& value)
{
    Lua::PushVector2(state, {value.x, value.y});
}

bool CheckFunction(lua_State* state, int index)
{
    bool ok = true;
    // Starts as true and is cleared by the check on a wrong type; Invoke then gives up before
    // converting or calling anything.
    Lua::StackRef(state, index).CheckFunction(ok, state);
    return ok;
}
} // namespace Detail

} // namespace TypeExposures
