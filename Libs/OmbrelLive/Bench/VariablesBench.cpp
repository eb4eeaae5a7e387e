// Rebuilding a received container (256 variables, 64 KiB of payloads) from its serialised
// form, against building a std::map of the same entries' bytes in the same run.
#include "OmbrelLive/Core/Variables.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kVariables = 256;
constexpr size_t kPayload = 256;

std::vector<uint8_t> MakeForm()
{
    OmbrelLive::Variables vars;
    for (int i = 0; i < kVariables; ++i)
        vars.AddBinary("Variable" + std::to_string(i), std::vector<uint8_t>(kPayload, uint8_t(i)));
    std::vector<uint8_t> form;
    vars.Serialize(form);
    return form;
}

uint32_t Read32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void BM_Deserialize(benchmark::State& state)
{
    const std::vector<uint8_t> form = MakeForm();
    for (auto _ : state)
    {
        OmbrelLive::Variables vars;
        benchmark::DoNotOptimize(vars.Deserialize(form.data(), form.size()).ok);
        benchmark::DoNotOptimize(vars.Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(form.size()));
}
BENCHMARK(BM_Deserialize);

// The floor: the same entries copied into a plain map, with no checks.
void BM_BuildStdMap(benchmark::State& state)
{
    const std::vector<uint8_t> form = MakeForm();
    const uint8_t* table = form.data() + 12;
    const uint8_t* data = table + 16 * kVariables;
    for (auto _ : state)
    {
        std::map<uint32_t, std::vector<uint8_t>> entries;
        for (int i = 0; i < kVariables; ++i)
        {
            const uint8_t* entry = table + 16 * i;
            const uint8_t* payload = data + Read32(entry + 4);
            entries[Read32(entry)].assign(payload, payload + Read32(entry + 8));
        }
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(form.size()));
}
BENCHMARK(BM_BuildStdMap);
} // namespace
