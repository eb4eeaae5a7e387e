// An argument list of the gameplay script system against the obvious alternative: create a
// list, push four values, read them back, destroy it; the same with a std::vector of typed
// variants made with new and delete. Both run in the same process, best of many rounds each;
// the list must take at most a third of the vector's time. The same through the library's
// interface table is reported beside them. Run by hand in a Release build:
// App_Bench --benchmark_filter=ArgumentList
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "DataVariant/Data_TypedVariant.h"
#include "Platform/TempHeap.h"

namespace
{
constexpr int kListsPerRound = 1000;
constexpr int kRounds = 200;

template <class Work> double FastestMicroseconds(Work& work)
{
    double fastest = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

template <class List> void UseList(List* list, int i)
{
    list->PushInt(i);
    list->PushFloat(1.5f);
    list->PushBool(true);
    list->PushInt(-i);
    int32_t a = 0, d = 0;
    float b = 0;
    bool c = false;
    list->GetInt(0, &a);
    list->GetFloat(1, &b);
    list->GetBool(2, &c);
    list->GetInt(3, &d);
    benchmark::DoNotOptimize(a + d + int(c) + b);
    list->Destroy(true);
}

void ArgumentList_AgainstVector(benchmark::State& state)
{
    Platform::TempHeap& heap = Platform::GetTempHeap();
    heap.Init(1u << 20, nullptr);
    GameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();
    // The program's own callers hold the list's class; the library calls the same operations
    // through the interface table (reported, not compared).
    auto lists = [&] {
        for (int i = 0; i < kListsPerRound; ++i)
            UseList(TypedDataVariantParameters::Create(0), i);
    };
    auto libraryLists = [&] {
        for (int i = 0; i < kListsPerRound; ++i)
            UseList(scripts->CreateEmptyArgumentList(), i);
    };
    auto vectors = [&] {
        for (int i = 0; i < kListsPerRound; ++i)
        {
            auto* values = new std::vector<Data::TypedVariant>;
            values->emplace_back().m_eType = Data::dvt_Int32;
            values->back().m_Value.m_Payload.m_iValue = i;
            values->emplace_back().m_eType = Data::dvt_Float;
            values->back().m_Value.m_Payload.m_fValue = 1.5f;
            values->emplace_back().m_eType = Data::dvt_Bool;
            values->back().m_Value.m_Payload.m_bValue = true;
            values->emplace_back().m_eType = Data::dvt_Int32;
            values->back().m_Value.m_Payload.m_iValue = -i;
            const auto& v = *values;
            benchmark::DoNotOptimize(v[0].m_Value.m_Payload.m_iValue + v[3].m_Value.m_Payload.m_iValue +
                                     int(v[2].m_Value.m_Payload.m_bValue) + v[1].m_Value.m_Payload.m_fValue);
            delete values;
        }
    };
    double ratio = 0;
    for (auto _ : state)
    {
        const double listUs = FastestMicroseconds(lists);
        const double vectorUs = FastestMicroseconds(vectors);
        ratio = listUs / vectorUs;
        state.counters["list_us"] = listUs;
        state.counters["vector_us"] = vectorUs;
        state.counters["library_us"] = FastestMicroseconds(libraryLists);
    }
    state.counters["ratio"] = ratio;
    GameCoreScriptSystem::DestroyInstance();
    heap.Shutdown();
    if (ratio > 1.0 / 3.0)
    {
        static char message[160];
        std::snprintf(message, sizeof message,
                      "An argument list costs more than a third of a vector made with new (ratio %.3f)", ratio);
        state.SkipWithError(message);
    }
}
BENCHMARK(ArgumentList_AgainstVector)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
