/*
 * Pairs package instances with the view's constant set and caches the results in a table indexed
 * by the source instance's handle. A lookup reads the table without the lock; a miss goes to the
 * locked path, which looks again before it creates anything. Changing the view empties the table
 * first, as its entries hold the old view's set.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVisViewSets.h"

#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

namespace Graphics
{
namespace
{
// One entry for each 16-bit handle, so a handle indexes the table without a range check.
constexpr uint32_t kInstanceHandles = 65536;
}

ModelVisViewSets::~ModelVisViewSets()
{
    Release();
}

void ModelVisViewSets::SetViewConstants(uint16_t viewConstants)
{
    if (viewConstants == m_uView.load(std::memory_order_acquire))
        return;
    // Called before the lock is taken, since it locks the same non-recursive mutex.
    Release();
    std::lock_guard<std::mutex> hold(m_Lock);
    if (viewConstants != 0 && !m_pMade)
    {
        m_pMade = std::make_unique<std::atomic<uint32_t>[]>(kInstanceHandles);
        for (uint32_t i = 0; i < kInstanceHandles; ++i)
            m_pMade[i].store(0, std::memory_order_relaxed);
    }
    // Stored after the table exists; a lookup that acquires this view therefore sees the table
    // too.
    m_uView.store(viewConstants, std::memory_order_release);
}

uint16_t ModelVisViewSets::InstanceFor(uint16_t instance)
{
    const uint16_t view = m_uView.load(std::memory_order_acquire);
    if (view == 0 || instance == 0 || !m_pMade)
        return instance;
    uint32_t package = 0, count = 0;
    uint16_t sets[4] = {};
    // The package must stay below 0xFFFF because package + 1 has to fit the entry's upper 16 bits.
    if (!Renderer::GetShaderPackageInstanceInfo(instance, package, sets, count) || count >= 2 || package >= 0xFFFF)
        return instance;
    // The package is checked each time: a released instance's handle may name another one.
    const uint32_t made = m_pMade[instance].load(std::memory_order_acquire);
    // For package 51 and made instance 7 the entry is 0x00340007.
    if (made != 0 && (made >> 16) == package + 1)
        return static_cast<uint16_t>(made & 0xFFFF);
    return Make(instance, package, sets, count);
}

uint16_t ModelVisViewSets::Make(uint16_t instance, uint32_t package, const uint16_t* sets, uint32_t count)
{
    static RendererLog::Site s_refused;
    std::lock_guard<std::mutex> hold(m_Lock);
    const uint16_t view = m_uView.load(std::memory_order_acquire);
    if (view == 0 || !m_pMade)
        return instance;
    std::atomic<uint32_t>& slot = m_pMade[instance];
    const uint32_t made = slot.load(std::memory_order_acquire);
    // Another thread may have filled the entry while this one waited for the lock.
    if (made != 0 && (made >> 16) == package + 1)
        return static_cast<uint16_t>(made & 0xFFFF);
    if (made != 0)
    {
        Renderer::ReleaseShaderPackageInstance(static_cast<uint16_t>(made & 0xFFFF));
        m_uMade.fetch_sub(1, std::memory_order_relaxed);
        // Emptied before the new creation, so a failure below leaves no released handle in the
        // table.
        slot.store(0, std::memory_order_release);
    }
    // The new instance holds a reference of each set, as its last release gives them back.
    const uint16_t own[2] = {count != 0 && sets[0] != 0 ? sets[0] : view, view};
    for (uint16_t set : own)
        Renderer::AddRefConstantSet(set);
    const uint16_t result = Renderer::CreateShaderPackageInstance(own, 2, package);
    if (result == 0)
    {
        // Gives back both references. The entry stays 0, so the next lookup tries again.
        for (uint16_t set : own)
            Renderer::ReleaseConstantSet(set);
        RendererLog::Counted(s_refused, "ModelVisSystem: no view instance of package %u; its draws keep their own",
                             package);
        return instance;
    }
    slot.store((package + 1) << 16 | result, std::memory_order_release);
    // The count returns to 0 on a release, so this logs again for the first instance made
    // afterwards.
    if (m_uMade.fetch_add(1, std::memory_order_relaxed) == 0)
        RendererLog::Info("ModelVisSystem: the first view instance, %u of package %u for instance %u", result, package,
                          instance);
    return result;
}

void ModelVisViewSets::Release()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Spares the walk over all 65536 entries when nothing was made.
    if (!m_pMade || m_uMade.load(std::memory_order_relaxed) == 0)
        return;
    for (uint32_t i = 0; i < kInstanceHandles; ++i)
        if (const uint32_t made = m_pMade[i].exchange(0, std::memory_order_acq_rel))
            Renderer::ReleaseShaderPackageInstance(static_cast<uint16_t>(made & 0xFFFF));
    m_uMade.store(0, std::memory_order_relaxed);
}
} // namespace Graphics
