// The CISL check of a compile over the model of our own sources (Data/Shaders) on 1, 2 and 4
// job-manager threads, the calling thread included (goal: 4 at least 1.5 times faster than 1).
// The model is built once, through the reflection pass, as a compile builds it.
#include "Platform/Jobs/JobManager.h"
#include "ShaderCompiler/Cisl/VykCisl.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Model/ShaderFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Owns everything the compile parameters point at. names points into the strings of files, and
// params points at names, includes and define, so the object must stay where it is and its lists
// must not change once the constructor has filled them.
struct SourcesModel
{
    SourcesModel()
    {
        for (const auto& entry : std::filesystem::directory_iterator(SHADER_SOURCES_DIR))
            if (entry.path().extension() == ".vyk")
                files.push_back(entry.path().string());
        // Directory order is unspecified, so sorting gives the same file order on each run. It has
        // to come before the c_str() calls, because moving strings around can invalidate pointers
        // already taken.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files)
            names.push_back(file.c_str());
        include = std::string(SHADER_SOURCES_DIR) + "/Include";
        includes[0] = include.c_str();
        params.target = VYK::TARGET_DX12;
        params.Flags = VYK::FLAG_DX9_SYNTAX;
        params.asz_shader_list = names.data();
        params.n_shader_files = uint32_t(names.size());
        params.asz_include_paths = includes;
        params.n_include_paths = 1;
        params.p_defines = &define;
        params.n_defines = 1;
        state = std::make_unique<VYK::CompileState>(params);
        failed = VYK::RunStepsThrough(*state, 10);
    }

    std::vector<std::string> files;
    std::vector<const char*> names;
    std::string include;
    const char* includes[1] = {};
    VYK::PoundDefine define{"_WINDOWS", "1"};
    VYK::CompileParameters params;
    std::unique_ptr<VYK::CompileState> state;
    // Starts as true and is replaced by the result of the compile steps, where true means failure.
    bool failed = true;
};

SourcesModel& Model()
{
    static SourcesModel* s_model = new SourcesModel; // lives until the program ends
    return *s_model;
}

void BM_CislCheckOfOurSources(benchmark::State& run)
{
    // The first call builds the model, outside the timed loop, and the runs with other thread
    // counts reuse it.
    SourcesModel& model = Model();
    if (model.failed)
    {
        run.SkipWithError("our sources did not compile through the reflection pass");
        return;
    }
    Platform::JobManager::Init(int32_t(run.range(0)));
    // Restarts the CISL workers once the job manager runs with this run's thread count. At the end
    // they are shut down before the job manager.
    VYK::ShutdownCislWorkers();
    VYK::InitCislWorkers();
    for (auto _ : run)
    {
        const bool rejected = VYK::CheckCislCompiles(VYK::TARGET_DX12, model.state->definitions.constantSets,
                                                     model.state->definitions.files);
        if (rejected)
            run.SkipWithError("CISL rejected one of our shaders");
        benchmark::DoNotOptimize(rejected);
    }
    uint32_t shaders = 0;
    for (const VYK::ShaderFile* file : model.state->definitions.files)
        for (const VYK::StageShader* shader : file->stageShaders)
            shaders += shader->codeBlock && (shader->stage == 0 || shader->stage == 1 || shader->stage == 5);
    run.counters["shaders"] = shaders;
    VYK::ShutdownCislWorkers();
    Platform::JobManager::Shutdown();
}
// Measures wall time, because CPU time of the calling thread would leave out the work done on the
// other threads and hide the speed-up.
BENCHMARK(BM_CislCheckOfOurSources)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
