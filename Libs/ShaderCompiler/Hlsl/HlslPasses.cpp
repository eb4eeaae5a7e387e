/*
 * Turns the stage shaders of a file into HLSL text and compiles them in parallel, one job per
 * shader and level. CompileFileHlsl first prints every text on the calling thread, then queues the
 * jobs, waits for them, and copies their register masks into the shaders in the final pass. Jobs
 * share a failure flag and the shader cache; everything else they write is their own.
 * PrecompileHlsl and CompileHlsl are the same loop over files and differ in the finalCompile flag,
 * which selects the levels, the explicit registers and the slots that receive the code.
 */
#include "ShaderCompiler/Hlsl/HlslPasses.h"

#include "CPreprocessor/TextOutput.h"
#include "Platform/Jobs/JobExports.h"
#include "ShaderCompiler/Diagnostics/DebugOutput.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Hlsl/SetDeclarations.h"
#include "ShaderCompiler/Hlsl/ShaderCache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace VYK
{

const char* const HlslProfileTable[11][6] = {
    {"UNSUPPORTED_VS", "UNSUPPORTED_PS", "UNSUPPORTED_GS", "UN_SUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_1_1", "ps_1_1", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_1_4", "ps_1_4", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_2_0", "ps_2_0", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_2_a", "ps_2_a", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_2_b", "ps_2_b", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_3_0", "ps_3_0", "UNSUPPORTED_GS", "UNSUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_4_0", "ps_4_0", "gs_4_0", "UN_SUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_4_0", "ps_4_0", "gs_4_0", "UN_SUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_4_1", "ps_4_1", "gs_4_1", "UN_SUPPORTED_HS", "UNSUPPORTED_DS", "UNSUPPORTED_CS"},
    {"vs_5_0", "ps_5_0", "gs_5_0", "hs_5_0", "ds_5_0", "cs_5_0"},
};

namespace
{
// Row 10 of the profile table holds the 5.0 profiles; the reflection pass uses it whatever the
// shader's own minimum level.
constexpr int32_t kReflectionLevel = 10;

// One compile of one shader at one level. The inputs are borrowed pointers into the shader, its
// block and the file, so these must outlive the job. The masks stay in the job until
// CompileFileHlsl copies them after the wait, which keeps jobs for several levels of one shader
// from writing the same fields.
class HlslCompileJob final : public Platform::Job
{
public:
    ShaderCache* cache = nullptr;
    int32_t level = 0;
    int32_t stage = 0;
    const char* text = nullptr;
    uint32_t textSize = 0;
    const char* entryPoint = "main";
    const CodeBlock* codeBlock = nullptr;
    uint8_t backwardsCompatibility = 0;
    // Slots inside the StageShader. Each job gets its own pair, so no lock is needed; a failed
    // compile leaves them untouched.
    const void** codeSlot = nullptr;
    uint32_t* sizeSlot = nullptr;
    std::atomic<uint8_t>* failure = nullptr; // shared by the jobs of a pass
    StageShader* shader = nullptr;
    uint64_t shaderResourceMask = 0;
    uint32_t uavMask = 0;
    uint16_t constantBufferMask = 0;
    uint16_t samplerMask = 0;

    void Execute(int32_t) override;

private:
    void ReadMasks(ID3DBlob* code);
};

void PrintErrorBlob(ID3DBlob* errors)
{
    if (errors)
        Printf("%s\n", static_cast<const char*>(errors->GetBufferPointer()));
    else
        Printf("HLSL COMPILER DID NOT RETURN AN ERROR BLOB!\n");
}

void HlslCompileJob::Execute(int32_t)
{
    const uint32_t flags1 = backwardsCompatibility ? D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY : 0;
    // Level must be 0 to 10 and stage 0 to 5; CompileFileHlsl sees to both before it makes a job.
    const char* profile = HlslProfileTable[level][stage];
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    if (ShaderCache::Compile(cache, text, textSize, nullptr, entryPoint, profile, flags1, 0, &code, &errors))
    {
        // The flag only goes from 0 to 1 and is read after the wait, so relaxed order is enough.
        // Other jobs keep running.
        failure->store(1, std::memory_order_relaxed);
        if (codeBlock)
            PrintError(codeBlock->fileName, codeBlock->line, "HLSL compilation errors:");
        else
            Printf("Compilation errors:\n");
        PrintErrorBlob(errors);
        if (errors)
            errors->Release();
        return;
    }
    // The blob is not released here, because the slot points into its buffer.
    ReadMasks(code);
    *codeSlot = code->GetBufferPointer();
    *sizeSlot = uint32_t(code->GetBufferSize());
}

// Sets one bit per bound register, split by resource kind. If no reflection can be made the masks
// stay zero and the compile still counts as a success. Textures at t3 and t5 give a
// shaderResourceMask of 0x28.
void HlslCompileJob::ReadMasks(ID3DBlob* code)
{
    ID3D11ShaderReflection* reflection = nullptr;
    if (FAILED(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection,
                          reinterpret_cast<void**>(&reflection))))
        return;
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.BoundResources; ++i)
    {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection->GetResourceBindingDesc(i, &binding)))
            continue;
        // Only the first bind point of an array, and only what fits each mask.
        const uint32_t point = binding.BindPoint % 64;
        switch (binding.Type)
        {
        case D3D_SIT_CBUFFER:
            // The constant buffer and sampler masks have 16 bits: point 15 sets the top one, and
            // 16 or more sets none.
            if (point < 16)
                constantBufferMask |= uint16_t(1u << point);
            break;
        // Buffers and textures read through t registers share the one 64-bit mask.
        case D3D_SIT_TBUFFER:
        case D3D_SIT_TEXTURE:
        case D3D_SIT_STRUCTURED:
        case D3D_SIT_BYTEADDRESS:
            shaderResourceMask |= uint64_t(1) << point;
            break;
        case D3D_SIT_SAMPLER:
            if (point < 16)
                samplerMask |= uint16_t(1u << point);
            break;
        case D3D_SIT_UAV_RWTYPED:
        case D3D_SIT_UAV_RWSTRUCTURED:
        case D3D_SIT_UAV_RWBYTEADDRESS:
        case D3D_SIT_UAV_APPEND_STRUCTURED:
        case D3D_SIT_UAV_CONSUME_STRUCTURED:
        case D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER:
            if (point < 32)
                uavMask |= 1u << point;
            break;
        }
    }
    reflection->Release();
}

// Prints the shader's text into its own array; false when the output could not grow.
bool PrintShaderText(StageShader& shader, const ShaderFile& file, CPreprocessor::TextOutput& out, bool finalCompile,
                     Target target, const char* folder, const char* baseName)
{
    DeclarationOptions options;
    // The reflection pass prints without explicit registers; the final pass writes out the
    // allocated ones.
    options.explicitRegisters = finalCompile;
    options.target = target;
    if (!PrintSetDeclarations(*shader.codeBlock, file, shader, out, options))
        return false;
    const uint32_t length = out.m_nLength;
    // The buffer stays with the shader and at least doubles when it is too small: from a capacity
    // of 100, a length of 150 reserves 200 and a length of 250 reserves 251.
    if (shader.hlslText.Capacity() < length + 1)
    {
        const uint32_t doubled = shader.hlslText.Capacity() * 2;
        shader.hlslText.Reserve(doubled > length + 1 ? doubled : length + 1);
    }
    out.CopyTo(shader.hlslText.Data());
    // Taken after the Reserve, which can move the buffer. The size counts the terminator.
    shader.textPointer = shader.hlslText.Data();
    shader.textSize = length + 1;
    if (!folder)
        return true;
    const std::string stem = std::string(baseName) + "_" + (shader.codeBlock->name ? shader.codeBlock->name : "");
    WriteDebugOutput(folder, (stem + (finalCompile ? "_compile.txt" : "_reflect.txt")).c_str(), shader.textPointer);
    if (!finalCompile)
        return true;
    // The readable text is only dumped, never compiled.
    options.readable = true;
    // A failure here counts as a failed print as well, so the file is not compiled.
    if (!PrintSetDeclarations(*shader.codeBlock, file, shader, out, options))
        return false;
    resizable_array<char> readable(out.m_nLength + 1);
    out.CopyTo(readable.Data());
    WriteDebugOutput(folder, ("HLSL_Readable_" + stem + ".txt").c_str(), readable.Data());
    return true;
}

// Copies the shader's text pointer and size, so PrintShaderText must have run for it before. The
// caller owns the job.
HlslCompileJob* NewJob(StageShader& shader, ShaderCache* cache, const ShaderFile& file, int32_t level,
                       std::atomic<uint8_t>& failure, const void** codeSlot, uint32_t* sizeSlot)
{
    auto* job = new HlslCompileJob();
    job->cache = cache;
    job->level = level;
    job->stage = shader.stage;
    job->text = shader.textPointer;
    job->textSize = shader.textSize;
    job->codeBlock = shader.codeBlock;
    job->backwardsCompatibility = file.dx9compat;
    job->codeSlot = codeSlot;
    job->sizeSlot = sizeSlot;
    job->failure = &failure;
    job->shader = &shader;
    job->m_descriptor.name = file.fileName;
    return job;
}
} // namespace

// DX9 builds level 6, and nothing for a shader that needs more. DX11 and DX12 build from the
// minimum, but at least 7, up to 10: a minimum of 5 or 7 gives 0x680 (levels 7, 9 and 10), a
// minimum of 9 gives 0x600. Mantle builds level 10 for any positive minimum. A result of 0 means
// that the shader gets no job.
uint32_t LevelsToCompile(Target target, int32_t minimumLevel)
{
    uint32_t levels = 0;
    if (minimumLevel <= 0)
        return 0;
    if (target == TARGET_DX9)
        return minimumLevel <= 6 ? 1u << 6 : 0;
    if (target == TARGET_DX11 || target == TARGET_DX12)
    {
        // Row 8 of the profile table repeats row 7, so building it would compile the same profiles
        // twice.
        for (int32_t level = minimumLevel > 7 ? minimumLevel : 7; level <= 10; ++level)
            if (level != 8)
                levels |= 1u << level;
        return levels;
    }
    if (target == TARGET_MANTLE)
        return 1u << 10;
    return 0;
}

int CompileFileHlsl(ShaderFile& file, ShaderCache* cache, bool finalCompile, Target target, const char* folder)
{
    const char* useFolder = folder && folder[0] ? folder : nullptr;
    char baseName[kDebugPathSize];
    GetBaseName(baseName, file.fileName ? file.fileName : "");
    CPreprocessor::TextOutput out;
    out.Init(nullptr);
    bool printed = true;
    // The shaders share one output, so they are printed one after another, and the first failure
    // ends the printing.
    for (StageShader* shader : file.stageShaders)
        if (shader->codeBlock && printed)
            printed = PrintShaderText(*shader, file, out, finalCompile, target, useFolder, baseName);
    out.Release();
    // Starts as failed when printing broke off; the loop below then makes no jobs and the wait is
    // on an empty set.
    std::atomic<uint8_t> failure{printed ? uint8_t(0) : uint8_t(1)};
    if (!printed)
        PrintError(file.fileName, 0, "Out of memory printing the HLSL text.");

    resizable_array<HlslCompileJob*> jobs(32);
    Platform::JobSet set;
    for (uint32_t i = file.stageShaders.Count(); printed && i > 0; --i)
    {
        StageShader& shader = *file.stageShaders[i - 1];
        // A shader of level 0 has its text printed but is not compiled. The stage test keeps the
        // profile table index in range.
        if (shader.level == 0 || !shader.codeBlock || shader.stage < 0 || shader.stage > 5)
            continue;
        if (!finalCompile)
            jobs.Append(
                NewJob(shader, cache, file, kReflectionLevel, failure, &shader.reflectionCode, &shader.reflectionSize));
        else
        {
            const uint32_t levels = LevelsToCompile(target, shader.level);
            for (int32_t level = 0; level <= 10; ++level)
                if (levels & (1u << level))
                    jobs.Append(NewJob(shader, cache, file, level, failure, &shader.levelCode[level],
                                       &shader.levelSize[level]));
        }
    }
    for (HlslCompileJob* job : jobs)
        EXP_JobManager_AddJob(job, &set, job->m_descriptor);
    // Jobs write to the shaders and to the flag on this stack frame, so nothing below may run
    // before they have all ended.
    EXP_JobManager_Wait(&set, nullptr);
    // The jobs of one shader are listed by rising level, so the masks of its highest level are the
    // ones that remain: with 7, 9 and 10 built, those of 10.
    if (finalCompile)
        for (HlslCompileJob* job : jobs)
        {
            job->shader->shaderResourceMask = job->shaderResourceMask;
            job->shader->uavMask = job->uavMask;
            job->shader->constantBufferMask = job->constantBufferMask;
            job->shader->samplerMask = job->samplerMask;
        }
    for (uint32_t i = jobs.Count(); i > 0; --i)
        delete jobs[i - 1];
    jobs.Free();
    EXP_JobManager_DestroyJobSet(&set);
    const bool failed = failure.load() != 0;
    if (finalCompile)
        Printf(failed ? "%s: compile failure\n" : "%s: compile success\n", file.fileName);
    else
        Printf(failed ? "%s: precompile failure\n" : "%s: precompile success\n", file.fileName);
    return failed ? 1 : 0;
}

namespace
{
int RunPass(Target target, resizable_array<ShaderFile*>& files, const char* folder, bool finalCompile)
{
    // The first file that fails ends the pass, and the files after it are neither printed nor
    // compiled.
    for (ShaderFile* file : files)
        if (CompileFileHlsl(*file, &GetShaderCache(), finalCompile, target, folder))
            return 1;
    return 0;
}
} // namespace

int PrecompileHlsl(Target target, resizable_array<ShaderFile*>& files, const char* folder)
{
    return RunPass(target, files, folder, false);
}

int CompileHlsl(Target target, resizable_array<ShaderFile*>& files, const char* folder)
{
    return RunPass(target, files, folder, true);
}
} // namespace VYK
