#pragma once
// A UI manager with a 1280x720 screen, a Lua script system, and a temporary content folder
// (the manager's only content root) that the tests write layouts and scripts into. Contexts
// loaded through Load are root contexts, shut down and destroyed at the end.
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace KilnUITest
{
// The framework's log lines go to files in each test's own log folder. The process-wide sink
// keeps at most 32 files open for the whole process, and a test binary that gives every test
// a fresh folder runs past that; this sink opens, appends and closes on every line.
inline void AppendToTestLogFile(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    char16_t path[Platform::kLogPathCapacity];
    if (!name || (!text && length) || Platform::GetLogPath(path, name) <= 0)
        return;
    static std::mutex s_Lock;
    std::lock_guard<std::mutex> guard(s_Lock);
    std::ofstream file(std::filesystem::path(std::u16string(path)), std::ios::binary | std::ios::app);
    file.write(static_cast<const char*>(text), length);
}

class ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool s_registered = [] {
            KilnUI::RegisterContextLuaTypes();
            return true;
        }();
        (void)s_registered;
        KilnUI::ResetClassCachesForTests();
        KilnUI::UIEventSystem::ResetForTests();
        m_PreviousSink = LuaSystem::SetErrorSink({this, [](void* object, const char* text) {
                                                      static_cast<ContextTest*>(object)->m_Reports.push_back(text);
                                                  }});
        m_LogFolder = m_Folder.Path() + "/logs/";
        std::filesystem::create_directories(m_LogFolder);
        Platform::SetLogRoot(ToU16(m_LogFolder).c_str());
        // A fixture that installed its own sink keeps it.
        m_OwnLogSink = EXP_GetLogEventCallback() == &Platform::DefaultLogEventCallback;
        if (m_OwnLogSink)
            EXP_SetLogEventCallback(&AppendToTestLogFile);
        m_System = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        m_Manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(m_Manager.get());
        m_Manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        m_Manager->AddContentRoot(ToU16(m_Folder.Path()).c_str());
    }
    void TearDown() override
    {
        for (size_t i = m_Roots.size(); i > 0; --i)
            Unload(m_Roots[i - 1]);
        m_Roots.clear();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_Manager.reset();
        m_System.reset();
        LuaSystem::SetErrorSink(m_PreviousSink);
        if (m_OwnLogSink)
            EXP_SetLogEventCallback(nullptr);
        Platform::SetLogRoot(nullptr);
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetClassCachesForTests();
    }

    // The path (without extension) of `name` in the content folder.
    std::u16string Base(const std::string& name) const { return ToU16(m_Folder.Path() + "/" + name); }
    void WriteFiles(const std::string& name, const std::string& xml, const std::string& lua)
    {
        if (!xml.empty())
            m_Folder.Write(name + ".xml", xml);
        if (!lua.empty())
            m_Folder.Write(name + ".lua", lua);
    }
    // A root Lua context loaded from name.xml and name.lua (written when given).
    KilnUI::LuaContext* Load(const std::string& name, const std::string& xml, const std::string& lua)
    {
        WriteFiles(name, xml, lua);
        KilnUI::LuaContext* context = KilnUI::LuaContext::Create();
        if (!context)
            return nullptr;
        m_Manager->AddRootContext(context);
        m_Roots.push_back(context);
        KilnUI::ScopedUILock ui;
        context->InitializeFromFile(Base(name).c_str());
        return context;
    }
    void Unload(KilnUI::ContextBase* context)
    {
        KilnUI::ScopedUILock ui;
        m_Manager->RemoveRootContext(context);
        context->Shutdown();
        context->DestroyControl();
    }
    // Runs code in the context's thread; false when it failed (reported).
    bool Run(KilnUI::LuaContext* context, const std::string& code)
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        return context->GetThread() && LuaSystem::RunString(context->GetThread()->GetThread(), code.c_str());
    }
    // A global of the context's thread as text ("nil" when absent).
    std::string Global(KilnUI::LuaContext* context, const char* name)
    {
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread() ? context->GetThread()->GetThread() : nullptr;
        if (!thread)
            return "<no thread>";
        lua_getglobal(thread, name);
        std::string text;
        if (lua_isnil(thread, -1))
            text = "nil";
        else if (lua_isboolean(thread, -1))
            text = lua_toboolean(thread, -1) ? "true" : "false";
        else if (const char* value = lua_tostring(thread, -1))
            text = value;
        else
            text = lua_typename(thread, lua_type(thread, -1));
        lua_pop(thread, 1);
        return text;
    }
    void Update(float dt = 0.1f)
    {
        KilnUI::ScopedUILock ui;
        m_Manager->Update(dt);
    }
    std::string ReadLog(const char* name) const
    {
        std::ifstream file(m_LogFolder + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::string Reports() const
    {
        std::string all;
        for (const std::string& report : m_Reports)
            all += report + "\n";
        return all;
    }

    TempFolder m_Folder;
    std::string m_LogFolder;
    bool m_OwnLogSink = false;
    std::unique_ptr<LuaSystem::LuaScriptSystem> m_System;
    std::unique_ptr<KilnUI::KilnUI_UIManager> m_Manager;
    std::vector<KilnUI::ContextBase*> m_Roots;
    std::vector<std::string> m_Reports;
    LuaSystem::ErrorSink m_PreviousSink{};
};

inline const char* const kTwoLabels = R"(<Context Name="Hello">
  <Label ID="Title" String="start"/>
  <Label ID="Body"/>
</Context>
)";
} // namespace KilnUITest
