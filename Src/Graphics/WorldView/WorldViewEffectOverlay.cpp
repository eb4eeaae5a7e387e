/*
 * Records one view's effect particles into the caller's command stream, under the calling job
 * worker's index. It draws nothing unless both bound pointers are set, the switch is non-zero and
 * the particles are ready.
 */
#include "Graphics/WorldView/WorldViewEffectOverlay.h"

#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Platform/Jobs/JobManager.h"

void WorldViewEffectOverlay::DrawOverlay(uint32_t viewIndex, uint16_t target, const float*,
                                         Graphics::CommandStream& stream)
{
    if (m_pRender == nullptr || m_pShown == nullptr || *m_pShown == 0 || !m_pRender->ParticlesReady())
        return;
    const auto worker = static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex());
    m_pRender->SubmitParticleOverlay(worker, viewIndex, target, nullptr, -1, &stream);
}
