/*
 * Links a test to the script VM through two collectors: an error sink that appends to the
 * fixture's m_Reports, and a log callback that appends to one list shared by the whole process.
 * SetUp has to run first, since the code runners and readers reach the VM through m_pSystem. Run
 * executes a chunk while its errors arrive in the sink, and Global then reads back what the chunk
 * left in its globals.
 */
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaSystem/ThreadEnvironment.h"

#include "Platform/Log.h"

#include <cstring>
#include <mutex>
#include <string_view>

namespace LuaTest
{
namespace
{
std::mutex s_LogMutex;
std::vector<std::string> s_LogLines;

void CaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // The callback gets the name of each log, and only this one is kept.
    if (std::u16string_view(name) != u"Lua.log")
        return;
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_LogLines.emplace_back(static_cast<const char*>(text), length);
}
} // namespace

LuaLogCapture::LuaLogCapture()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_LogLines.clear();
    EXP_SetLogEventCallback(&CaptureLog);
}

LuaLogCapture::~LuaLogCapture()
{
    // Removes the callback rather than restoring an earlier one, so two captures must not overlap.
    EXP_SetLogEventCallback(nullptr);
}

std::vector<std::string> LuaLogCapture::Lines() const
{
    // The copy is made under the lock, so callers can walk it while more lines arrive.
    std::lock_guard<std::mutex> lock(s_LogMutex);
    return s_LogLines;
}

std::string LuaLogCapture::Text() const
{
    std::string text;
    for (const std::string& line : Lines())
        text += line;
    return text;
}

void ScriptSystemTest::SetUp()
{
    m_uPreviousCeiling = LuaSystem::GetMemoryCeiling();
    m_pSystem = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
    // The sink holds a bare pointer to this fixture, so TearDown must take it out again.
    m_PreviousSink = LuaSystem::SetErrorSink({this, [](void* object, const char* text) {
                                                  static_cast<ScriptSystemTest*>(object)->m_Reports.push_back(text);
                                              }});
}

void ScriptSystemTest::TearDown()
{
    // Destroyed while the sink is still in place, so reports made during shutdown still reach
    // m_Reports.
    m_pSystem.reset();
    LuaSystem::RestoreErrorSink(m_PreviousSink);
    LuaSystem::SetMemoryCeiling(m_uPreviousCeiling);
}

bool ScriptSystemTest::Run(const char* code, lua_State* state)
{
    return LuaSystem::RunBuffer(state ? state : Main(), code, std::strlen(code), "@chunk");
}

std::string ScriptSystemTest::Global(const char* name, lua_State* state)
{
    LuaSystem::ScopedLock lock;
    lua_State* L = state ? state : Main();
    lua_getglobal(L, name);
    std::string text;
    // The type is checked first, so nil, tables and functions give "". Booleans become "true" or
    // "false".
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        text = lua_tostring(L, -1);
    else if (lua_type(L, -1) == LUA_TBOOLEAN)
        text = lua_toboolean(L, -1) ? "true" : "false";
    // Popped only after the text is copied, because Lua owns the characters.
    lua_pop(L, 1);
    return text;
}

std::string ScriptSystemTest::AllReports() const
{
    std::string all;
    for (const std::string& report : m_Reports)
        all += report + "\n";
    return all;
}

lua_State* ScriptSystemTest::CreateFilledThread()
{
    lua_State* thread = m_pSystem->CreateThread();
    if (thread)
        FillThread(thread);
    return thread;
}

void ScriptSystemTest::FillThread(lua_State* thread)
{
    LuaSystem::ScopedLock lock;
    lua_State* main = Main();
    LuaSystem::PushThreadEnvironment(main, thread);
    lua_pushnil(main);
    while (lua_next(main, LUA_GLOBALSINDEX))
    {
        // lua_next needs the key again, so it is doubled: environment, key, value becomes
        // environment, key, key, value. The raw set at -4 then uses up the upper pair. Tables are
        // copied by reference and stay shared.
        lua_pushvalue(main, -2);
        lua_insert(main, -2);
        lua_rawset(main, -4);
    }
    lua_pop(main, 2);
}
} // namespace LuaTest
