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

// Glow and brightness take the block's first value, the mask its first four.
void WriteKindConstants(uint32_t kind, const uint8_t* block, const ShaderRegistry::ShaderPackageInstanceView& set)
{
    const uint32_t bytes = kind == Particle::kShaderMask ? 16u : 4u;
    if (!block || (kind != Particle::kShaderGlow && kind != Particle::kShaderBrightness && kind != Particle::kShaderMask))
        return;
    if (uint8_t* mapped = set.mutables[0] ? Renderer::MapBuffer(set.mutables[0]) : nullptr)
        std::memcpy(mapped, block, bytes);
}
} // namespace

const char* VFXShaderSetName(uint32_t kind)
{
    return kind < std::size(kSetNames) ? kSetNames[kind] : nullptr;
}

void VFXShaderVariantSets::Make(uint32_t kind, const uint8_t* shaderBlock, Particle::ParticleShaderVariant& variant)
{
    const char* name = VFXShaderSetName(kind);
    Made made{};
    if (!name || !ShaderRegistry::ConstructShaderSet(name, made.set))
        return;
    WriteKindConstants(kind, shaderBlock, made.set);
    variant.wordA = 0;
    // The device draws through the set's instance, as every draw of ours names its shader set.
    variant.wordB = made.set.instance;
    for (uint32_t b = 0; b < 4; ++b)
        variant.bindings[b] = BindingSlot(made.set.package, kBindingNames[b]);
    m_Made.push_back(made);
}

void VFXShaderVariantSets::Release()
{
    for (Made& made : m_Made)
        ShaderRegistry::DestroyShaderSet(made.set);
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

void VFXShaderVariantSets::Factory(uint32_t kind, const uint8_t* shaderBlock, Particle::ParticleShaderVariant& variant)
{
    if (t_pFilling)
        t_pFilling->Make(kind, shaderBlock, variant);
}
} // namespace Graphics
