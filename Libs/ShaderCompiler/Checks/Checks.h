#pragma once
// The checks across the whole model after linking: methods tied to pipelines by labels, state
// references, instanced constant sets, GL sampler annotations, vertex formats, and the table
// sizes the renderer can hold. Each reports every problem it finds before it answers.
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// Warns only.
void AssociateMethodPipelines(ShaderMethod& method, resizable_array<Pipeline*>& pipelines);
// The number of errors.
uint32_t CheckStateReferences(resizable_array<Pipeline*>& pipelines, resizable_array<AlphaState*>& alphaStates,
                              resizable_array<UAVSet*>& uavSets, resizable_array<ZState*>& zStates,
                              resizable_array<StencilOpState*>& stencilOpStates);
// Warns for every pipeline with labels that no method shares.
void WarnPipelinesWithoutShaders(const resizable_array<Pipeline*>& pipelines);
bool CheckInstanceSets(ShaderFile& file);
bool ResolveSamplerAnnotations(resizable_array<TextureSet*>& textureSets, resizable_array<SamplerSet*>& samplerSets,
                               resizable_array<SamplerState*>& samplerStates);
void CollectPackageSamplerSets(const resizable_array<TextureSet*>& textureSets,
                               resizable_array<SamplerSet*>& samplerSets);
bool CheckMetalVertexFormats(const resizable_array<VertexFormat*>& formats, Target target);
bool ResolveMethodVertexFormats(resizable_array<ShaderPackage*>& packages, resizable_array<VertexFormat*>& formats);
// "Too many %s: %u, the limit is %u." for every renderer table the model would overflow.
bool CheckRendererTableLimits(const DefinitionSet& definitions);

} // namespace VYK
