#pragma once
// Vertex formats: attributes with their semantic and data format, packed offsets and the
// semantic mask; identical definitions in several files merge into the first record.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Parser/ParseNode.h"

namespace VYK
{

// True when a format failed or redefined an earlier one; a null tree gives false.
bool ExtractVertexFormats(resizable_array<VertexFormat*>& formats, resizable_array<VertexFormat*>& fileFormats,
                          const ParseNode* tree);
bool VertexFormatsEqual(const VertexFormat& a, const VertexFormat& b);
// Last to first, names compared ignoring case; null when absent.
VertexFormat* FindVertexFormat(const resizable_array<VertexFormat*>& formats, const char* name);
// A data-format name ignoring case, with or without its "VEF_" prefix; false when unknown.
bool FindVertexDataFormat(const char* text, uint32_t* format);
// "PredefinedQuad" (position and uv) into an empty list: the formats every compile has.
bool AddPredefinedVertexFormats(DefinitionSet& definitions);

} // namespace VYK
