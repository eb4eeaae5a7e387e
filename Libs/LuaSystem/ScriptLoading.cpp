/*
 * Turns source text from a buffer, a string or a file into a running chunk. The routes meet in
 * LoadAndRun, which loads the text, reports a load error or passes the chunk to ProtectedCall.
 * LoadFile resolves and reads a file, sends it through RunBuffer and raises a Lua error on
 * failure, so it must run inside a protected call; RunFile supplies one for native callers.
 */
#include "LuaSystem/ScriptLoading.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/FileOps.h"
#include "Platform/Format.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"

#include <cstring>
#include <string>

namespace LuaSystem
{
namespace
{
constexpr size_t kPathCapacity = 260;
// One UTF-16 unit needs at most 3 bytes in UTF-8, so 259 units and the terminator take at most 778
// bytes.
constexpr size_t kUtf8PathCapacity = 1300;

bool LoadAndRun(lua_State* state, const char* bytes, size_t size, const char* chunkName, bool fileForm)
{
    // Held from load to run, so no other holder of the lock can touch the stack in between.
    // ProtectedCall takes it again inside.
    ScopedLock lock;
    const int code = LuaVM::LoadText(state, bytes, size, chunkName);
    if (code != 0)
    {
        const char* form = LoadErrorForm(code);
        if (!fileForm && code == LuaVM::kErrorFile)
            form = "Error: %s";
        ReportError(form, LuaVM::ErrorText(state, -1));
        lua_pop(state, 1);
        return false;
    }
    return ProtectedCall(state, 0, 0);
}

struct FileRequest
{
    LuaScriptSystem* system;
    const char16_t* path;
};

int RunFileBody(lua_State* state)
{
    const auto* request = static_cast<const FileRequest*>(lua_touserdata(state, 1));
    // Leaves LoadFile an empty stack. The request stays valid because it is a local of RunFile,
    // not memory owned by Lua.
    lua_pop(state, 1);
    request->system->LoadFile(state, request->path, false);
    return 0;
}
} // namespace

const char* LoadErrorForm(int code)
{
    switch (code)
    {
    case LuaVM::kErrorMemory:
        return "Memory Allocation Error: %s";
    case LuaVM::kErrorFile:
        return "File Error: %s";
    case LuaVM::kErrorSyntax:
        return "Syntax Error: %s";
    default:
        return "Error: %s";
    }
}

bool RunBuffer(lua_State* state, const char* bytes, size_t size, const char* chunkName)
{
    if (!state)
        return false;
    // Lua shows a chunk name that starts with '@' as it stands, so messages read
    // "name:line"; other names would be quoted as source text.
    char name[kUtf8PathCapacity + 2];
    if (!chunkName)
        chunkName = "Unknown";
    // A name already marked with '@' or '=' is kept; "lua/main.lua" becomes "@lua/main.lua".
    if (chunkName[0] == '@' || chunkName[0] == '=')
        Platform::snprintf(name, sizeof name, "%s", chunkName);
    else
        Platform::snprintf(name, sizeof name, "@%s", chunkName);
    return LoadAndRun(state, bytes, size, name, true);
}

bool RunString(lua_State* state, const char* text)
{
    if (!state || !text)
        return false;
    return LoadAndRun(state, text, std::strlen(text), text, false);
}

int LuaScriptSystem::LoadFile(lua_State* state, const char16_t* path, bool include)
{
    const uint32_t before = GetUserMemoryFiguresRecord().CurrentUserAllocatedBytes;
    char16_t resolved[kPathCapacity] = {};
    ResolvePath(path ? path : u"", resolved, kPathCapacity);
    char utf8[kUtf8PathCapacity] = {};
    size_t length = 0;
    Platform::ConvertString(utf8, sizeof utf8, resolved, std::char_traits<char16_t>::length(resolved), &length);

    Platform::TempHeapAllocator allocator;
    Platform::MemoryBuffer buffer(&allocator, 0);
    // An empty path, which a null one turns into, is refused whatever the read returns. The VM
    // raises errors as C++ exceptions, so the buffer and its allocator are still destroyed.
    if (Platform::ReadCompleteFile(utf8, buffer) != 0 || (utf8[0] == 0))
        return luaL_error(state, "Error opening/reading %s.", utf8);
    if (buffer.Size() == 0)
        return luaL_error(state, "Attempt to load empty file %s. Lua files must not be empty.", utf8);
    // RunBuffer has already reported the cause; this second error tells the caller which file
    // failed.
    if (!RunBuffer(state, reinterpret_cast<const char*>(buffer.Data()), buffer.Size(), utf8))
        return luaL_error(state, "Error loading %s.", utf8);

    const uint32_t current = GetUserMemoryFiguresRecord().CurrentUserAllocatedBytes;
    // The unsigned difference wraps and the cast restores the sign: from 1000 to 900 bytes gives
    // -100.
    const int growth = int(current - before);
    LogFiltered(2, 10, "Name, Parent Mem, Include Mem, Current");
    // The growth goes into the include column for an included file and into the parent column
    // otherwise.
    LogFiltered(2, 2, "%s, %d, %d, %d", utf8, include ? 0 : growth, include ? growth : 0, int(current));
    return 1;
}

bool LuaScriptSystem::RunFile(lua_State* thread, const char16_t* path)
{
    FileRequest request{this, path};
    return CProtectedCall(thread, &RunFileBody, &request);
}

bool LuaScriptSystem::ScriptFileExists(const char16_t* path, bool resolve)
{
    if (!path)
        return false;
    char16_t file[kPathCapacity] = {};
    if (resolve)
    {
        ResolvePath(path, file, kPathCapacity);
    }
    else
    {
        size_t i = 0;
        // Copies at most 259 units, so the terminator fits.
        for (; path[i] && i < kPathCapacity - 1; ++i)
            file[i] = path[i];
        file[i] = 0;
    }
    // A path that resolves to nothing counts as missing.
    return file[0] && Platform::FileExists(file);
}
} // namespace LuaSystem
