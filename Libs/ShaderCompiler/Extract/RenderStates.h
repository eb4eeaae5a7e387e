#pragma once
// Extraction of the four render-state kinds from one file's parse tree into the model.
// Each pass reports every problem it finds and gives true (1) when any definition failed;
// a null tree gives false at once.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Parser/ParseNode.h"

#include <cstdint>

namespace VYK
{

bool ExtractSamplerStates(resizable_array<SamplerState*>& states, resizable_array<SamplerState*>& fileStates,
                          const ParseNode* tree);
bool ExtractStencilOpStates(resizable_array<StencilOpState*>& states, const ParseNode* tree);
bool ExtractZStates(resizable_array<ZState*>& states, const ParseNode* tree);
bool ExtractAlphaStates(resizable_array<AlphaState*>& states, const ParseNode* tree);

// Body readers: the number of problems found in the definition's entries.
uint32_t ParseAlphaState(const ParseStateBlock& block, AlphaState& state);
uint32_t ParseZState(const ParseStateBlock& block, ZState& state);
uint32_t ParseStencilOpState(const ParseStateBlock& block, StencilOpState& state);
uint32_t ParseSamplerState(const ParseStateBlock& block, SamplerState& state);

} // namespace VYK
