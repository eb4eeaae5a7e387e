// Locale.Lookup("LOC_X", 3) from a script loop against the same lookup, number argument and
// UTF-8 rendering done in C++ through the localization layer. Run by hand in a Release build:
// App_Bench --benchmark_filter=Locale
//   the script call should cost at most 1.5x the C++ one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "Database/Database.h"
#include "Localization/Localization.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

namespace
{
// Both benchmarks do this many lookups per timed iteration, so their items-per-second figures
// compare directly. In the script case it also spreads the overhead of one RunString call over
// 1000 lookups.
constexpr int kCallsPerRun = 1000;

// Declared first in each benchmark, so it is destroyed last, after the script system has been
// deleted.
struct LocaleBenchDatabase
{
    LocaleBenchDatabase()
    {
        Database::Initialize();
        connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
        connection->ExecuteScript("CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
                                  " PRIMARY KEY(Language, Tag));"
                                  "INSERT INTO LocalizedText VALUES ('en_US','LOC_X','{1} units left');");
        Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr);
    }
    ~LocaleBenchDatabase()
    {
        // Undoes the constructor in reverse: localization was given the connection, so it shuts
        // down before the connection is released, and the database layer goes last.
        Localization::Shutdown();
        connection->Release();
        Database::Shutdown();
    }
    Database::IDatabaseConnection1* connection = nullptr;
};

void Locale_LookupFromScript(benchmark::State& state)
{
    LocaleBenchDatabase database;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    {
        // The enclosing block destroys the context before the script system that created it is
        // deleted.
        std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
        system->InitializeContext(context.get());
        const std::string loop = "for i = 1, " + std::to_string(kCallsPerRun) + " do Locale.Lookup('LOC_X', 3) end";
        for (auto _ : state)
            LuaSystem::RunString(context->GetThread(), loop.c_str());
    }
    App::AppLuaScriptSystem::Delete();
    // Counts lookups rather than loop runs: 50 iterations report 50,000 items.
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(Locale_LookupFromScript);

void Locale_LookupInCpp(benchmark::State& state)
{
    LocaleBenchDatabase database;
    for (auto _ : state)
        for (int i = 0; i < kCallsPerRun; ++i)
        {
            // A new String each pass keeps arguments from piling up; the 3.0 pushed next is the
            // value for {1} in the text.
            Localization::String text = Localization::Lookup("LOC_X");
            text.PushArgument(3.0);
            benchmark::DoNotOptimize(text.toUTF8());
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(Locale_LookupInCpp);
} // namespace
