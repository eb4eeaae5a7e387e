/*
 * Builds a shader package instance and its handle set as a pair that stands or falls together:
 * Create ends with both ids set or both 0.
 */
#include "Graphics/Common/ProgramHandleSet.h"

#include "Graphics/Renderer.h"

namespace Graphics
{
bool ProgramHandleSet::Create(uint16_t tag, uint16_t program, const uint16_t* constantSets, uint32_t count)
{
    Release();
    for (uint32_t i = 0; i < count; ++i)
        Renderer::AddRefConstantSet(constantSets[i]);
    instance = Renderer::CreateShaderPackageInstance(constantSets, count, program);
    if (instance == 0)
    {
        // No instance exists to give the references back, so the ones taken above are dropped
        // here.
        for (uint32_t i = 0; i < count; ++i)
            Renderer::ReleaseConstantSet(constantSets[i]);
        return false;
    }
    handleSet = Renderer::CreateHandleSet(tag, instance, constantSets, count);
    if (handleSet == 0)
        Release();
    return handleSet != 0;
}

void ProgramHandleSet::Release()
{
    // The handle set was made from the instance, so it goes first.
    if (handleSet != 0)
        Renderer::ReleaseHandleSet(handleSet);
    // The instance gives back its references on the constant sets.
    if (instance != 0)
        Renderer::ReleaseShaderPackageInstance(instance);
    handleSet = instance = 0;
}
} // namespace Graphics
