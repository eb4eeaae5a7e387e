#pragma once
// The CISL check of a compile: every vertex, pixel and compute shader of an hlsl block goes
// through the CISL compiler once, so our HLSL stays within the language CISL accepts. One
// CISL compiler per job-manager thread lives from the start to the end of a compile.
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{
struct ConstantSet;
struct ShaderFile;

// What CISL asks the shader compiler while it analyses a shader; read-only during a check.
class VykCislHost final : public CISL::HostQueries
{
public:
    VykCislHost(Target target, const resizable_array<ConstantSet*>& constantSets)
        : m_target(target), m_constantSets(constantSets)
    {
    }

    bool IsStreamingSet(const char* name) const override;
    bool IsInputSemanticAllowed(const char* semantic, CISL::Stage stage) const override;
    bool IsHlslTarget() const override;
    bool AllowsBufferUav(CISL::Stage stage) const override;
    bool AllowsTextureUav(CISL::Stage stage) const override;

private:
    Target m_target;
    const resizable_array<ConstantSet*>& m_constantSets;
};

// One compiler per job-manager thread (at least one); a second Init without Shutdown keeps
// the first set.
void InitCislWorkers();
void ShutdownCislWorkers();
// The number of compilers made by the last Init (0 after Shutdown).
uint32_t CislWorkerCount();

// Runs the vertex, pixel and compute shaders of the hlsl blocks of every file without no_cisl
// through CISL on the job manager, all to the end; true when any was rejected (its reasons went
// to standard error through the message sink). The driver calls it for the HLSL targets only.
bool CheckCislCompiles(Target target, const resizable_array<ConstantSet*>& constantSets,
                       resizable_array<ShaderFile*>& files);
} // namespace VYK
