#include "Graphics/ShaderRegistry.h"

#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"

#include <cstring>
#include <string>

namespace Graphics::ShaderRegistry
{
// The lookups, the set constructors and the generated init and reload are in
// ShaderAutoGenModule.cpp, beside the generated module; what follows works on them.

uint32_t GetPackageDynamicSet(uint32_t package)
{
    const PackageConstants* row = GetPackageConstants(package);
    return row ? row->dynamics : kNoDynamicSet;
}

uint32_t GetPackageMutables(uint32_t package, const uint32_t** first)
{
    const PackageConstants* row = GetPackageConstants(package);
    if (first)
        *first = row ? row->mutables : nullptr;
    return row ? row->mutableCount : 0;
}

void DestroyShaderSet(ShaderPackageInstanceView& view)
{
    // The instance owns its mutable sets; without one they are released here.
    if (view.instance != 0)
        Renderer::ReleaseShaderPackageInstance(view.instance);
    else
    {
        for (uint16_t mutableSet : view.mutables)
        {
            if (mutableSet != 0)
                Renderer::ReleaseConstantSet(mutableSet);
        }
    }
    view = {};
}

void DestroyComputeSet(ComputePackageInstanceView& view)
{
    if (view.instance != 0)
        Renderer::ReleaseComputePackageInstance(view.instance);
    view = {};
}

namespace
{
// The bytes of the last reload: the rebuilt pipelines may read them until the next one.
struct ReloadedPackage
{
    void* bytes = nullptr;
};

ReloadedPackage& GetReloadedPackage()
{
    static ReloadedPackage* s_package = new ReloadedPackage; // lives until the program ends
    return *s_package;
}

} // namespace

bool ReloadPackageBytes(const void* bytes, uint64_t size)
{
    static RendererLog::Site unusable;
    void* copy = bytes && size > 0 ? Platform::AllocateAligned(size_t(size), 16) : nullptr;
    if (!copy)
    {
        RendererLog::Counted(unusable, "Shader reload: the package is empty; the shaders are kept");
        return false;
    }
    std::memcpy(copy, bytes, size_t(size));
    Platform::MemoryBuffer buffer(copy, size);
    buffer.SetSize(size);
    if (!Internal::ReloadFromShaderDef(buffer))
    {
        RendererLog::Counted(unusable, "Shader reload: the package is not usable; the shaders are kept");
        Platform::Free(copy);
        return false;
    }
    ReloadedPackage& reloaded = GetReloadedPackage();
    Platform::Free(reloaded.bytes);
    reloaded.bytes = copy;
    return true;
}

VextralInitParams MakeInitParams(const char16_t* folder)
{
    VextralInitParams params{};
    for (uint32_t i = 0; folder && folder[i] != 0 && i + 1 < kInitPathLength; ++i)
        params.pUserDir[i] = params.pShaderBinaryDefDir[i] = folder[i];
    return params;
}

bool ReloadShaderAutoGen(const char* shaderBinaryDir)
{
    bool ok = true;
    const std::u16string folder = Platform::Utf8ToUtf16(shaderBinaryDir ? shaderBinaryDir : "", &ok);
    return ok && ReloadShaderAutoGen(MakeInitParams(folder.c_str()));
}
} // namespace Graphics::ShaderRegistry
