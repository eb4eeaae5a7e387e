// Models that callers move themselves (a combat projectile's shot model): their commands wait
// behind one spin lock and are applied, in posting order, with the next frame step. Also the
// lookups the combat's impact effects make: the class of an effect collection and the terrain
// under a point.
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include "Platform/TextHash.h"

#include <cstddef>
#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr uint32_t kWeaponCollection = Platform::HashStringConstexpr("WeaponVFX");
constexpr uint32_t kTerrainCollection = Platform::HashStringConstexpr("TerrainVFX");
constexpr uint32_t kMaterialCollection = Platform::HashStringConstexpr("MaterialVFX");

bool AllFinite(const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}
} // namespace

uint32_t EffectCollectionClass(uint32_t collectionHash)
{
    if (collectionHash == kWeaponCollection)
        return 1;
    if (collectionHash == kTerrainCollection)
        return 2;
    if (collectionHash == kMaterialCollection)
        return 3;
    return 0;
}

uint32_t VisualEffectSystem::GetTerrainHashAt(const float position[3]) const
{
    if (!m_pfnTerrainHash || m_iColumns <= 0 || m_iRows <= 0 || !std::isfinite(position[0]) ||
        !std::isfinite(position[1]))
        return 0;
    int32_t column = 0, row = 0;
    GetHex(position, column, row);
    // Off the map there is no plot (a wrapping map has already brought the column in).
    if (column < 0 || column >= m_iColumns || row < 0 || row >= m_iRows)
        return 0;
    return m_pfnTerrainHash(column, row);
}

void VisualEffectSystem::PostModelCommand(const VFXModelCommand& command)
{
    Platform::SpinLockGuard guard(m_ModelLock);
    m_ModelCommands.push_back(command);
}

void VisualEffectSystem::AddProjectileModel(const VFXModelReference& model, const VFXKey& key)
{
    VFXModelCommand command;
    command.kind = VFXModelCommand::Kind::kAdd;
    command.key = key;
    command.model = model;
    PostModelCommand(command);
}

void VisualEffectSystem::MoveProjectileModel(uint32_t worker, const VFXKey& key, int32_t modelIndex,
                                             const float transform[16], float scale)
{
    (void)worker; // the models are applied on the frame step's thread, whoever moved them
    VFXModelCommand command;
    command.kind = VFXModelCommand::Kind::kMove;
    command.key = key;
    command.modelIndex = modelIndex;
    std::memcpy(command.transform, transform, sizeof command.transform);
    command.scale = scale;
    PostModelCommand(command);
}

void VisualEffectSystem::RemoveProjectileModel(uint32_t worker, const VFXKey& key)
{
    (void)worker;
    VFXModelCommand command;
    command.kind = VFXModelCommand::Kind::kRemove;
    command.key = key;
    PostModelCommand(command);
}

const VFXProjectileModel* VisualEffectSystem::FindProjectileModel(const VFXKey& key) const
{
    for (const VFXProjectileModel& model : m_ProjectileModels)
        if (model.key == key)
            return &model;
    return nullptr;
}

std::vector<VFXModelCommand> VisualEffectSystem::PeekModelCommands() const
{
    Platform::SpinLockGuard guard(m_ModelLock);
    return m_ModelCommands;
}

void VisualEffectSystem::ApplyModelCommands()
{
    {
        Platform::SpinLockGuard guard(m_ModelLock);
        m_ModelCommands.swap(m_TakenModelCommands);
    }
    // Callers move their models in the order they added them, frame after frame: the search for
    // a key starts after the model found last, which makes a frame of moves one pass.
    size_t next = 0;
    const auto find = [&](const VFXKey& key) {
        const size_t count = m_ProjectileModels.size();
        for (size_t k = 0; k < count; ++k)
        {
            const size_t at = (next + k) % count;
            if (m_ProjectileModels[at].key == key)
            {
                next = at + 1;
                return m_ProjectileModels.begin() + static_cast<std::ptrdiff_t>(at);
            }
        }
        return m_ProjectileModels.end();
    };
    for (const VFXModelCommand& command : m_TakenModelCommands)
    {
        const auto found = find(command.key);
        switch (command.kind)
        {
        case VFXModelCommand::Kind::kAdd:
            if (found != m_ProjectileModels.end())
                *found = VFXProjectileModel{command.key, command.model};
            else
                m_ProjectileModels.push_back(VFXProjectileModel{command.key, command.model});
            break;
        case VFXModelCommand::Kind::kMove:
            if (found == m_ProjectileModels.end())
                break;
            // A model placed nowhere would break the culling of everything drawn with it.
            if (!AllFinite(command.transform, 16) || !std::isfinite(command.scale))
            {
                ++m_Stats.requestsNonFinite;
                break;
            }
            found->modelIndex = command.modelIndex;
            std::memcpy(found->transform, command.transform, sizeof found->transform);
            found->scale = command.scale;
            found->placed = true;
            break;
        case VFXModelCommand::Kind::kRemove:
            if (found != m_ProjectileModels.end())
                m_ProjectileModels.erase(found);
            break;
        }
    }
    m_TakenModelCommands.clear();
}

void VisualEffectSystem::ClearProjectileModels()
{
    {
        Platform::SpinLockGuard guard(m_ModelLock);
        m_ModelCommands.clear();
    }
    m_ProjectileModels.clear();
}
} // namespace Graphics
