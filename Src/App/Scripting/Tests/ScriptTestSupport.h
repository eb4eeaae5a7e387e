#pragma once
// Helpers shared by the script context tests: the error lines reported while one is alive,
// a Lua expression's value as text, and a documents folder of the test's own.
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ScriptLoading.h"

#include <cstdlib>
#include <filesystem>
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
        previous = LuaSystem::SetErrorSink(
            {this, [](void* self, const char* text) { static_cast<ErrorCapture*>(self)->lines.emplace_back(text); }});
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

// A fresh documents folder: XDG_DOCUMENTS_DIR names it while the object lives; the old value
// comes back and the folder goes with the object.
class TempDocuments
{
public:
    explicit TempDocuments(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        if (!m_path.empty())
            setenv("XDG_DOCUMENTS_DIR", m_path.c_str(), 1);
    }
    ~TempDocuments()
    {
        if (m_hadOld)
            setenv("XDG_DOCUMENTS_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDocuments(const TempDocuments&) = delete;
    TempDocuments& operator=(const TempDocuments&) = delete;
    // Empty when the folder could not be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
} // namespace ScriptTestSupport
