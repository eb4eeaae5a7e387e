#pragma once
// The shader sets the particle system's shader variants draw with. The particle system asks its
// factory for a variant of a kind (default, glow, brightness, mask, fake volume) whenever an
// emitter names a shader file, and at start for its two base variants; the factory constructs
// the kind's generated shader set, whose instance is the variant's word B (the shader set its
// draws name, so they are recorded and reach the device), writes the kind's constants from the emitter's shader block
// and resolves the variant's four bindings by name. The sets live until the particle system is shut down.
//
// Choices where the behaviour is left open:
// - The default kind draws with "EffectParticle", the particle path of our shader package; the
//   others with the fork's glow, brightness, mask and fake-volume sets.
// - Word A (resource 4 of a draw) stays 0: no set of ours reads a fifth resource.
// - A binding name is looked up among the package's textures, then its samplers.
// - Given the view's constant set, a variant's draws name an instance of the set's package
//   holding the set's first mutable (or the view's) and the view's, so the device finds the
//   view block beside the kind's constants. A started particle system gives its views'
//   template here; each view's command sets bind the template to that view's own clone.
// - A kind's constants are copied only from a block that holds them all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Graphics/ShaderRegistry.h"

namespace Particle
{
struct ParticleShaderVariant;
}

namespace Graphics
{
// The shader set a variant kind draws with; null for a kind without one.
const char* VFXShaderSetName(uint32_t kind);

class VFXShaderVariantSets
{
public:
    VFXShaderVariantSets() = default;
    VFXShaderVariantSets(const VFXShaderVariantSets&) = delete;
    VFXShaderVariantSets& operator=(const VFXShaderVariantSets&) = delete;
    ~VFXShaderVariantSets() { Release(); }

    // Fills the variant's words, constants and bindings; a kind without a set, or a set the
    // renderer refuses, leaves the variant as it is (its draws are not recorded).
    void Make(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes, Particle::ParticleShaderVariant& variant);
    void Release();
    size_t Count() const { return m_Made.size(); }
    // The view's constant set for the variants made from now on; 0: their draws name the sets'
    // own instances.
    void SetViewConstants(uint16_t viewConstants) { m_uView = viewConstants; }
    uint16_t GetViewConstants() const { return m_uView; }

    // The particle system's factory takes no owner: the sets being filled are named for the
    // span of a start (on the thread that starts it).
    class Filling
    {
    public:
        explicit Filling(VFXShaderVariantSets& sets);
        ~Filling();
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        VFXShaderVariantSets* m_pPrevious;
    };
    static void Factory(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes,
                        Particle::ParticleShaderVariant& variant);

private:
    struct Made
    {
        ShaderRegistry::ShaderPackageInstanceView set;
        uint16_t viewInstance = 0; // with the view's constants; 0 none
    };
    std::vector<Made> m_Made;
    uint16_t m_uView = 0;
};
} // namespace Graphics
