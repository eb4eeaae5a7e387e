// luahost FILE: runs a Lua file in a fresh script thread (with the main state's globals) and
// writes what print produced to stdout, one line per call; errors go to stderr. Exit 0 when
// the file ran.
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "Platform/Utf.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: luahost FILE\n");
        return 2;
    }
    LuaSystem::RestoreErrorSink({nullptr, [](void*, const char* text) { std::fprintf(stderr, "%s\n", text); }});
    bool ok = false;
    {
        LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
        system.SetPrintListener({nullptr, [](void*, const char* text) { std::printf("%s\n", text); }});
        lua_State* thread = system.CreateThread();
        if (thread)
        {
            LuaSystem::ScopedLock lock;
            lua_State* main = system.GetMainState();
            LuaSystem::PushThreadEnvironment(main, thread);
            lua_pushnil(main);
            while (lua_next(main, LUA_GLOBALSINDEX))
            {
                lua_pushvalue(main, -2);
                lua_insert(main, -2);
                lua_rawset(main, -4);
            }
            lua_pop(main, 2);
            ok = system.RunFile(thread, Platform::Utf8ToUtf16(argv[1]).c_str());
            system.DestroyThread(thread);
        }
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
