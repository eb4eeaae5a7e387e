// The CISL check: the per-worker compilers, the host CISL asks about our definitions, the sink
// that prints CISL's diagnostics as the compiler's own, and the one job set of a check.
#include "ShaderCompiler/Cisl/VykCisl.h"

#include "Graphics/Vocabulary/VertexElements.h"
#include "Platform/Jobs/JobManager.h"
#include "ShaderCompiler/Cisl/Compiler.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Model/ShaderFile.h"

#include <cstring>
#include <vector>

namespace VYK
{
namespace
{
// CISL's internal errors and its ordinary errors both leave through PrintError, with only the
// prefix to tell them apart. The sink has no fields, so one instance can serve the compilers of
// all workers.
class VykCislMessageSink final : public CISL::MessageSink
{
public:
    void InternalError(const char* file, int line, const char* text) override
    {
        // The text is an argument of "%s" and not the format itself, so a percent sign in it is
        // printed as it stands.
        PrintError(file, uint32_t(line), "Cisl: INTERNAL ERROR: %s", text);
    }
    void Error(const char* file, int line, const char* text) override
    {
        PrintError(file, uint32_t(line), "Cisl: %s", text);
    }
    void Warning(const char* file, int line, const char* text) override
    {
        PrintWarning(file, uint32_t(line), "Cisl: %s", text);
    }
};

constinit VykCislMessageSink s_sink;

// Only one compile runs at a time (the driver's guard), so these need no lock.
constinit CISL::Compiler** s_compilers = nullptr;
// While this is 0, before Init or after Shutdown, no worker index is in range and each job makes a
// compiler of its own.
constinit uint32_t s_compilerCount = 0;

// Stage numbers of the model: 0 VS, 1 PS, 5 CS are checked; GS, HS and DS are not.
bool CislStageOf(int32_t stage, CISL::Stage& cislStage)
{
    switch (stage)
    {
    case 0:
        cislStage = CISL::Stage::Vertex;
        return true;
    case 1:
        cislStage = CISL::Stage::Pixel;
        return true;
    case 5:
        cislStage = CISL::Stage::Compute;
        return true;
    default:
        return false;
    }
}

// CheckCislCompiles asks this once to count the jobs and once to fill them, so the answer for a
// shader must not change in between, or the slots and the shaders would no longer match.
bool IsChecked(const StageShader& shader)
{
    CISL::Stage ignored;
    return shader.codeBlock && shader.codeBlock->language == CODE_BLOCK_HLSL && shader.textPointer &&
           CislStageOf(shader.stage, ignored);
}

// The inputs are set before the job is queued, except the entry, which stays "main". A result that
// is still null after the run means the shader was rejected or no compiler could be made.
class CislCompileJob final : public Platform::Job
{
public:
    std::vector<char> source; // CISL changes its text in place
    const char* entry = "main";
    CISL::Stage stage = CISL::Stage::Vertex;
    const VykCislHost* host = nullptr;
    CISL::Program* result = nullptr;

    void Execute(int32_t workerIndex) override
    {
        if (workerIndex >= 0 && uint32_t(workerIndex) < s_compilerCount)
        {
            // The worker's index picks the compiler, so jobs on different workers do not share
            // one.
            result = s_compilers[workerIndex]->Compile(source.data(), entry, stage, *host);
            return;
        }
        // A thread the workers were not made for (the manager was started after the
        // compile began): a compiler of its own for this job keeps the others unshared.
        CISL::Compiler* own = CISL::CreateCompiler(s_sink);
        if (own)
        {
            result = own->Compile(source.data(), entry, stage, *host);
            own->Release();
        }
    }
};
} // namespace

// The first instanced set of that name, in list order and ignoring case, decides alone. A null or
// unknown name is not streaming.
bool VykCislHost::IsStreamingSet(const char* name) const
{
    for (const ConstantSet* set : m_constantSets)
        if ((set->kindBits & kConstantSetInstancedBits) && set->name && name && EqualsIgnoringCase(set->name, name))
            return (set->kindBits & kConstantSetStreaming) != 0;
    return false;
}

// Only vertex inputs are restricted: their semantic must be in the engine's table or be the
// instance id, in either letter case. Other stages accept anything, even null.
bool VykCislHost::IsInputSemanticAllowed(const char* semantic, CISL::Stage stage) const
{
    if (stage != CISL::Stage::Vertex)
        return true;
    if (!semantic)
        return false;
    for (uint32_t i = 0; i < Graphics::Internal::kSemanticCount; ++i)
        if (EqualsIgnoringCase(Graphics::Internal::GetSemanticName(i), semantic))
            return true;
    return EqualsIgnoringCase("OMB_INSTANCEID", semantic);
}

bool VykCislHost::IsHlslTarget() const
{
    return m_target == TARGET_DX9 || m_target == TARGET_DX11 || m_target == TARGET_DX12;
}

bool VykCislHost::AllowsBufferUav(CISL::Stage stage) const
{
    return stage != CISL::Stage::Vertex;
}

bool VykCislHost::AllowsTextureUav(CISL::Stage stage) const
{
    return AllowsBufferUav(stage);
}

void InitCislWorkers()
{
    if (s_compilers)
        return;
    const int32_t threads = Platform::JobManager::GetThreadCount();
    s_compilerCount = threads > 0 ? uint32_t(threads) : 1u;
    s_compilers = new CISL::Compiler*[s_compilerCount];
    for (uint32_t i = 0; i < s_compilerCount; ++i)
        s_compilers[i] = CISL::CreateCompiler(s_sink);
}

// The pointer and the count are cleared together, so a second call does nothing and a later Init
// builds a new set.
void ShutdownCislWorkers()
{
    for (uint32_t i = 0; i < s_compilerCount; ++i)
        if (s_compilers[i])
            s_compilers[i]->Release();
    delete[] s_compilers;
    s_compilers = nullptr;
    s_compilerCount = 0;
}

uint32_t CislWorkerCount()
{
    return s_compilerCount;
}

bool CheckCislCompiles(Target target, const resizable_array<ConstantSet*>& constantSets,
                       resizable_array<ShaderFile*>& files)
{
    uint32_t count = 0;
    for (const ShaderFile* file : files)
        if (!file->no_cisl)
            for (const StageShader* shader : file->stageShaders)
                count += IsChecked(*shader) ? 1 : 0;
    // With nothing to check the compile passes, and the scheduler is not entered.
    if (count == 0)
        return false;

    const VykCislHost host(target, constantSets);
    // Made at its full size at once: the scheduler gets pointers to the elements, which growth
    // would move.
    std::vector<CislCompileJob> jobs(count);
    Platform::JobSet set;
    uint32_t next = 0;
    for (const ShaderFile* file : files)
    {
        if (file->no_cisl)
            continue;
        for (const StageShader* shader : file->stageShaders)
        {
            if (!IsChecked(*shader))
                continue;
            CislCompileJob& job = jobs[next++];
            // Each job gets its own copy with the final zero, since Compile receives no length: a
            // text of 2 characters gives 3 bytes.
            job.source.assign(shader->textPointer, shader->textPointer + std::strlen(shader->textPointer) + 1);
            CislStageOf(shader->stage, job.stage);
            job.host = &host;
        }
    }
    // One entry into the scheduler for the whole set.
    std::vector<Platform::Job*> queued(count);
    for (uint32_t i = 0; i < count; ++i)
        queued[i] = &jobs[i];
    Platform::JobManager::AddJobs(queued.data(), int32_t(count), &set, Platform::JobDescriptor{"CISL compile", 0});
    // The jobs, their texts and the host are locals of this function, so it must not return before
    // the last job has ended.
    Platform::JobManager::Wait(&set);

    bool failed = false;
    for (CislCompileJob& job : jobs)
    {
        // The loop goes on after a failure because every result that was made still has to be
        // released.
        failed = failed || !job.result;
        if (job.result)
            job.result->Release();
    }
    Platform::JobManager::DestroyJobSet(&set);
    return failed;
}
} // namespace VYK
