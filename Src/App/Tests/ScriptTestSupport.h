#pragma once
// Helpers shared by the script context tests: the error lines reported while one is alive,
// and a Lua expression's value as text.
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ScriptLoading.h"

#include <string>
#include <vector>

namespace ScriptTestSupport
{
struct ErrorCapture
{
    std::vector<std::string> lines;
    LuaSystem::ErrorSink previous;
    ErrorCapture()
    {
        previous = LuaSystem::SetErrorSink({this, [](void* self, const char* text)
                                            { static_cast<ErrorCapture*>(self)->lines.emplace_back(text); }});
    }
    ~ErrorCapture() { LuaSystem::RestoreErrorSink(previous); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::string All() const
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }
};

// The value of a Lua expression in the thread, as text ("<error>" when it raised).
inline std::string EvalToString(lua_State* thread, const std::string& code)
{
    if (!LuaSystem::RunString(thread, ("__r = tostring(" + code + ")").c_str()))
        return "<error>";
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, "__r");
    std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
    lua_pop(thread, 1);
    return text;
}
} // namespace ScriptTestSupport
