// The shader sets every UI draw names: one shared instance per set, constructed on first use.
#include "Graphics/D3D12/Startup.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"

#include <atomic>
#include <mutex>

namespace Graphics
{
namespace
{
ShaderSet s_uiSets[] = {
    {"FontShader", 69, 0},
    {"MenuShader", 73, 0},
    {"UILineShader", 74, 0},
    {"GridShader", 72, 0},
};

std::mutex& UISetLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

const ShaderSet* ShaderSet::Find(const char* name)
{
    const ShaderRegistry::NamedShaderSet* named = ShaderRegistry::FindNamedShaderSet(name);
    if (named == nullptr || named->compute)
        return nullptr;
    for (ShaderSet& set : s_uiSets)
    {
        if (set.package != named->package)
            continue;
        // Draw paths ask on every draw: only the first asks for the lock.
        if (std::atomic_ref<uint16_t>(set.instance).load(std::memory_order_acquire) == 0)
        {
            std::lock_guard<std::mutex> guard(UISetLock());
            ShaderRegistry::ShaderPackageInstanceView view;
            if (set.instance == 0 && ShaderRegistry::ConstructShaderSet(named->name, view))
                std::atomic_ref<uint16_t>(set.instance).store(view.instance, std::memory_order_release);
        }
        return &set;
    }
    return nullptr;
}

namespace Internal
{
void ForgetUIShaderSets()
{
    std::lock_guard<std::mutex> guard(UISetLock());
    for (ShaderSet& set : s_uiSets)
        std::atomic_ref<uint16_t>(set.instance).store(0, std::memory_order_release);
}
} // namespace Internal
} // namespace Graphics
