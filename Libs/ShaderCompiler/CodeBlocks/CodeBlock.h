#pragma once
// The three code-block kinds and the pass that makes them: one record per block of a file,
// with its annotations and its tokens, then the name and include checks of the file.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/CodeBlocks/GlslDeclarations.h"
#include "ShaderCompiler/Model/ShaderFile.h"
#include "ShaderCompiler/Parser/ParseNode.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

class GlslCodeBlock : public CodeBlock
{
public:
    void Release(bool freeRecord) override;

    // Reads the block's attribute, varying and uniform declarations and binds the uniforms to
    // the file's sets; true after reporting (the walk goes on past a bad declaration).
    bool ParseDeclarations(const resizable_array<ConstantSet*>& constantSets,
                           const resizable_array<TextureSet*>& textureSets);
    // Bit (element % 32) of every attribute's vertex element.
    uint32_t GetAttributeMask() const;
    // A zero-terminated copy of the text that lives as long as the block.
    const char* KeepText(const char* begin, size_t length);

    // Indexed by GlslDeclarationList; after the includes merge, sorted by name.
    resizable_array<GlslDeclaration> declarations[GLSL_LIST_COUNT];
    resizable_array<char*> ownTexts;
};

class HlslCodeBlock : public CodeBlock
{
public:
    // False when an attribute that feeds an input has fewer components than the input reads.
    bool AcceptsVertexFormat(const VertexFormat& format) const override;

    struct VertexInput
    {
        uint32_t element;
        uint32_t components;
    };
    // Filled by the reflection checks.
    VertexInput vertexInputs[16] = {};
    uint32_t vertexInputCount = 0;
};

class MetalCodeBlock : public CodeBlock
{
public:
    void Release(bool freeRecord) override;

    // Reads the block's "$" directives against the file's definitions and records what they
    // name; true when a directive failed (each failure reported at its line).
    bool ParseDirectives(const resizable_array<ConstantSet*>& constantSets,
                         const resizable_array<TextureSet*>& textureSets, const resizable_array<UAVSet*>& uavSets,
                         const resizable_array<SamplerSet*>& samplerSets,
                         const resizable_array<SamplerState*>& samplerStates);
    uint32_t GetVertexMask() const { return vertexElementMask; }

    // Filled by the directives: each list holds an entry once, in the order first named.
    uint32_t vertexElementMask = 0; // bit e: vertex element e
    resizable_array<ConstantSet*> usedConstantSets;
    resizable_array<TextureSet*> usedTextureSets;
    resizable_array<UAVSet*> usedUavSets;
    resizable_array<SamplerSet*> usedSamplerSets;
    resizable_array<SetVariable*> textures;
    resizable_array<SetVariable*> textureBuffers;
    resizable_array<SetVariable*> samplers;
    resizable_array<SetVariable*> uavBuffers;
    resizable_array<SetVariable*> uavTextures;
    resizable_array<SamplerState*> samplerStates;
    resizable_array<uint64_t> groupSharedSizes; // bytes
    uint32_t threadGroupSize[3] = {};           // 0, 0, 0 until "$numthreads"
};

// The file's blocks into its list; true when a block failed or the names or includes are
// wrong (reported). The file's sets are read before, for the readers of the other languages.
bool ExtractCodeBlocks(ShaderFile& file, const ParseNode* tree, Target target);

// Positions, in list order, of the blocks of exactly that name whose language is in the mask.
void FindCodeBlocks(const resizable_array<CodeBlock*>& blocks, const char* name, resizable_array<uint32_t>& found,
                    int32_t languageMask);
// The same for a name given as a string literal's text, quotes included.
void FindCodeBlocksByLiteral(const resizable_array<CodeBlock*>& blocks, const CPreprocessor::Token& literal,
                             resizable_array<uint32_t>& found, int32_t languageMask);

} // namespace VYK
