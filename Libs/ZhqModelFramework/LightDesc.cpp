// Light descriptions and their instances.
#include "ZhqModelFramework/LightDesc.h"

#include <new>

#include "Platform/Allocator.h"

namespace LightLibrary
{
// The instance keeps a pointer to this description, so the description has to outlive it.
LightInstance* LightDesc::CreateInstance(Platform::Allocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(LightInstance), 8);
    return memory != nullptr ? ::new (memory) LightInstance(this) : nullptr;
}

// Pass the allocator that CreateInstance was given, since the memory goes back to it.
void LightDesc::DestroyInstance(LightInstance* instance, Platform::Allocator& allocator)
{
    if (instance == nullptr)
        return;
    instance->~LightInstance();
    allocator.Free(instance);
}

void LightInstance::Update(const LightUpdateContext& context)
{
    if (context.pTransform != nullptr)
    {
        m_Position[0] = context.pTransform[3][0];
        m_Position[1] = context.pTransform[3][1];
        m_Position[2] = context.pTransform[3][2];
    }
    // The receiver is called last, so it sees the new position; without a transform it gets the
    // previous one.
    if (context.pReceiver != nullptr)
        context.pReceiver->ReceiveLight(*this);
}
} // namespace LightLibrary
