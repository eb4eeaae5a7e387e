// The binding cache is the kit's one piece of shared state: every call that reads or changes
// it, freeing a file included (it flushes the file's bindings), runs under the kit lock.
#include "Platform/CriticalSection.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace Granny
{
Platform::CriticalSection& KitLock()
{
    // A function-local static: the libraries run no initialisers before main.
    static Platform::CriticalSection* s_lock = new Platform::CriticalSection();
    return *s_lock;
}

granny_animation_binding* AcquireAnimationBinding(const granny_animation_binding_identifier& id)
{
    Platform::ScopedCriticalSection hold(KitLock());
    return ModelKit::AcquireAnimationBinding(id);
}

granny_animation_binding* AddBindingReference(granny_animation_binding* binding)
{
    if (binding == nullptr)
        return nullptr;
    Platform::ScopedCriticalSection hold(KitLock());
    return ModelKit::AddBindingReference(binding);
}

void ReleaseAnimationBinding(granny_animation_binding* binding)
{
    if (binding == nullptr)
        return;
    Platform::ScopedCriticalSection hold(KitLock());
    ModelKit::ReleaseAnimationBinding(binding);
}

void ReleaseControlledAnimation(granny_controlled_animation* record)
{
    if (record != nullptr)
        Granny::ReleaseAnimationBinding(record->Binding);
}

granny_controlled_animation* BindAnimationToModel(const granny_animation* animation, const granny_model* model,
                                                  granny_controlled_animation* record)
{
    Platform::ScopedCriticalSection hold(KitLock());
    return ModelKit::BindAnimationToModel(animation, model, record);
}

void SetBindingLODErrorScale(granny_animation_binding* binding, float scale)
{
    if (binding == nullptr)
        return;
    Platform::ScopedCriticalSection hold(KitLock());
    ModelKit::SetBindingLODErrorScale(binding, scale);
}

void FreeFile(granny_file* file)
{
    if (file == nullptr)
        return;
    Platform::ScopedCriticalSection hold(KitLock());
    ModelKit::FreeFile(file);
}
} // namespace Granny
