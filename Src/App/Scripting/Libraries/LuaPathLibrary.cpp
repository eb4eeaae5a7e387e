// The "Path" library: one table of {field, C function}, each function a path function of the
// file system over a UTF-16 copy of its argument.
#include "App/Scripting/Libraries/LuaPathLibrary.h"

#include "FileSystem/Path.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Utf.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
// Counts UTF-16 units for paths and bytes for the UTF-8 results, terminator included. Results
// outside ASCII therefore reach the limit sooner: 100 characters of three bytes each need 300
// bytes, and only 86 of them (258 bytes) fit.
constexpr uint32_t kPathChars = 260;

// The argument as UTF-16, cut to 259 characters; invalid UTF-8 keeps what came before the fault.
void ReadPath(lua_State* state, int index, char16_t (&out)[kPathChars])
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    size_t written = 0;
    // Makes the path a valid empty string before the conversion runs.
    out[0] = 0;
    Platform::ConvertString(out, kPathChars, text, length, &written);
}

// Pushes the UTF-16 result as UTF-8 (at most 259 bytes, cut on a character boundary).
void PushResult(lua_State* state, const char16_t* result)
{
    char text[kPathChars] = {};
    size_t written = 0;
    size_t units = 0;
    // Counts up to the terminator, so the caller must pass terminated text; the callers' buffers
    // start zeroed or are filled by ReadPath.
    while (result[units] != 0)
        ++units;
    Platform::ConvertString(text, sizeof text, result, units, &written);
    lua_pushlstring(state, text, written);
}

using PathFunction = int32_t (*)(const char16_t*, char16_t*, uint32_t);

// Turns a path function into a Lua function; being a template argument, each one yields a separate
// C function for the table. A negative result means failure and gives the script "" rather than
// nil or an error.
template <PathFunction Function> int Split(lua_State* state)
{
    char16_t path[kPathChars];
    ReadPath(state, 1, path);
    char16_t result[kPathChars] = {};
    if (Function(path, result, kPathChars) < 0)
        result[0] = 0;
    PushResult(state, result);
    return 1;
}

int NormalizePath(lua_State* state)
{
    char16_t path[kPathChars];
    ReadPath(state, 1, path);
    // Works in place, so the buffer is both input and result.
    FileSystem::Path::Normalize(path, kPathChars, false);
    PushResult(state, path);
    return 1;
}

// Folds only A to Z, so accented letters must match byte for byte. Both texts must hold at least
// length bytes.
bool SameIgnoringAsciiCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The extension must be given with its dot: ".lua" matches "a.LUA", "lua" matches nothing.
int UsesExtension(lua_State* state)
{
    char16_t path[kPathChars];
    ReadPath(state, 1, path);
    size_t wantedLength = 0;
    const char* wanted = luaL_checklstring(state, 2, &wantedLength);
    char16_t extension[kPathChars] = {};
    if (FileSystem::Path::GetExtension(path, extension, kPathChars) < 0)
        extension[0] = 0;
    char text[kPathChars] = {};
    size_t length = 0;
    size_t units = 0;
    while (extension[units] != 0)
        ++units;
    Platform::ConvertString(text, sizeof text, extension, units, &length);
    // The lengths are compared first, which keeps the byte comparison inside both texts. A path
    // without an extension gives false even when the wanted extension is "".
    lua_pushboolean(state, length != 0 && length == wantedLength && SameIgnoringAsciiCase(text, wanted, length));
    return 1;
}

struct PathRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// The script's GetDirectoryName maps to GetFolderWithoutRoot, so its result leaves out the root.
constexpr PathRow kPathFunctions[] = {
    {"GetDirectoryName", "lGetDirectoryName", &LuaSystem::Guarded<Split<&FileSystem::Path::GetFolderWithoutRoot>>},
    {"GetExtension", "lGetExtension", &LuaSystem::Guarded<Split<&FileSystem::Path::GetExtension>>},
    {"GetFileName", "lGetFileName", &LuaSystem::Guarded<Split<&FileSystem::Path::GetFileName>>},
    {"GetFileNameWithoutExtension", "lGetFileNameWithoutExtension",
     &LuaSystem::Guarded<Split<&FileSystem::Path::GetFileNameWithoutExtension>>},
    {"NormalizePath", "lNormalizePath", &LuaSystem::Guarded<NormalizePath>},
    {"UsesExtension", "lUsesExtension", &LuaSystem::Guarded<UsesExtension>},
};

int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kPathFunctions)));
    for (const PathRow& row : kPathFunctions)
    {
        // Each closure is popped by lua_setfield, which leaves the table on top as the single
        // result.
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaPathLibrary
{
// Hands over Open as the function that builds the table.
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Path", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaPathLibrary
