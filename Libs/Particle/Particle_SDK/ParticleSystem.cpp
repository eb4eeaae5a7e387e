/*
 * Brings the particle system up and takes it down again. Initialize first obtains a memory block
 * and context for the kit, creates the kit's system in that context, then copies the settings and
 * builds the draw list, stream, render buffer and record arrays. Shutdown goes from dependants to
 * what they rest on: effects, definitions, textures, the kit system, and then the kit's memory. A
 * non-null m_kit.context makes Initialize refuse, and a null m_kitSystem makes Shutdown do
 * nothing, so a running system has to be shut down before it can be initialised afresh.
 */
#include "Particle/Particle_SDK/ParticleSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Platform/Jobs/JobManager.h"

namespace Particle
{
namespace
{
// The kit keeps one global current context: its set-up and release are serialised.
std::recursive_mutex& KitMemoryLock()
{
    // Built on first use, which C++ makes thread-safe. Being recursive, it can be taken again by a
    // thread that already holds it.
    static std::recursive_mutex lock;
    return lock;
}

void NoVariantWords(uint32_t, const uint8_t*, uint32_t, ParticleShaderVariant&)
{
}
uint16_t NoViewValue(uint32_t, uint32_t, uint8_t)
{
    return 0;
}
uint32_t NoViewResource(uint32_t, uint32_t)
{
    return 0;
}

constexpr uint32_t kDrawRecords = 4096;

// Values outside 1 to 4 fall back to 0 instead of reaching the kit: 4 gives 5, while 5 itself
// gives 0.
uint32_t KitDrawOrder(uint32_t order)
{
    switch (order)
    {
    case 1:
    case 2:
    case 3:
        return order;
    case 4:
        return 5;
    default:
        return 0;
    }
}
} // namespace

ParticleResourceInterface::~ParticleResourceInterface() = default;

void ParticleResourceInterface::SetExternalResourceResolver(Resolver resolver)
{
    m_resourceResolver = resolver;
}
void ParticleResourceInterface::SetExternalTextureResolver(Resolver resolver)
{
    m_textureResolver = resolver;
}

// Leaves the image loader and release pointers as they are; only the owner and the two resolvers
// go.
void ParticleResourceInterface::ResetResourceCallbacks()
{
    m_owner = nullptr;
    m_resourceResolver = nullptr;
    m_textureResolver = nullptr;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    Platform::JobManager::DestroyJobSet(&m_jobSet);
    Graphics::Renderer::ReleaseCommandStreamNode(m_drawList);
    Graphics::CommandStream::Destroy(m_stream);
    // Only Shutdown releases the kit; a system left running keeps its block rather than free
    // memory its effects still point into.
    m_effectRecords.Clear();
    m_emitterRecords.Clear();
}

bool ParticleSystem::SetUpKitMemory(const ParticleSystemSettings& settings)
{
    std::lock_guard<std::recursive_mutex> guard(KitMemoryLock());
    // Remembered so that both exits below can put the caller's context back.
    ParticleKit::Context* previous = ParticleKit::GetCurrentContext();
    ParticleKit::Limits limits;
    limits.systems = 1;
    limits.emitters = settings.maxEmitters;
    limits.particles = settings.maxParticles;
    limits.effects = settings.maxEffects;
    limits.definitions = settings.maxDefinitions;
    ParticleKit::SetAlignment(16);
    const size_t size = ParticleKit::QueryMemorySize(limits);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes become 112. The kit is still told the unrounded size. A size of 0 leaves the block
    // null and takes the failure path, where free accepts null.
    void* block = size != 0 ? std::aligned_alloc(16, (size + 15) / 16 * 16) : nullptr;
    ParticleKit::Context* context = nullptr;
    if (block == nullptr || ParticleKit::Initialize(block, size, limits, &context) != 0)
    {
        std::free(block);
        ParticleKit::SetCurrentContext(previous);
        return false;
    }
    // Filled in only on success, so a non-null context also means that the block is owned here.
    m_kit = {context, block, limits, size};
    ParticleKit::SetCurrentContext(previous);
    return true;
}

void ParticleSystem::ReleaseKitMemory()
{
    std::lock_guard<std::recursive_mutex> guard(KitMemoryLock());
    if (m_kit.context == nullptr)
        return;
    ParticleKit::Context* previous = ParticleKit::GetCurrentContext();
    ParticleKit::SetCurrentContext(m_kit.context);
    ParticleKit::Shutdown(m_kit.context);
    std::free(m_kit.block);
    // If the released context was the current one, restoring it would leave the kit pointing into
    // freed memory, so null is set instead.
    ParticleKit::SetCurrentContext(previous == m_kit.context ? nullptr : previous);
    m_kit = {};
}

bool ParticleSystem::Initialize(const ParticleSystemSettings& settings, uint32_t streamArgument)
{
    // A running system keeps everything it has: its effects point into its kit memory.
    if (m_kit.context != nullptr)
        return false;
    // Drops any owner and resolvers set earlier, even if a later step fails; they have to be set
    // after this call.
    ResetResourceCallbacks();
    if (!SetUpKitMemory(settings))
        return false;
    if (ParticleKit::CreateSystem("ParticleSystem", settings.maxParticles, m_kit.context, &m_kitSystem) != 0)
    {
        m_kitSystem = nullptr;
        // Clears m_kit too, so a later Initialize is not refused as already running.
        ReleaseKitMemory();
        return false;
    }
    ParticleKit::SetDrawOrder(m_kitSystem, KitDrawOrder(settings.drawOrder));
    // One bit of the 32-bit group mask per slot: 0 becomes 1 and 40 becomes 32.
    m_renderSlotCount = std::clamp(settings.renderSlotCount, 1u, 32u);
    m_groupMask = settings.allGroupsActive != 0 ? ~0u : 0u;
    m_jobCount = std::max(settings.jobCount, 1u);
    m_profilerThreshold = settings.profilerThreshold;
    m_externalTextures = settings.externalTextures;
    std::memcpy(m_fixedAxes, settings.fixedAxes, sizeof(m_fixedAxes));
    // The fallbacks keep these three pointers non-null from here on.
    m_viewStateQuery = settings.viewStateQuery != nullptr ? settings.viewStateQuery : NoViewValue;
    m_viewPipelineQuery = settings.viewPipelineQuery != nullptr ? settings.viewPipelineQuery : NoViewValue;
    m_factory = settings.shaderVariantFactory != nullptr ? settings.shaderVariantFactory : NoVariantWords;
    std::memset(m_fadeOrigin, 0, sizeof(m_fadeOrigin));
    m_fadeRange = 0.0f;
    m_totalTime = 0.0f;
    m_effectsToCompact = m_emittersToCompact = 0;
    m_drawLightParticles = 1;
    m_maxDefinitions = settings.maxDefinitions;
    m_maxEffects = settings.maxEffects;
    m_maxEmitters = settings.maxEmitters;
    m_liveEffects = m_liveEmitters = 0;
    // The size is multiplied in 64 bits and then capped at 64 MiB. In 32 bits a drawListSize of
    // 1048576 would wrap to 0; here it gives the cap.
    m_drawList = Graphics::Renderer::CreateCommandStreamNode(
        {kDrawRecords, uint32_t(std::min<uint64_t>(uint64_t(settings.drawListSize) * 4096, 1u << 26)), 0});
    m_stream = Graphics::CommandStream::Create({4096, 0, 0, 4096, 4096, 0, 0, 0, 0}, streamArgument);
    const bool perView = settings.usePerViewResources != 0;
    // Three cases: per-view resources off passes null even if a query was given, on with a query
    // passes that query, and on without one passes a function returning 0.
    m_renderBuffer.Create(
        this, m_renderSlotCount,
        perView ? (settings.perViewResourceQuery != nullptr ? settings.perViewResourceQuery : NoViewResource)
                : nullptr);
    m_statistics = {};
    m_emitterRecords.Reserve(settings.maxEmitters);
    m_effectRecords.Reserve(settings.maxEffects);
    m_variants.Reserve(16);
    MakeVariant(kShaderDefault, nullptr, 0);
    MakeVariant(kShaderFakeVolume, nullptr, 0);
    ParticleKit::SetGlobalVector(m_kitSystem, settings.globalVector);
    return true;
}

void ParticleSystem::Shutdown()
{
    if (m_kitSystem == nullptr)
        return;
    // Effects go first, while the definitions and the kit memory they use still exist.
    ReleaseAllEffects();
    for (auto& [key, entry] : m_definitions)
    {
        for (uint32_t i = 0; i < ParticleKit::EmitterDefinitionCount(entry.definition); ++i)
        {
            ParticleKit::EmitterDefinition* emitter = ParticleKit::GetEmitterDefinition(entry.definition, i);
            OnEmitterDefinitionReleased(emitter);
            // The textures go below: a later registration of the same blob loads them again.
            ForgetReferences(emitter, 0);
        }
        // The blob is freed only after the kit has let go of the definition, and only if this
        // system owns it.
        ParticleKit::ReleaseDefinition(entry.definition);
        if (entry.ownsBlob != 0)
            std::free(entry.blob);
    }
    m_definitions.clear();
    // It points at an entry of the map just cleared, and FindDefinition would otherwise return it
    // for a matching key.
    m_lastDefinition = nullptr;
    for (const auto& [hash, texture] : m_textures)
        Graphics::Renderer::ReleaseTexture(texture.handle);
    m_textures.clear();
    m_variants.Clear();
    // Has to precede ReleaseKitMemory, which shuts down the context this system was created in and
    // frees its block.
    ParticleKit::DestroySystem(m_kitSystem);
    m_kitSystem = nullptr;
    ReleaseKitMemory();
    Graphics::Renderer::ReleaseCommandStreamNode(m_drawList);
    // Nulled, like the stream below, because the destructor hands both members to the same release
    // calls again.
    m_drawList = nullptr;
    Graphics::CommandStream::Destroy(m_stream);
    m_stream = nullptr;
    m_renderBuffer.Release();
    m_visibility = nullptr;
    m_lightDrawer = nullptr;
    m_meshDrawer = nullptr;
    m_effectRecords.Clear();
    m_emitterRecords.Clear();
    // With no bit set, GroupActive is false for every slot.
    m_groupMask = 0;
    m_renderSlotCount = 1;
    m_effectsToCompact = m_emittersToCompact = 0;
    m_externalTextures = 0;
    m_drawLightParticles = 1;
    m_effectReleased = nullptr;
    m_meshEmission = nullptr;
    ResetResourceCallbacks();
}

void ParticleSystem::SetDistanceFade(const float origin[3], float range)
{
    // The size comes from the member, 12 bytes; origin is only a pointer here, so it must point to
    // three floats.
    std::memcpy(m_fadeOrigin, origin, sizeof(m_fadeOrigin));
    m_fadeRange = range;
}
} // namespace Particle
