/*
 * Links each texture of a texture set to the sampler named in its 'sampler' annotation, then
 * gathers the sampler sets those links use. ResolveSamplerAnnotations rebuilds each set's bindings
 * through BindSampler and returns true if it reported a texture. CollectPackageSamplerSets only
 * reads the stored bindings, so it has to run afterwards.
 */
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/Lookups.h"

#include <cstring>

namespace VYK
{
namespace
{

// True when the texture was reported.
bool BindSampler(const SetVariable& texture, const TextureSet& set, resizable_array<SamplerSet*>& samplerSets,
                 resizable_array<SamplerState*>& samplerStates, SamplerBinding& binding)
{
    const Annotation* sampler = texture.annotations.Find("sampler");
    if (!sampler)
    {
        PrintLineMessage(texture.line, "Missing required 'sampler' annotation for texture '%s' of set '%s'\n",
                         texture.name, set.name);
        return true;
    }
    if (sampler->kind != kTypeString)
    {
        PrintLineMessage(texture.line, "texture '%s' of set '%s' has 'sampler' annotation that isn't a string\n",
                         texture.name, set.name);
        return true;
    }
    const char* name = sampler->value.asText;
    for (uint32_t i = 0; i < samplerStates.Count(); ++i)
        if (std::strcmp(samplerStates[i]->name, name) == 0)
        {
            // A null set marks a predefined sampler, identified by its index in samplerStates.
            // These are searched first, so a sampler state hides a sampler set entry of the same
            // name.
            binding = {nullptr, nullptr, static_cast<int32_t>(i)};
            return false;
        }
    SamplerSet* owner = nullptr;
    SetVariable* entry = nullptr;
    if (FindSamplerInSets(samplerSets, name, &owner, &entry))
    {
        binding = {owner, entry, 0};
        return false;
    }
    PrintLineMessage(texture.line, "Sampler name: '%s' is not a predefined sampler and not used in any sampler set.\n",
                     name);
    return true;
}

} // namespace

bool ResolveSamplerAnnotations(resizable_array<TextureSet*>& textureSets, resizable_array<SamplerSet*>& samplerSets,
                               resizable_array<SamplerState*>& samplerStates)
{
    bool reported = false;
    for (TextureSet* set : textureSets)
    {
        set->samplerBindings.Clear();
        for (const SetVariable& texture : set->variables)
        {
            SamplerBinding binding;
            reported |= BindSampler(texture, *set, samplerSets, samplerStates, binding);
            // Appended even when the texture was reported, so binding i stays the one for variable
            // i.
            set->samplerBindings.Append(binding);
        }
    }
    return reported;
}

void CollectPackageSamplerSets(const resizable_array<TextureSet*>& textureSets,
                               resizable_array<SamplerSet*>& samplerSets)
{
    // Bindings to predefined samplers have a null set and are skipped. AddUnique keeps a set
    // shared by several textures from being listed twice.
    for (const TextureSet* set : textureSets)
        for (const SamplerBinding& binding : set->samplerBindings)
            if (binding.set)
                samplerSets.AddUnique(binding.set);
}

} // namespace VYK
