#pragma once
// A fresh script system per test, with the error sink capturing every report.
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaScriptSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LuaTest
{
// Captures what is written to "Lua.log" while it lives.
class LuaLogCapture
{
public:
    LuaLogCapture();
    ~LuaLogCapture();
    std::vector<std::string> Lines() const;
    std::string Text() const;
};

class ScriptSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* Main() const { return m_pSystem->GetMainState(); }
    // Runs a chunk in the state; its error reports are in Reports().
    bool Run(const char* code, lua_State* state = nullptr);
    // A global of the main state as text ("" when not a string or number).
    std::string Global(const char* name, lua_State* state = nullptr);
    const std::vector<std::string>& Reports() const { return m_Reports; }
    std::string AllReports() const;
    void ClearReports() { m_Reports.clear(); }
    // A thread whose environment holds the main state's globals.
    lua_State* CreateFilledThread();
    // Copies the main state's globals into the thread's environment.
    void FillThread(lua_State* thread);

    std::unique_ptr<LuaSystem::LuaScriptSystem> m_pSystem;
    std::vector<std::string> m_Reports;
    LuaSystem::ErrorSink m_PreviousSink;
    uint64_t m_uPreviousCeiling = 0;
};
} // namespace LuaTest
