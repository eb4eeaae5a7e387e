/*
 * Forwards the draw-data compiler's resource requests to the renderer, with the shader registry
 * supplying constant buffer kinds, sizes and program indices. No state is kept here: a handle goes
 * back to the caller, who returns it through the AddRef and Release methods. Handle 0 means "none"
 * throughout, so a failed creation can be passed on without a check.
 */
#include "Graphics/Libraries/ModelRendererAdapter.h"

#include <algorithm>
#include <cstring>

#include "Graphics/CommandRecords.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "ZhqModelFramework/ModelDrawBuilder.h"

// CreateStateBlock copies the bytes of one type into the other, so both need the same field
// layout; only the size is checked here.
static_assert(sizeof(ZhqModel::DrawResourceBinding) == sizeof(Graphics::DrawState), "a binding is a state record");

uint32_t ModelRendererAdapter::CreateStateBlock(const ZhqModel::DrawResourceBinding& state)
{
    Graphics::DrawState record;
    std::memcpy(&record, &state, sizeof(record));
    return Graphics::Renderer::CreateStateBlock(record);
}

uint16_t ModelRendererAdapter::CreateConstantBuffer(uint32_t kind, const void* data)
{
    const uint32_t* size = Graphics::ShaderRegistry::GetMutableSetDesc(kind, nullptr, nullptr);
    // A kind the registry does not know yields handle 0 and creates nothing.
    return size != nullptr ? Graphics::Renderer::CreateConstantSetWithData(1, size, data) : 0;
}

uint16_t ModelRendererAdapter::CreateHandleSet(uint32_t tag, const uint16_t* constants, uint32_t count)
{
    return Graphics::Renderer::CreateShaderPackageInstance(constants, count, tag);
}

uint32_t ModelRendererAdapter::GetConstantKinds(uint32_t shaderSet, uint32_t* kinds, uint32_t* sizes)
{
    const Graphics::ShaderRegistry::PackageConstants* row = Graphics::ShaderRegistry::GetPackageConstants(shaderSet);
    if (row == nullptr)
        return 0;
    // The cap bounds the writes below: both output arrays need room for kMaxMutablesPerPackage
    // entries.
    const uint32_t count = std::min(row->mutableCount, Graphics::ShaderRegistry::kMaxMutablesPerPackage);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Starts at zero so that a size the registry leaves unwritten is reported as 0.
        uint32_t size = 0;
        Graphics::ShaderRegistry::GetMutableSetDesc(row->mutables[i], nullptr, &size);
        kinds[i] = row->mutables[i];
        sizes[i] = size;
    }
    return count;
}

uint32_t ModelRendererAdapter::GetProgramIndex(uint32_t shaderSet, uint32_t)
{
    const Graphics::ShaderRegistry::PackageConstants* row = Graphics::ShaderRegistry::GetPackageConstants(shaderSet);
    return row != nullptr ? row->dynamics : 0;
}

uint32_t ModelRendererAdapter::AddRefConstantBuffer(uint16_t handle)
{
    return handle != 0 ? Graphics::Renderer::AddRefConstantSet(handle) : 0;
}

uint32_t ModelRendererAdapter::AddRefHandleSet(uint16_t handle)
{
    return handle != 0 ? Graphics::Renderer::AddRefShaderPackageInstance(handle) : 0;
}

void ModelRendererAdapter::ReleaseConstantBuffer(uint16_t handle)
{
    if (handle != 0)
        Graphics::Renderer::ReleaseConstantSet(handle);
}

void ModelRendererAdapter::ReleaseHandleSet(uint16_t handle)
{
    // The last release also releases the set's constant buffers.
    if (handle != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(handle);
}
