#include "Graphics/ShaderRegistry.h"

#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ShaderDef.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Graphics::ShaderRegistry
{
// The tables and their lookups are written at build time into ShaderAutoGen.cpp (see
// Tools/ShaderPackageGen/ShaderAutoGenTable.h); what follows works on them.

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

bool ConstructShaderSet(const char* name, ShaderPackageInstanceView& view)
{
    view = {};
    const NamedShaderSet* set = FindNamedShaderSet(name);
    if (!set || set->compute)
        return false;
    const uint32_t* mutables = nullptr;
    const uint32_t count = GetPackageMutables(set->package, &mutables);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t size = 0;
        GetMutableSetDesc(mutables[i], nullptr, &size);
        view.mutables[i] = Renderer::CreateConstantSet(2, size);
        if (view.mutables[i] == 0)
        {
            DestroyShaderSet(view);
            return false;
        }
    }
    view.name = set->name;
    view.package = set->package;
    view.instance = Renderer::CreateShaderPackageInstance(view.mutables, count, set->package);
    if (view.instance == 0)
    {
        DestroyShaderSet(view);
        return false;
    }
    return true;
}

bool ConstructComputeSet(const char* name, ComputePackageInstanceView& view)
{
    view = {};
    const NamedShaderSet* set = FindNamedShaderSet(name);
    if (!set || !set->compute)
        return false;
    view.package = uint8_t(set->package);
    view.name = set->name;
    view.instance = Renderer::CreateComputePackageInstance(nullptr, 0, set->package);
    if (view.instance == 0)
    {
        view = {};
        return false;
    }
    return true;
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

constexpr long kMaxReloadBytes = 256l << 20;
} // namespace

bool ReloadShaderAutoGen(const char* shaderBinaryDir)
{
    static RendererLog::Site unreadable, unusable;
    const std::string path = std::string(shaderBinaryDir && shaderBinaryDir[0] ? shaderBinaryDir : ".") +
                             "/" + Internal::kShaderDefFileName;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long length = -1;
    if (file && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    void* bytes = nullptr;
    if (file && length > 0 && length <= kMaxReloadBytes && std::fseek(file, 0, SEEK_SET) == 0)
    {
        bytes = Platform::AllocateAligned(size_t(length), 16);
        if (bytes && std::fread(bytes, 1, size_t(length), file) != size_t(length))
        {
            Platform::Free(bytes);
            bytes = nullptr;
        }
    }
    if (file)
        std::fclose(file);
    if (!bytes)
    {
        RendererLog::Counted(unreadable, "Shader reload: %s could not be read; the shaders are kept",
                             path.c_str());
        return false;
    }
    Platform::MemoryBuffer buffer(bytes, uint64_t(length));
    buffer.SetSize(uint64_t(length));
    if (!Internal::ReloadFromShaderDef(buffer))
    {
        RendererLog::Counted(unusable, "Shader reload: %s is not a usable package; the shaders are kept",
                             path.c_str());
        Platform::Free(bytes);
        return false;
    }
    ReloadedPackage& reloaded = GetReloadedPackage();
    Platform::Free(reloaded.bytes);
    reloaded.bytes = bytes;
    return true;
}

VextralInitParams MakeInitParams(const char16_t* folder)
{
    VextralInitParams params{};
    for (uint32_t i = 0; folder && folder[i] != 0 && i + 1 < kInitPathLength; ++i)
        params.pUserDir[i] = params.pShaderBinaryDefDir[i] = folder[i];
    return params;
}

namespace
{
// False for a folder that is not valid UTF-16 (an empty folder would mean the current one).
bool PackageFolder(const VextralInitParams& params, std::string& folder)
{
    size_t length = 0;
    while (length < kInitPathLength && params.pShaderBinaryDefDir[length] != 0)
        ++length;
    bool ok = true;
    folder = Platform::Utf16ToUtf8(std::u16string_view(params.pShaderBinaryDefDir, length), &ok);
    if (!ok)
    {
        static RendererLog::Site invalid;
        RendererLog::Counted(invalid, "Shader package folder is not a valid path");
    }
    return ok;
}
} // namespace

bool initVextral_ShaderAutoGen(const VextralInitParams& params)
{
    std::string folder;
    return PackageFolder(params, folder) && Renderer::LoadShaderPackage(folder.c_str());
}

bool ReloadShaderAutoGen(const VextralInitParams& params)
{
    std::string folder;
    return PackageFolder(params, folder) && ReloadShaderAutoGen(folder.c_str());
}
} // namespace Graphics::ShaderRegistry
