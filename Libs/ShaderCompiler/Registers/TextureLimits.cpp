/*
 * Adds up the textures and sRGB textures of a shader package's linked texture sets, and reports
 * the package when a count goes past its limit.
 */
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Registers/Registers.h"

namespace VYK
{
namespace
{

constexpr uint32_t kMaxSrgbTextures = 31;
constexpr uint32_t kMaxGlSamplers = 32;

} // namespace

bool CheckPackageTextureLimits(const resizable_array<ShaderPackage*>& packages, Target target)
{
    const bool gl = target == TARGET_GLES2 || target == TARGET_OPENGL;
    bool failed = false;
    for (const ShaderPackage* package : packages)
    {
        uint32_t srgb = 0;
        uint32_t textures = 0;
        for (const TextureSet* set : package->linkedSets.textureSets)
            for (const SetVariable& texture : set->variables)
            {
                srgb += texture.srgb;
                ++textures;
            }
        // A count of exactly 31 passes; 32 is the first that fails.
        if (srgb > kMaxSrgbTextures)
        {
            PrintError(package->fileName, package->line, "Shader package '%s' has more than %u sRGB textures.",
                       package->name, kMaxSrgbTextures);
            failed = true;
        }
        if (gl && textures > kMaxGlSamplers)
        {
            PrintError(package->fileName, package->line, "Shader package '%s' has more than %u GL samplers.",
                       package->name, kMaxGlSamplers);
            failed = true;
        }
    }
    // A failing package doesn't end the loop, so one call reports the later ones too, and one
    // package can give both messages.
    return failed;
}

} // namespace VYK
