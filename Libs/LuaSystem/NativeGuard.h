#pragma once
// Every lua_CFunction we write runs its body through Guarded. Lua's protected call catches
// any C++ exception, and a foreign one (std::bad_alloc, std::out_of_range...) would come
// back as code -1 with a function value where the message should be. Guarded catches
// std::exception and, after the catch block has ended, raises an ordinary Lua error with
// its text. Never catch (...) around code that can raise a Lua error: that swallows the
// VM's own exception and leaves the state corrupt.
#include "LuaVM/LuaVM.h"

#include <exception>

namespace LuaSystem
{
// Raises a Lua error with the exception's text; never returns.
int RaiseNativeException(lua_State* state, const char* what);

template <lua_CFunction Body> int Guarded(lua_State* state)
{
    char what[256];
    try
    {
        return Body(state);
    }
    catch (const std::exception& exception)
    {
        const char* text = exception.what();
        int i = 0;
        for (; text && text[i] && i < int(sizeof what) - 1; ++i)
            what[i] = text[i];
        what[i] = 0;
    }
    return RaiseNativeException(state, what);
}
} // namespace LuaSystem
