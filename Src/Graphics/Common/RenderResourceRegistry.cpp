#include "Graphics/Common/RenderResourceRegistry.h"

#include "Platform/StandInTrace.h"

#include <mutex>
#include <string>
#include <unordered_map>

struct RenderResourceRegistry::Entries
{
    mutable std::mutex lock;
    std::unordered_map<std::string, void*> byName;
};

namespace
{
std::mutex g_registryLock;
RenderResourceRegistry* g_registry = nullptr;
} // namespace

RenderResourceRegistry* RenderResourceRegistry::Create()
{
    Platform::StandInTrace::Record("RenderResourceRegistry", "Create");
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (!g_registry)
    {
        g_registry = new RenderResourceRegistry();
        g_registry->m_entries = new Entries();
    }
    return g_registry;
}

RenderResourceRegistry* RenderResourceRegistry::Get()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_registry;
}

void RenderResourceRegistry::Destroy()
{
    Platform::StandInTrace::Record("RenderResourceRegistry", "Destroy");
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (g_registry)
    {
        delete g_registry->m_entries;
        delete g_registry;
        g_registry = nullptr;
    }
}

bool RenderResourceRegistry::Register(const char* name, void* resource)
{
    if (!name || !*name)
        return false;
    Platform::StandInTrace::Record("RenderResourceRegistry", (std::string("Register ") + name).c_str());
    std::lock_guard<std::mutex> guard(m_entries->lock);
    m_entries->byName[name] = resource;
    return true;
}

void* RenderResourceRegistry::Find(const char* name) const
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_entries->lock);
    auto found = m_entries->byName.find(name);
    return found == m_entries->byName.end() ? nullptr : found->second;
}

uint32_t RenderResourceRegistry::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_entries->lock);
    return uint32_t(m_entries->byName.size());
}
