#pragma once
// The program's gameplay script system, as the gameplay library reaches it (host services
// position 2): script contexts in the program's Lua VM, argument lists for calls into Lua,
// GameEvents and LuaEvents calls, value conversion and the Lua lock. Both objects are the
// program's; the library calls them by position (the number in the comment). Neither derives
// from IObject: position 0 is their first operation, and the destructor position is an
// explicit Destroy (a virtual destructor would take two slots).
#include <cstdint>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace Data
{
class TypedVariant;
class TypedVariantMap;
class TypedVariantManager;
} // namespace Data

namespace GameCore
{
// An object the library pushes into an argument list: the list owns it and deletes it through
// this destructor when it is destroyed.
class ScriptArgumentObject
{
public:
    virtual ~ScriptArgumentObject() = default;
};

// Kinds GetValueKind reports.
enum ScriptValueKind : uint32_t
{
    kScriptValueUnknown = 0,
    kScriptValueNil = 1,
    kScriptValueBool = 2,
    kScriptValueString = 3,
    kScriptValueInt = 4,
    kScriptValueFloat = 5,
    kScriptValueObject = 6,
};

// An argument list. Indices are zero-based; a getter writes its output only when it returns
// true. Strings and objects stay owned by the list.
class ITypedDataVariantParameters
{
public:
    // 0: frees owned strings and objects and heap storage, clears the count; with
    // freeMemory the list's own block goes back to its heap too.
    virtual void Destroy(bool freeMemory) = 0;
    // 1 to 6: each returns the index of the new value.
    virtual uint32_t PushObject(ScriptArgumentObject* object) = 0;
    virtual uint32_t PushFloat(float value) = 0;
    virtual uint32_t PushInt(int32_t value) = 0;
    // Stores a copy of `length` bytes followed by a NUL.
    virtual uint32_t PushString(const char* bytes, uint32_t length) = 0;
    virtual uint32_t PushBool(bool value) = 0;
    virtual uint32_t PushNil() = 0;
    // 7, 8
    virtual uint32_t GetCount() = 0;
    virtual uint32_t GetValueKind(uint32_t index) = 0;
    // 9 to 13
    virtual bool GetBool(uint32_t index, bool* value) = 0;
    virtual bool GetFloat(uint32_t index, float* value) = 0;
    virtual bool GetInt(uint32_t index, int32_t* value) = 0;
    virtual bool GetString(uint32_t index, const char** text) = 0;
    virtual bool GetObject(uint32_t index, ScriptArgumentObject** object) = 0;

protected:
    ~ITypedDataVariantParameters() = default;
};

class IGameCoreScriptSystem
{
public:
    // 0: a new gameplay script context named `name`; its Lua state (null on failure).
    virtual lua_State* CreateContext(const char* name) = 0;
    // 1: drops the context of that state; an unknown state is ignored.
    virtual void DestroyContext(lua_State* state) = 0;
    // 2: tells the state-announcement hook (the tuner's) of a state.
    virtual void AnnounceState(lua_State* state, void* first, void* second) = 0;
    // 3: loads and runs the file in the state; false when it failed (reported in "Lua.log").
    virtual bool LoadFile(lua_State* state, const char16_t* path) = 0;
    // 4: whether the file exists; with resolve, after the script system's path resolution.
    virtual bool FileExists(const char16_t* path, bool resolve) = 0;
    // 5, 6: the gameplay scripts that mods register; the path is null past the count.
    virtual uint32_t GetGameplayScriptCount() = 0;
    virtual const char16_t* GetGameplayScriptPath(uint32_t index) = 0;
    // 7 to 9: argument lists; 7 makes room for exactly `capacity` values.
    virtual ITypedDataVariantParameters* CreateArgumentList(uint32_t capacity) = 0;
    virtual ITypedDataVariantParameters* CreateEmptyArgumentList() = 0;
    virtual void DestroyArgumentList(ITypedDataVariantParameters* list) = 0;
    // 10, 11: protected calls; false when the call failed (reported).
    virtual bool CProtectedCall(lua_State* state, lua_CFunction function, void* user) = 0;
    virtual bool ProtectedCall(lua_State* state, int32_t argumentCount, int32_t resultCount) = 0;
    // 12 to 16: GameEvents calls; each returns whether the call ran.
    virtual bool CallGameEvent(const char* name, ITypedDataVariantParameters* arguments, bool* result) = 0;
    virtual bool AccumulateGameEvent(const char* name, ITypedDataVariantParameters* arguments, float* result) = 0;
    virtual bool AccumulateGameEventInt(const char* name, ITypedDataVariantParameters* arguments, int32_t* result) = 0;
    virtual bool TestAllGameEvent(const char* name, ITypedDataVariantParameters* arguments, bool* result) = 0;
    virtual bool TestAnyGameEvent(const char* name, ITypedDataVariantParameters* arguments, bool* result) = 0;
    // 17: kinds 0 to 2 call LuaEvents[name] in the main state; others do nothing. True.
    virtual bool CallLuaEvent(int32_t kind, const char* name, ITypedDataVariantParameters* arguments) = 0;
    // 18: the state's stack as text, cut to the buffer and always terminated.
    virtual void DumpStack(lua_State* state, char* buffer, uint32_t size) = 0;
    // 19 to 22: typed values to and from Lua.
    virtual void PushValue(lua_State* state, const Data::TypedVariant* value) = 0;
    virtual void PushMap(lua_State* state, const Data::TypedVariantMap* map, bool flag) = 0;
    virtual void PushMapOrNil(lua_State* state, const Data::TypedVariantMap* map, bool flag) = 0;
    virtual bool ReadValue(lua_State* state, Data::TypedVariant* value, Data::TypedVariantManager* owner,
                           int32_t index) = 0;
    // 23, 24: the global Lua lock (recursive for its holder).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // 25: one collection step in the state (null: the main state).
    virtual void CollectGarbage(lua_State* state) = 0;
    // 26: one line in "Lua.log"; at most two values for the format.
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // 27: the host's; the library never calls it.
    virtual void Destroy(bool freeMemory) = 0;

protected:
    ~IGameCoreScriptSystem() = default;
};
} // namespace GameCore
