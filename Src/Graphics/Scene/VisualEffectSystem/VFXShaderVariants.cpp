#include "Graphics/Scene/VisualEffectSystem/VFXShaderVariants.h"

#include "Graphics/Renderer.h"
#include "Particle/Particle_SDK/ParticleSystem.h"

#include <cstring>
#include <iterator>

namespace Graphics
{
namespace
{
thread_local VFXShaderVariantSets* t_pFilling = nullptr;

constexpr const char* kSetNames[] = {"EffectParticle", "Vlq6ForkGlowShader", "Vlq6ForkBrightnessShader",
                                     "Vlq6ForkMaskShader", "Vlq6ForkFakeVolumeShader"};
// Batch texture, variant texture, caller resources 0 and 1.
constexpr const char* kBindingNames[4] = {"BaseSampler", "AuxSampler0", "DepthTexture", "g_ShadowMap"};

int32_t BindingSlot(uint32_t package, const char* name)
{
    const uint32_t hash = Renderer::HashName(name);
    const int32_t texture = ShaderRegistry::GetTextureSlotByHash(package, hash);
    return texture >= 0 ? texture : ShaderRegistry::GetSamplerSlotByHash(package, hash);
}

// Glow and brightness take the block's first value, the mask its first four; a shorter block
// writes nothing.
void WriteKindConstants(uint32_t kind, const uint8_t* block, uint32_t blockBytes,
                        const ShaderRegistry::ShaderPackageInstanceView& set)
{
    const uint32_t bytes = kind == Particle::kShaderMask ? 16u : 4u;
    if (!block || blockBytes < bytes ||
        (kind != Particle::kShaderGlow && kind != Particle::kShaderBrightness && kind != Particle::kShaderMask))
        return;
    if (uint8_t* mapped = set.mutables[0] ? Renderer::MapBuffer(set.mutables[0]) : nullptr)
        std::memcpy(mapped, block, bytes);
}

// An instance of the set's package with its first mutable (or the view's) and the view's
// constants; 0 when the renderer refuses it. It holds a reference of each set, which its
// release gives back.
uint16_t MakeViewInstance(const ShaderRegistry::ShaderPackageInstanceView& set, uint16_t view)
{
    const uint16_t own[2] = {set.mutables[0] != 0 ? set.mutables[0] : view, view};
    for (uint16_t handle : own)
        Renderer::AddRefConstantSet(handle);
    const uint16_t made = Renderer::CreateShaderPackageInstance(own, 2, set.package);
    if (made == 0)
        for (uint16_t handle : own)
            Renderer::ReleaseConstantSet(handle);
    return made;
}
} // namespace

const char* VFXShaderSetName(uint32_t kind)
{
    return kind < std::size(kSetNames) ? kSetNames[kind] : nullptr;
}

void VFXShaderVariantSets::Make(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes,
                                Particle::ParticleShaderVariant& variant)
{
    const char* name = VFXShaderSetName(kind);
    Made made{};
    if (!name || !ShaderRegistry::ConstructShaderSet(name, made.set))
        return;
    WriteKindConstants(kind, shaderBlock, blockBytes, made.set);
    made.viewInstance = m_uView != 0 ? MakeViewInstance(made.set, m_uView) : 0;
    variant.wordA = 0;
    // The device draws through the instance a draw names, as every draw of ours names its shader set.
    variant.wordB = made.viewInstance != 0 ? made.viewInstance : made.set.instance;
    for (uint32_t b = 0; b < 4; ++b)
        variant.bindings[b] = BindingSlot(made.set.package, kBindingNames[b]);
    m_Made.push_back(made);
}

void VFXShaderVariantSets::Release()
{
    for (Made& made : m_Made)
    {
        if (made.viewInstance != 0)
            Renderer::ReleaseShaderPackageInstance(made.viewInstance);
        ShaderRegistry::DestroyShaderSet(made.set);
    }
    m_Made.clear();
}

VFXShaderVariantSets::Filling::Filling(VFXShaderVariantSets& sets) : m_pPrevious(t_pFilling)
{
    t_pFilling = &sets;
}

VFXShaderVariantSets::Filling::~Filling()
{
    t_pFilling = m_pPrevious;
}

void VFXShaderVariantSets::Factory(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes,
                                   Particle::ParticleShaderVariant& variant)
{
    if (t_pFilling)
        t_pFilling->Make(kind, shaderBlock, blockBytes, variant);
}
} // namespace Graphics
