// Filling a simple pull-down with 1,000 entries through SetEntries against building the same
// template 1,000 times into a plain stack through the context (a fresh table each, the old
// instances destroyed first, as SetEntries does). Both run from script. The goal: SetEntries
// costs at most 1.5 times the plain instancing.
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// Loads a small scripted context from temporary files and times Lua chunks that fill it with rows,
// once through the pull-down's SetEntries and once by instancing into a stack. The layout holds
// two templates named Row with the same button, one inside the pull-down and one on the context,
// so both ways build the same thing. EntriesWorld brings up Lua, the manager and the context in
// that order and takes them down in reverse. The benchmarks reach it only through Run, and check
// after the loop that the rows exist.
constexpr const char* kEntriesLayout =
    R"(<Context Name="Entries">)"
    R"(<SimplePullDown ID="Choice" Size="200,30" EntryInstance="Row"><ButtonData><Button/></ButtonData>)"
    R"(<GridData/><ScrollPanelData Vertical="1"/><StackData/>)"
    R"(<InstanceData Name="Row"><Button ID="Button" Size="100,20"/></InstanceData>)"
    R"(</SimplePullDown>)"
    R"(<Stack ID="Rows"/>)"
    R"(<Instance Name="Row"><Button ID="Button" Size="100,20"/></Instance>)"
    R"(</Context>)";

// These names are left global, not local, so that the later chunks given to Run can use them. The
// list is built once at load and its 1,000 tables are reused by each SetEntries call.
constexpr const char* kEntriesScript = "choice = Controls.Choice; rows = Controls.Rows; list = {}; "
                                       "for i = 1, 1000 do list[i] = {Text = 'Entry ' .. i} end";

// Widens byte by byte with no UTF-8 decoding, so it suits ASCII paths only, and the temporary
// folder's path has to be one.
std::u16string WideOf(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

struct EntriesWorld
{
    EntriesWorld()
    {
        folder = std::filesystem::temp_directory_path() / ("pulldown-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so both files are
        // fully written before the context reads them.
        std::ofstream(folder / "Entries.xml") << kEntriesLayout;
        std::ofstream(folder / "Entries.lua") << kEntriesScript;
        KilnUI::RegisterContextLuaTypes();
        system = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        system->SetLogLevel(0);
        manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
        manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        manager->AddContentRoot(WideOf(folder.string()).c_str());
        context = KilnUI::LuaContext::Create();
        manager->AddRootContext(context);
        KilnUI::ScopedUILock ui;
        // Given without an extension: the layout and the script share the stem "Entries". The UI
        // lock taken above is held until the constructor returns.
        context->InitializeFromFile(WideOf((folder / "Entries").string()).c_str());
    }
    ~EntriesWorld()
    {
        {
            // The inner block releases the UI lock before the manager is deleted. The context must
            // be gone by then, as it is registered with the manager and its thread belongs to the
            // Lua system.
            KilnUI::ScopedUILock ui;
            manager->RemoveRootContext(context);
            context->Shutdown();
            context->DestroyControl();
        }
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        manager.reset();
        system.reset();
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetClassCachesForTests();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Takes the UI lock before the Lua lock; code that holds both should keep that order to avoid
    // a deadlock. Returns false when the context has no thread or the chunk fails, so a failed
    // assert in a chunk also shows up as false.
    bool Run(const char* code)
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        return context->GetThread() && LuaSystem::RunString(context->GetThread()->GetThread(), code);
    }

    std::filesystem::path folder;
    std::unique_ptr<LuaSystem::LuaScriptSystem> system;
    std::unique_ptr<KilnUI::KilnUI_UIManager> manager;
    KilnUI::LuaContext* context = nullptr;
};

void BM_SimplePullDown_SetEntries1000(benchmark::State& state)
{
    EntriesWorld world;
    for (auto _ : state)
        if (!world.Run("choice:SetEntries(list, 1)"))
            state.SkipWithError("SetEntries failed");
    // The field carries the ID of the button in the template, so finding it on the last table
    // shows that the fill got to the end of the list.
    if (!world.Run("assert(list[1000].Button ~= nil)"))
        state.SkipWithError("the entries were not built");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SimplePullDown_SetEntries1000)->Unit(benchmark::kMillisecond);

void BM_SimplePullDown_Instantiate1000(benchmark::State& state)
{
    EntriesWorld world;
    // Clearing the stack is part of the timed chunk, to match the old entries SetEntries has to
    // remove. The first iteration finds nothing to clear.
    for (auto _ : state)
        if (!world.Run("rows:DestroyAllChildren(); "
                       "for i = 1, 1000 do ContextPtr:BuildInstanceForControl('Row', {}, rows) end"))
            state.SkipWithError("instancing failed");
    // Exactly 1,000 and not more also proves that the rows of earlier iterations were destroyed.
    if (!world.Run("assert(rows:GetNumChildren() == 1000)"))
        state.SkipWithError("the instances were not built");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SimplePullDown_Instantiate1000)->Unit(benchmark::kMillisecond);
} // namespace
