#include "Graphics/Scene/Effects/VisualEffectContext.h"

#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

namespace Graphics
{
bool VisualEffectContext::Record(const char* name, const ScenePassTargets& targets, uint16_t constants) const
{
    CommandStream* stream = m_pModels ? m_pModels->GetPassStream() : nullptr;
    return stream && RecordScenePass(*stream, name, targets, constants);
}
} // namespace Graphics
