/*
 * Decides which globals a script thread sees. InstallSandbox builds one table of trimmed library
 * copies and replacement functions, keeps it in the registry and closes the string metatable.
 * SetupSandbox later runs Level1Body or Level2Body on the main state to fill one thread's
 * environment. Level 1 combines named base functions with the stored replacements and proxies, so
 * installation has to come first, or Level1Body raises. Level 2 takes its entries straight from
 * the main state's globals and does not use the stored table.
 */
#include "LuaSystem/Sandbox.h"

#include "LuaSystem/Include.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <cstring>
#include <initializer_list>

namespace LuaSystem
{
namespace
{
const char kSandboxKey = 0;

// The closing nullptr marks the end, since CopyNamedFields gets no length. loadstring and
// collectgarbage are copied from this list too, but Level1Body then overwrites them.
constexpr const char* kLevel1Globals[] = {
    "assert",   "collectgarbage", "error",  "getmetatable", "ipairs",   "loadstring", "next", "pairs",
    "pcall",    "print",          "select", "setmetatable", "tonumber", "tostring",   "type", "unpack",
    "_VERSION", "where",          "xpcall", "serialize",    "profile",  nullptr};

constexpr const char* kLevel2Globals[] = {
    "assert",   "collectgarbage", "dofile",  "error",        "getfenv",  "getmetatable", "ipairs",   "load",
    "loadfile", "loadstring",     "next",    "pairs",        "pcall",    "print",        "rawequal", "rawget",
    "rawset",   "select",         "setfenv", "setmetatable", "tonumber", "tostring",     "type",     "unpack",
    "_VERSION", "where",          "xpcall",  "coroutine",    "module",   "require",      "package",  "string",
    "table",    "math",           "io",      "os",           "debug",    "serialize",    "profile",  nullptr};

constexpr const char* kCoroutineFields[] = {"create", "resume", "running", "status", "wrap", "yield", nullptr};
// Of the standard Lua 5.1 string functions, dump is the one left out.
constexpr const char* kStringFields[] = {"byte",  "char",  "find", "format",  "gmatch", "gsub",  "len",
                                         "lower", "match", "rep",  "reverse", "sub",    "upper", nullptr};
// count and fill are not standard Lua 5.1, so whatever adds them must run before InstallBody
// copies the fields.
constexpr const char* kTableFields[] = {"concat", "count", "fill", "insert", "maxn", "remove", "sort", nullptr};
constexpr const char* kMathFields[] = {"abs",    "acos",       "asin", "atan",  "atan2", "ceil",  "cos",  "cosh",
                                       "clamp",  "deg",        "exp",  "floor", "fmod",  "frexp", "huge", "ldexp",
                                       "log",    "log10",      "max",  "min",   "modf",  "pi",    "pow",  "rad",
                                       "random", "randomseed", "sin",  "sinh",  "sqrt",  "tan",   "tanh", nullptr};
// execute, exit, getenv, remove, rename and setlocale of the standard library are left out;
// tmpname is replaced in InstallBody.
constexpr const char* kOsFields[] = {"clock", "date", "difftime", "time", "tmpname", nullptr};

struct TrimmedLibrary
{
    const char* name;
    const char* const* fields;
};
constexpr TrimmedLibrary kTrimmedLibraries[] = {
    {"coroutine", kCoroutineFields}, {"string", kStringFields}, {"table", kTableFields},
    {"math", kMathFields},           {"os", kOsFields},
};

// Level-1 loadstring: text only. Bytecode can corrupt the VM, so it is refused.
int RestrictedLoadString(lua_State* state)
{
    size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    // Without a name the source text itself names the chunk, as in the standard loadstring.
    const char* chunkName = luaL_optstring(state, 2, text);
    if (LuaVM::LoadText(state, text, size, chunkName) == LuaVM::kOk)
        return 1;
    // LoadText left its message on top; nil goes below it to give the usual pair of nil and
    // message.
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// Level-1 collectgarbage: "stop" (or a pause/step-multiplier change) would change the
// collector of every thread for good, so only collecting, counting and stepping are let
// through; anything else does nothing and gives 0.
int RestrictedCollectGarbage(lua_State* state)
{
    const char* option = luaL_optstring(state, 1, "collect");
    if (std::strcmp(option, "collect") == 0)
    {
        lua_gc(state, LUA_GCCOLLECT, 0);
        lua_pushnumber(state, 0);
        return 1;
    }
    if (std::strcmp(option, "count") == 0)
    {
        // The VM reports whole kilobytes and the remaining bytes separately: 300 and 512 give
        // 300.5.
        const int kilobytes = lua_gc(state, LUA_GCCOUNT, 0);
        const int bytes = lua_gc(state, LUA_GCCOUNTB, 0);
        lua_pushnumber(state, lua_Number(kilobytes) + lua_Number(bytes) / 1024.0);
        return 1;
    }
    if (std::strcmp(option, "step") == 0)
    {
        lua_Number step = luaL_optnumber(state, 2, 0);
        // Converting NaN or an out-of-range double to int is undefined, so both are handled before
        // the cast. NaN has to be tested first because it fails the other comparisons: NaN gives
        // 0, 2e9 gives 1000000, -5 gives 0 and 12.7 gives 12.
        const int size = step != step ? 0 : step > 1e6 ? 1000000 : step < 0 ? 0 : int(step);
        lua_pushboolean(state, lua_gc(state, LUA_GCSTEP, size));
        return 1;
    }
    lua_pushnumber(state, 0);
    return 1;
}

// Level-1 os.tmpname: the real one creates a file at every call.
int NoTempName(lua_State* state)
{
    lua_pushnil(state);
    return 1;
}

// Pushes the sandbox table of the registry.
void PushSandboxTable(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kSandboxKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

int InstallBody(lua_State* state, void*)
{
    lua_createtable(state, 0, 8);
    const int sandbox = lua_gettop(state);
    for (const TrimmedLibrary& library : kTrimmedLibraries)
    {
        lua_getglobal(state, library.name);
        // The new table is stored even when the global is not a table, so Level1Body finds a table
        // to wrap for each library name.
        lua_newtable(state);
        if (lua_istable(state, -2))
            CopyNamedFields(state, -2, library.fields);
        lua_setfield(state, sandbox, library.name);
        lua_pop(state, 1);
    }
    // Comes after the loop because the loop has just copied the real tmpname into this table.
    lua_getfield(state, sandbox, "os");
    LuaVM::PushNamedCClosure(state, &Guarded<NoTempName>, "tmpname", 0);
    lua_setfield(state, -2, "tmpname");
    lua_pop(state, 1);
    LuaVM::PushNamedCClosure(state, &Guarded<RestrictedLoadString>, "loadstring", 0);
    lua_setfield(state, sandbox, "loadstring");
    LuaVM::PushNamedCClosure(state, &Guarded<RestrictedCollectGarbage>, "collectgarbage", 0);
    lua_setfield(state, sandbox, "collectgarbage");

    lua_pushlightuserdata(state, const_cast<char*>(&kSandboxKey));
    lua_pushvalue(state, sandbox);
    lua_rawset(state, LUA_REGISTRYINDEX);

    // The string metatable is one per VM: every thread reaches it through getmetatable("").
    lua_pushliteral(state, "");
    if (!lua_getmetatable(state, -1))
        lua_newtable(state);
    lua_getfield(state, sandbox, "string");
    // Replaces the trimmed table on top with its proxy, so that -2 below is the metatable again.
    PushReadOnlyProxy(state);
    lua_setfield(state, -2, "__index");
    // getmetatable on a string then returns false instead of the shared table.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    // Strings have one metatable for the whole type, so setting it through this one value changes
    // it for all strings.
    lua_setmetatable(state, -2);
    lua_pop(state, 2);
    return 0;
}

int Level1Body(lua_State* state, void* data)
{
    if (!PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return 0;
    const int environment = lua_gettop(state);
    CopyNamedFields(state, LUA_GLOBALSINDEX, kLevel1Globals);
    PushSandboxTable(state);
    const int sandbox = lua_gettop(state);
    if (!lua_istable(state, sandbox))
        return luaL_error(state, "The sandbox is not installed.");
    // Has to follow CopyNamedFields, which put the main state's unrestricted versions under these
    // two names.
    for (const char* name : {"loadstring", "collectgarbage"})
    {
        lua_getfield(state, sandbox, name);
        lua_setfield(state, environment, name);
    }
    for (const TrimmedLibrary& library : kTrimmedLibraries)
    {
        lua_getfield(state, sandbox, library.name);
        // The trimmed tables are shared by the level-1 threads. Handing out a table itself would
        // let one thread's write show up in the others.
        PushReadOnlyProxy(state);
        lua_setfield(state, environment, library.name);
    }
    lua_settop(state, environment);
    InstallIncludeAndTraceback(state, environment);
    lua_settop(state, 0);
    return 0;
}

int Level2Body(lua_State* state, void* data)
{
    if (!PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return 0;
    const int environment = lua_gettop(state);
    // Library entries refer to the main state's own tables, so a field that a level-2 thread
    // changes in string or math changes for the main state as well.
    CopyNamedFields(state, LUA_GLOBALSINDEX, kLevel2Globals);
    InstallIncludeAndTraceback(state, environment);
    lua_settop(state, 0);
    return 0;
}
} // namespace

void InstallSandbox(lua_State* mainState)
{
    // Called directly and not through CallNative, so that an error reaches the protected set-up
    // around it.
    if (mainState)
        InstallBody(mainState, nullptr);
}

void SetupSandbox(lua_State* mainState, lua_State* thread, int level)
{
    if (!mainState || !thread || (level != kSandboxRestricted && level != kSandboxFull))
        return;
    ScopedLock lock;
    // Stopped after the lock is taken, because the collector belongs to the whole VM and not to
    // this thread.
    lua_gc(mainState, LUA_GCSTOP, 0);
    // Failures are not reported; the collector restarts either way.
    CallNative(mainState, level == kSandboxRestricted ? &Level1Body : &Level2Body, thread, 0, 0);
    lua_gc(mainState, LUA_GCRESTART, 0);
}
} // namespace LuaSystem
