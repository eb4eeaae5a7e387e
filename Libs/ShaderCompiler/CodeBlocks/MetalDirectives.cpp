// The "$" directives of a MetalSL block: a Metal shader states its bindings in its own text,
// so the reader checks every name against the file's definitions and records what the block
// uses. A failed directive is reported and the walk goes on, so one pass shows every fault.
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"

#include "CPreprocessor/Pattern.h"
#include "Graphics/Vocabulary/VertexElements.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/Lookups.h"

#include <cstring>
#include <iterator>
#include <string>

namespace VYK
{
namespace
{

// Vyk type codes of set entries (the order of the type-name table).
constexpr int32_t kTexture2D = 6;
constexpr int32_t kTexture2DArray = 9;
constexpr int32_t kTexture3D = 10;
constexpr int32_t kTexture2DMS = 11;
constexpr int32_t kTexture2DMSArray = 12;
// The range 6 to 12 is wider than the five codes named above: 7 and 8 also count as textures to
// read, though IsWritableTexture leaves them out.
constexpr int32_t kFirstTexture = 6; // texture2D ... Texture2DMSArray
constexpr int32_t kLastTexture = 12;
constexpr int32_t kFirstBuffer = 17; // Buffer, StructuredBuffer, ByteAddressBuffer
constexpr int32_t kLastBuffer = 19;

// Takes codes 17 to 19, both ends included. This range and the texture range do not overlap, so an
// entry is of one kind, the other or neither.
bool IsBufferResource(int32_t type)
{
    return type >= kFirstBuffer && type <= kLastBuffer;
}

bool IsTextureResource(int32_t type)
{
    return type >= kFirstTexture && type <= kLastTexture;
}

// Cube textures cannot be written, so a UAV of that kind is no texture resource here.
bool IsWritableTexture(int32_t type)
{
    return type == kTexture2D || type == kTexture2DArray || type == kTexture3D || type == kTexture2DMS ||
           type == kTexture2DMSArray;
}

// What one resource directive looks for and says.
struct ResourceDirective
{
    // Selects which of the two kind tests in Resource means a match and which means the advice is
    // printed.
    bool wantBuffer;
    // The texture test differs by directive: the uav directives pass IsWritableTexture, the
    // reading ones IsTextureResource.
    bool (*isTexture)(int32_t type);
    // This text and the advice are format strings with one "%s", which Resource fills with the
    // argument's name.
    const char* missing;
    const char* advice; // for an entry of the other kind
};

// The name of a directive's argument, zero-terminated.
struct TokenName
{
    // The token has a length but no terminator, hence the copy. The string has to stay declared
    // before the pointer, because members are initialised in declaration order and text points
    // into name.
    explicit TokenName(const CPreprocessor::Token& token) : name(token.m_pBegin, token.Length()), text(name.c_str()) {}
    const std::string name;
    const char* const text;
};

// Has one method per "$" directive, each checking its argument and recording the result in the
// block. It keeps references to the block and the definition lists, so it serves only while those
// exist; ParseDirectives creates one per run.
class DirectiveReader
{
public:
    DirectiveReader(MetalCodeBlock& block, const resizable_array<ConstantSet*>& constantSets,
                    const resizable_array<TextureSet*>& textureSets, const resizable_array<UAVSet*>& uavSets,
                    const resizable_array<SamplerSet*>& samplerSets,
                    const resizable_array<SamplerState*>& samplerStates)
        : m_block(block), m_constantSets(constantSets), m_textureSets(textureSets), m_uavSets(uavSets),
          m_samplerSets(samplerSets), m_samplerStates(samplerStates)
    {
    }

    // The directive (at its first token) with its captured argument; true when it failed.
    bool Attrib(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool GroupShared(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool NumThreads(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool UavBuffer(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool UavTexture(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool Texture(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool TBuffer(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool Sampler(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool ConstantSetDirective(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);
    bool Vertex(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument);

private:
    // The four resource directives: a buffer or a texture of a set is recorded with its set;
    // an entry of the other kind gets the advice to use the other directive.
    template <typename Set>
    bool Resource(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument,
                  const resizable_array<Set*>& sets, const ResourceDirective& directive,
                  resizable_array<Set*>& usedSets, resizable_array<SetVariable*>& recorded);

    MetalCodeBlock& m_block;
    const resizable_array<ConstantSet*>& m_constantSets;
    const resizable_array<TextureSet*>& m_textureSets;
    const resizable_array<UAVSet*>& m_uavSets;
    const resizable_array<SamplerSet*>& m_samplerSets;
    const resizable_array<SamplerState*>& m_samplerStates;
};

using DirectiveHandler = bool (DirectiveReader::*)(const CPreprocessor::Token&, const CPreprocessor::TokenRange&);

// Pairs a pattern with the method that handles its capture, so a new directive needs a method and
// a row in kDirectives.
struct Directive
{
    // Has to open with a "$" word of at least two characters, since ParseDirectives tries the
    // table only at such tokens, and may capture one range, as there is room for one.
    const char* pattern;
    DirectiveHandler handler;
};

// Tried in this order at each token; the first that matches consumes its tokens.
constexpr Directive kDirectives[] = {
    {"$attrib ( %id )", &DirectiveReader::Attrib},
    {"$groupshared ( %d )", &DirectiveReader::GroupShared},
    {"$numthreads ( %intlist )", &DirectiveReader::NumThreads},
    {"$uavbuffer ( %id )", &DirectiveReader::UavBuffer},
    {"$uavtexture ( %id )", &DirectiveReader::UavTexture},
    {"$texture ( %id )", &DirectiveReader::Texture},
    {"$tbuffer ( %id )", &DirectiveReader::TBuffer},
    {"$sampler ( %id )", &DirectiveReader::Sampler},
    {"$cset ( %id )", &DirectiveReader::ConstantSetDirective},
    {"$vertex ( %idlist )", &DirectiveReader::Vertex},
};

constexpr const char* kNotAVertexElement = "Token: '%s' is not one of the allowed vertex element names.\n";

// Only checks the name and records nothing; the vertex element mask is filled by Vertex alone.
bool DirectiveReader::Attrib(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    const TokenName name(*argument.m_begin);
    if (Graphics::Internal::FindSemantic(name.text) < Graphics::Internal::kSemanticCount)
        return false;
    PrintError(at.m_pFile, at.m_nLine, kNotAVertexElement, name.text);
    return true;
}

// Accepts positive multiples of 4, so 12 passes while 10, 0 and negative sizes fail. Sizes are
// appended in the order of the directives, and equal sizes are kept as separate entries.
bool DirectiveReader::GroupShared(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    const int32_t bytes = argument.m_begin->ToInt();
    if (bytes > 0 && bytes % 4 == 0)
    {
        m_block.groupSharedSizes.Append(static_cast<uint64_t>(bytes));
        return false;
    }
    PrintError(at.m_pFile, at.m_nLine, "Groupshared allocation sizes must be multiples of 4");
    return true;
}

// Dimensions left out count as 1: "$numthreads(8, 4)" gives 8, 4, 1. The result is gathered in a
// local array first, so a list of the wrong length leaves the block's group size as it was. A
// later directive replaces an earlier one.
bool DirectiveReader::NumThreads(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    uint32_t counts[3] = {1, 1, 1};
    uint32_t given = 0;
    for (CPreprocessor::TokenIterator token = argument.m_begin; !(token == argument.m_end); ++token)
    {
        if (token->IsChar(','))
            continue;
        // The bound protects the array, while the count below goes on rising, so a fourth number
        // is not stored but still makes the list fail.
        if (given < std::size(counts))
            counts[given] = static_cast<uint32_t>(token->ToInt());
        ++given;
    }
    if (given == 0 || given > std::size(counts))
    {
        PrintError(at.m_pFile, at.m_nLine, "$numthreads must be 1D, 2D, or 3D list of integers.\n");
        return true;
    }
    std::memcpy(m_block.threadGroupSize, counts, sizeof counts);
    return false;
}

// Takes the writable test rather than IsTextureResource, so a texture kind that cannot be written
// gets no advice to use $uavtexture.
constexpr ResourceDirective kUavBuffer = {true, IsWritableTexture, "Token: '%s' does not name a uav slot.\n",
                                          "Token: '%s' is a texture resource.  Use $uavtexture instead.\n"};
constexpr ResourceDirective kUavTexture = {false, IsWritableTexture, "Token: '%s' does not name a uav slot.\n",
                                           "Token: '%s' is a buffer resource.  Use $uavbuffer instead.\n"};
// Shares its texture test with kTBuffer and differs in the kind wanted: a cube entry is recorded
// by $texture and answered with advice by $tbuffer.
constexpr ResourceDirective kTexture = {false, IsTextureResource, "Token: '%s' does not name a texture slot.\n",
                                        "Token: '%s' is a buffer resource.  Use $tbuffer instead.\n"};
constexpr ResourceDirective kTBuffer = {true, IsTextureResource, "Token: '%s' does not name a tbuffer slot.\n",
                                        "Token: '%s' is a texture resource.  Use $texture instead.\n"};

// The two overloads give Resource one name for both kinds of set, chosen by the type of the list.
// They have to stand above Resource, whose call to them is looked up where the template is
// defined.
bool FindEntry(const resizable_array<UAVSet*>& sets, const char* name, UAVSet** set, SetVariable** variable)
{
    return FindUAV(sets, name, set, variable);
}

bool FindEntry(const resizable_array<TextureSet*>& sets, const char* name, TextureSet** set, SetVariable** variable)
{
    return FindTexture(sets, name, set, variable);
}

// Looks the name up, refuses an entry of the other kind with the directive's advice, and records
// the rest. For $uavbuffer on an entry of code 6, wantBuffer is true and isTexture is true, so the
// advice is printed; on code 17 the entry and its set are recorded.
template <typename Set>
bool DirectiveReader::Resource(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument,
                               const resizable_array<Set*>& sets, const ResourceDirective& directive,
                               resizable_array<Set*>& usedSets, resizable_array<SetVariable*>& recorded)
{
    const TokenName name(*argument.m_begin);
    Set* set = nullptr;
    SetVariable* variable = nullptr;
    if (!FindEntry(sets, name.text, &set, &variable))
    {
        PrintError(at.m_pFile, at.m_nLine, directive.missing, name.text);
        return true;
    }
    // Both flags can be false, so "not a buffer" does not mean "a texture"; the two conditions
    // below test them separately for that reason.
    const bool isBuffer = IsBufferResource(variable->baseType);
    const bool isTexture = directive.isTexture(variable->baseType);
    if (directive.wantBuffer ? isTexture : isBuffer)
    {
        PrintError(at.m_pFile, at.m_nLine, directive.advice, name.text);
        return true;
    }
    // An entry of neither kind (a cube UAV, say) is accepted without being recorded.
    if (directive.wantBuffer ? isBuffer : isTexture)
    {
        // The set and the entry are recorded together, and naming the same resource again adds
        // nothing.
        usedSets.AddUnique(set);
        recorded.AddUnique(variable);
    }
    return false;
}

// Shares the used-set list with UavTexture but has its own entry list, so a set holding buffers
// and textures appears once among the used sets.
bool DirectiveReader::UavBuffer(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    return Resource(at, argument, m_uavSets, kUavBuffer, m_block.usedUavSets, m_block.uavBuffers);
}

bool DirectiveReader::UavTexture(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    return Resource(at, argument, m_uavSets, kUavTexture, m_block.usedUavSets, m_block.uavTextures);
}

// Shares the texture sets and the used-set list with TBuffer; only the kind wanted and the entry
// list differ.
bool DirectiveReader::Texture(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    return Resource(at, argument, m_textureSets, kTexture, m_block.usedTextureSets, m_block.textures);
}

bool DirectiveReader::TBuffer(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    return Resource(at, argument, m_textureSets, kTBuffer, m_block.usedTextureSets, m_block.textureBuffers);
}

// Tries the slots of the sampler sets first and the named states second, so a slot hides a state
// of the same name. A slot is recorded with its set, a state on its own, and the error comes only
// when both searches fail.
bool DirectiveReader::Sampler(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    const TokenName name(*argument.m_begin);
    SamplerSet* set = nullptr;
    SetVariable* variable = nullptr;
    if (FindSamplerInSets(m_samplerSets, name.text, &set, &variable))
    {
        m_block.usedSamplerSets.AddUnique(set);
        m_block.samplers.AddUnique(variable);
        return false;
    }
    SamplerState* state = nullptr;
    if (FindSamplerState(m_samplerStates, name.text, &state))
    {
        m_block.samplerStates.AddUnique(state);
        return false;
    }
    PrintError(at.m_pFile, at.m_nLine, "Token: '%s' does not name a named sampler or a sampler slot.\n", name.text);
    return true;
}

// Names a set as a whole, so it records no single variable. Repeating the directive leaves one
// entry.
bool DirectiveReader::ConstantSetDirective(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    const TokenName name(*argument.m_begin);
    ConstantSet* set = nullptr;
    if (FindConstantSet(m_constantSets, name.text, &set))
    {
        m_block.usedConstantSets.AddUnique(set);
        return false;
    }
    PrintError(at.m_pFile, at.m_nLine, "Token: '%s' does not name a constant set.\n", name.text);
    return true;
}

// Adds a bit to the block's mask for each known name: element 3 sets bit 3, value 8. An unknown
// name is reported and the loop goes on, so the other names in the list still count and further
// bad ones are reported too.
bool DirectiveReader::Vertex(const CPreprocessor::Token& at, const CPreprocessor::TokenRange& argument)
{
    bool failed = false;
    for (CPreprocessor::TokenIterator token = argument.m_begin; !(token == argument.m_end); ++token)
    {
        if (token->IsChar(','))
            continue;
        const TokenName name(*token);
        const uint32_t element = Graphics::Internal::FindSemantic(name.text);
        // The remainder keeps the shift inside the 32 bits of the mask.
        if (element < Graphics::Internal::kSemanticCount)
            m_block.vertexElementMask |= 1u << (element % 32);
        else
        {
            PrintError(at.m_pFile, at.m_nLine, kNotAVertexElement, name.text);
            failed = true;
        }
    }
    return failed;
}

} // namespace

// Walks the tokens once, trying the directive table at each "$" word, and returns true when at
// least one directive failed. Directives that passed stay recorded in the block even then. A block
// without text passes.
bool MetalCodeBlock::ParseDirectives(const resizable_array<ConstantSet*>& constantSets,
                                     const resizable_array<TextureSet*>& textureSets,
                                     const resizable_array<UAVSet*>& uavSets,
                                     const resizable_array<SamplerSet*>& samplerSets,
                                     const resizable_array<SamplerState*>& states)
{
    // Vertex only adds bits, so the mask has to start from zero; clearing it before the text check
    // gives a block without text an empty mask too.
    vertexElementMask = 0;
    if (!text)
        return false;
    DirectiveReader reader(*this, constantSets, textureSets, uavSets, samplerSets, states);
    uint32_t failures = 0;
    CPreprocessor::TokenRange rest = text->GetRange();
    while (!rest.IsEmpty())
    {
        const CPreprocessor::Token& token = *rest.m_begin;
        // Every directive starts with a "$" word; other tokens are the block's own code.
        const bool maybeDirective =
            token.m_eKind == CPreprocessor::TokenKind::Identifier && token.Length() > 1 && token.m_pBegin[0] == '$';
        bool matched = false;
        for (const Directive& directive : kDirectives)
        {
            // Ends the search at once for ordinary code, which spares matching ten patterns at
            // each of its tokens.
            if (!maybeDirective)
                break;
            CPreprocessor::TokenRange argument;
            CPreprocessor::TokenRange after;
            if (!CPreprocessor::MatchPattern(directive.pattern, rest, &argument, &after))
                continue;
            // The handler gets the directive's first token for the position in its messages, so it
            // runs before the walk moves on.
            if ((reader.*directive.handler)(token, argument))
                ++failures;
            // Moves past the directive even when its handler failed; otherwise the same directive
            // would match again and the walk would not end.
            rest = after;
            matched = true;
            break;
        }
        // Steps over one token of ordinary code. A "$" word that fits no pattern takes this path
        // too and is not counted as a failure here.
        if (!matched)
            ++rest.m_begin;
    }
    return failures != 0;
}

} // namespace VYK
