#pragma once
// Extraction of pipeline definitions: state and UAV-set names, colour and depth format
// configurations reconciled to equal counts, and labels.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Parser/ParseNode.h"

namespace VYK
{

// True when any pipeline failed; a null tree gives false.
bool ExtractPipelines(resizable_array<Pipeline*>& pipelines, const ParseNode* tree);
// The number of problems found in the body.
uint32_t ParsePipeline(const ParseStateBlock& block, Pipeline& pipeline);
// One list of colour format names as one more configuration; true after reporting.
bool ParseColorConfig(Pipeline& pipeline, const ParseList* names);
// Depth format names appended to the depth list; true after reporting.
bool ParseDepthFormats(Pipeline& pipeline, const ParseList* names);

} // namespace VYK
