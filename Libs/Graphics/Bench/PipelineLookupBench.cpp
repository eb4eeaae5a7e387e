// Looking a pipeline up by key during translation: the scan of one method's range against a
// plain linear search of the same keys in a vector.
#include "BestOf.h"

#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include <algorithm>
#include <vector>

namespace
{
using namespace Graphics::Internal;

// One method of 96 pipelines: 3 vertex formats x 2 templates x 4 configurations x 4 sample
// counts.
struct LookupPackage
{
    // The method, package and contents point into this same object, so it must stay where it was
    // built: a copy would still point at the first one's arrays.
    UnalignedU16 templates[2] = {{0}, {1}};
    UnalignedU32 formats[3] = {{0}, {5}, {9}};
    UnalignedU32 topologies[1] = {{0}};
    // The closing 2, 3 and 1 match the lengths of the three arrays and must change with them.
    ShaderMethod method{nullptr, templates, formats, topologies, 0, 0, 0, {}, 2, 3, 1};
    ShaderPackage package{};
    PipelineFormatConfig configs[4] = {{{28, 0, 0, 0}, 0, 1, 45, 0},
                                       {{24, 0, 0, 0}, 0, 1, 45, 0},
                                       {{28, 28, 0, 0}, 0, 2, 45, 0},
                                       {{10, 0, 0, 0}, 0, 1, 1000, 0}};
    PipelineTemplate pipelineTemplates[2] = {};
    ShaderDefContents contents = {};

    LookupPackage()
    {
        package.methods = &method;
        package.methodCount = 1;
        package.index = 7;
        // Both templates share the same four configurations, so only the template index tells
        // their pipelines apart.
        for (PipelineTemplate& t : pipelineTemplates)
        {
            t.configs = configs;
            t.configCount = 4;
        }
        contents.platform = kShaderDefTargetDX12;
        contents.packages = &package;
        contents.packageCount = 1;
        contents.templates = pipelineTemplates;
        contents.templateCount = 2;
    }
};

// Unpacks a key into its fields, from the package in the low 10 bits to the vertex format in the
// top byte. The key 0x0501000100010007 gives package 7, method 0, template 1, topology 1,
// configuration 0, sample bit 1 and vertex format 5. Packing the state again has to give the same
// key, or the searches below would look for something else.
PipelineLookupState StateOfKey(uint64_t key)
{
    PipelineLookupState state{};
    state.package = static_cast<uint16_t>(key & 0x3FF);
    state.method = static_cast<uint8_t>((key >> 10) & 0x3F);
    state.templateIndex = static_cast<uint16_t>(key >> 16);
    state.topologyType = static_cast<uint8_t>(key >> 32);
    state.configIndex = static_cast<uint8_t>(key >> 40);
    state.sampleBit = static_cast<uint8_t>(key >> 48);
    state.vertexFormat = static_cast<uint8_t>(key >> 56);
    return state;
}

void BM_FindPipelineStateAgainstVectorSearch(benchmark::State& state)
{
    LookupPackage package;
    // Starts from an empty table, so pipelines enumerated earlier cannot mix with this package.
    ResetPipelineStates();
    EnumerateShaderPackages(package.contents);
    const MethodPipelineRange range = GetMethodPipelineRange(7, 0);
    std::vector<uint64_t> keys;
    std::vector<PipelineLookupState> states;
    // The range includes its last index. The states are built here, outside the timing, so both
    // sides start from the same ready lookups.
    for (uint32_t i = range.first; i <= range.last; ++i)
    {
        keys.push_back(GetPipelineKey(i));
        states.push_back(StateOfKey(keys.back()));
    }
    uint64_t found = 0;
    uint64_t baseline = 0;
    // Every key of the method once, as translation asks for them; the baseline finds the same
    // keys in a vector. Limit: twice the plain search.
    GraphicsBench::CompareBestOf(
        state,
        [&] {
            // Twenty passes over 96 keys make 1920 lookups per timed call, long enough for the
            // clock to measure well.
            for (int repeat = 0; repeat < 20; ++repeat)
                for (const PipelineLookupState& lookup : states)
                    found += FindPipelineState(lookup, range.first, range.last);
            // The sum is kept alive so that the lookups cannot be optimized away.
            benchmark::DoNotOptimize(found);
        },
        "find_us",
        [&] {
            for (int repeat = 0; repeat < 20; ++repeat)
                for (const PipelineLookupState& lookup : states)
                {
                    // Hiding the copy from the optimizer makes the baseline build its key anew for
                    // each lookup instead of reusing one worked out earlier.
                    PipelineLookupState copy = lookup;
                    benchmark::DoNotOptimize(copy);
                    const uint64_t key = MakePipelineKey(copy);
                    baseline += static_cast<uint64_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
                }
            benchmark::DoNotOptimize(baseline);
        },
        "vector_us", 1000, 2.0, "the pipeline lookup costs more than twice a plain search");
    state.counters["pipelines"] = static_cast<double>(keys.size());
    // The limit is meant for a method of this size; with another count the ratio would describe a
    // different search, so the run is marked as failed.
    if (keys.size() != 96)
        state.SkipWithError("the method does not have 96 pipelines");
    // Empties the table again before the local package it was filled from goes out of scope.
    ResetPipelineStates();
}
BENCHMARK(BM_FindPipelineStateAgainstVectorSearch)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
