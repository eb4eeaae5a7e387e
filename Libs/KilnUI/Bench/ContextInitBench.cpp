// Initialize of the Hello demo context against its two parts done bare: parsing its layout
// and running its script in a plain script thread (with stand-in tables for the controls).
// The goal: the context costs at most four times the bare parts. The library installation
// alone (a thread given its environment) is measured as well.
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"
#include "XMLSerialization/Document.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
std::filesystem::path Assets()
{
    // Climbs three folders from Libs/KilnUI/Bench to the root of the tree, so the assets are
    // looked up relative to the path this source was compiled from.
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "Data" / "Assets";
}

// Widens one byte to one char16_t without decoding UTF-8, so the text has to be ASCII.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string Read(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes and line ends as they are on disk. A file that cannot be opened
    // gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The script system and UI manager that the benchmarks here run in. Each benchmark builds its own
// before its loop, so this setup is not timed.
struct World
{
    World()
    {
        KilnUI::RegisterContextLuaTypes();
        system = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        system->SetLogLevel(0);
        manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
        manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        manager->AddContentRoot(Wide(std::filesystem::absolute(Assets()).string()).c_str());
    }
    ~World()
    {
        // The global pointer is cleared before the manager it points to is destroyed. The manager
        // goes before the script system, and the class caches are reset once both are gone.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        manager.reset();
        system.reset();
        KilnUI::ResetClassCachesForTests();
    }
    std::unique_ptr<LuaSystem::LuaScriptSystem> system;
    std::unique_ptr<KilnUI::KilnUI_UIManager> manager;
};

void HelloInitialize(benchmark::State& state)
{
    World world;
    const std::u16string name = Wide(std::filesystem::absolute(Assets() / "UI" / "Hello").string());
    for (auto _ : state)
    {
        // Creating and destroying the context are left out of the time; taking the UI lock,
        // InitializeFromFile and releasing the lock are in it.
        state.PauseTiming();
        KilnUI::LuaContext* context = KilnUI::LuaContext::Create();
        state.ResumeTiming();
        {
            KilnUI::ScopedUILock ui;
            context->InitializeFromFile(name.c_str());
        }
        state.PauseTiming();
        {
            // The inner block releases the UI lock after Shutdown and before DestroyControl.
            KilnUI::ScopedUILock ui;
            context->Shutdown();
        }
        context->DestroyControl();
        state.ResumeTiming();
    }
}
BENCHMARK(HelloInitialize)->Unit(benchmark::kMicrosecond);

void BareParseAndRun(benchmark::State& state)
{
    World world;
    const std::string layout = Read(Assets() / "UI" / "Hello.xml");
    const std::string script = Read(Assets() / "UI" / "Hello.lua");
    const char* const stubs = R"(
        local label = {SetText = function() end}
        Controls = {Title = label, Body = label}
        ContextPtr = {SetUpdate = function() end, SetShowHideHandler = function() end}
    )";
    for (auto _ : state)
    {
        // Parse is handed a writable buffer, so each pass gets a fresh copy and starts from the
        // same layout. The copy is timed along with the parse.
        std::string text = layout;
        XMLSerialization::Document document;
        benchmark::DoNotOptimize(document.Parse(text.data()));
        state.PauseTiming();
        auto thread = std::unique_ptr<LuaSystem::LuaThread>(world.system->CreateContext(2));
        // Held to the end of the loop body, so the stubs, the script and the destruction of the
        // thread all run under the Lua lock. Its release comes after the last ResumeTiming and is
        // timed.
        LuaSystem::ScopedLock lua;
        LuaSystem::RunString(thread->GetThread(), stubs);
        state.ResumeTiming();
        LuaSystem::RunBuffer(thread->GetThread(), script.data(), script.size(), "Hello.lua");
        state.PauseTiming();
        thread.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BareParseAndRun)->Unit(benchmark::kMicrosecond);

void LibraryInstallation(benchmark::State& state)
{
    World world;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The bare thread is made off the clock, leaving InitializeContext as the timed step.
        auto thread = std::unique_ptr<LuaSystem::LuaThread>(world.system->CreateContext(2));
        state.ResumeTiming();
        world.system->InitializeContext(thread.get());
        state.PauseTiming();
        thread.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LibraryInstallation)->Unit(benchmark::kMicrosecond);
} // namespace
