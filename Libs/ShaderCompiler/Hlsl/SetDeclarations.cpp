/*
 * Writes the HLSL source of one stage shader as text from the parsed model of its file.
 * PrintSetDeclarations runs the per-kind printers in a fixed order and then appends the tokens of
 * the bound block and its includes, so names are declared before the code uses them. The text goes
 * into one TextOutput, and a bool carries failure: after the first failed write the later ones are
 * skipped and the result is false. The explicitRegisters flag decides whether set registers and
 * pack offsets are printed or left to the HLSL compiler.
 */
#include "ShaderCompiler/Hlsl/SetDeclarations.h"

#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/CodeBlocks/CodeBlockIncludes.h"
#include "ShaderCompiler/Diagnostics/Names.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace VYK
{
namespace
{

// The terminating zero counts too, so 255 characters still fit and 256 take the heap path in
// Format.
constexpr size_t kLineBytes = 256;
constexpr int32_t kByteAddressBuffer = 19;
// Instanced sets are tbuffers and share the t registers with textures, so a texture whose base
// register plus index reaches 31 would claim the same one. One fixed register is enough because a
// shader may use at most one instanced set.
constexpr uint32_t kInstancedRegister = 31;
constexpr int32_t kComputeStage = 5;

// A formatted line through a fixed buffer; a longer one (long names) is formatted again at
// its full length, never cut.
bool Format(CPreprocessor::TextOutput& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Format(CPreprocessor::TextOutput& out, const char* format, ...)
{
    char line[kLineBytes];
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the list it is given, so a possible second pass needs its own copy, taken
    // before the first pass.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // A negative length is a formatting error: nothing is appended and the result is false.
    bool ok = length >= 0;
    if (ok && static_cast<size_t>(length) < sizeof(line))
        ok = out.Append(line);
    else if (ok)
    {
        // The length leaves out the terminating zero, hence the extra byte: a line of 300
        // characters gets a buffer of 301.
        std::vector<char> longer(static_cast<size_t>(length) + 1);
        std::vsnprintf(longer.data(), longer.size(), format, again);
        ok = out.Append(longer.data());
    }
    va_end(again);
    return ok;
}

// Replaces a null name with a word, because the result goes straight into a %s.
const char* TypeText(int32_t base)
{
    const char* name = TypeName(base);
    return name ? name : "none";
}

// The targets that get packoffset. For the others PrintSetVariables drops the offsets even when
// its caller asks for them.
bool HasPackOffsets(Target target)
{
    return target == TARGET_DX11 || target == TARGET_DX12 || target == TARGET_MANTLE;
}

// "float", "float3", "float4x3", with an array suffix when count is given.
bool PrintDeclaration(CPreprocessor::TextOutput& out, int32_t base, uint32_t columns, uint32_t rows, const char* name,
                      bool isArray, uint32_t count)
{
    const char* type = TypeText(base);
    bool ok;
    // The shape picks the suffix: 1 column and 1 row give "float", 3 columns and 1 row "float3", 4
    // columns and 3 rows "float4x3", with the column count first.
    if (rows == 1 && columns == 1)
        ok = Format(out, "%s %s", type, name);
    else if (rows == 1)
        ok = Format(out, "%s%u %s", type, columns, name);
    else
        ok = Format(out, "%s%ux%u %s", type, columns, rows, name);
    // The size follows the name in HLSL, so it is added last. The flag decides, not the count: an
    // array with count 0 prints "[0]".
    if (ok && isArray)
        ok = Format(out, "[%u]", count);
    return ok;
}

const char* UavResourceType(int32_t base)
{
    switch (base)
    {
    case 6:
        return "RWTexture2D";
    case 7:
    case 8:
    case 9:
        return "RWTexture2DArray";
    case 10:
        return "RWTexture3D";
    case 17:
        return "RWBuffer";
    case 18:
        return "RWStructuredBuffer";
    default:
        return "RWByteAddressBuffer";
    }
}

// A named element type goes into the angle brackets. Without one, a byte address buffer is printed
// bare, since HLSL gives it no element type, and the other kinds fall back to float4.
bool PrintUAVVariable(CPreprocessor::TextOutput& out, const SetVariable& variable, bool explicitRegisters, uint64_t reg)
{
    const char* type = UavResourceType(variable.baseType);
    bool ok;
    if (variable.typeName)
        ok = Format(out, "%s<%s> %s", type, variable.typeName, variable.name);
    else if (variable.baseType == kByteAddressBuffer)
        ok = Format(out, "%s %s", type, variable.name);
    else
        ok = Format(out, "%s<float4> %s", type, variable.name);
    if (ok && explicitRegisters)
        ok = Format(out, " : register(u%llu)", static_cast<unsigned long long>(reg));
    return ok && out.Append(";\n");
}

// These words end up only in the comment line above a set, so they do not affect the compile. Each
// brings its own trailing space, and the table order is the print order.
constexpr struct
{
    uint32_t bit;
    const char* text;
} kUsageWords[] = {
    {kConstantSetGlobal, "global "},   {kConstantSetMutable, "mutable "},     {kConstantSetProperty, "property "},
    {kConstantSetDynamic, "dynamic "}, {kConstantSetInstanced, "instanced "}, {kConstantSetStreaming, "streaming "},
};

// Interpolation words for struct members, printed before the type. Bits without a row here print
// nothing; 0x06 gives "centroid linear ".
constexpr struct
{
    uint32_t bit;
    const char* text;
} kQualifierWords[] = {
    {0x02, "centroid "}, {0x04, "linear "}, {0x08, "nointerpolation "}, {0x10, "noperspective "}, {0x20, "sample "},
};

} // namespace

// Prints one declaration per line, for the body of a cbuffer or of a struct. Struct bodies must
// pass offsets as false, because HLSL accepts packoffset only inside a constant buffer.
bool PrintSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables, bool offsets,
                       Target target)
{
    bool ok = true;
    for (const SetVariable& variable : variables)
    {
        if (variable.flags & 0x1)
            ok = ok && out.Append("row_major ");
        if (variable.flags & 0x2)
            ok = ok && out.Append("column_major ");
        ok = ok && PrintDeclaration(out, variable.baseType, variable.columns, variable.rows, variable.name,
                                    variable.isArray, variable.arrayCount);
        // The byte offset becomes a 16-byte register and a 4-byte component: offset 20 gives 20 /
        // 16 = 1 and (20 / 4) % 4 = 1, so c1.y.
        if (offsets && HasPackOffsets(target))
            ok = ok && Format(out, " : packoffset(c%u.%c)", variable.offset / 16, "xyzw"[(variable.offset / 4) % 4]);
        if (variable.semantics)
            ok = ok && Format(out, " : %s", variable.semantics);
        ok = ok && out.Append(";\n");
    }
    return ok;
}

// Prints one of three forms: a struct plus tbuffer for an instanced set, a bare struct for a
// streaming set, a cbuffer for the rest. Instanced is tested first, so it wins when both bits are
// set.
bool PrintConstantSetDecl(CPreprocessor::TextOutput& out, const ConstantSet& set, bool explicitRegisters, Target target)
{
    // Opens a comment that runs to the newline after the set name, so usage words and
    // "constantset" never reach the HLSL parser.
    bool ok = out.Append("\n//");
    for (const auto& word : kUsageWords)
        if (set.kindBits & word.bit)
            ok = ok && out.Append(word.text);
    ok = ok && Format(out, "constantset %s\n", set.name);
    if (set.kindBits & kConstantSetInstanced)
    {
        // The _type suffix keeps the element struct apart from the array, which takes the set's
        // own name so that shader code can index it.
        ok = ok && Format(out, "struct %s_type \n", set.name) && out.Append("{\n") &&
             PrintSetVariables(out, set.variables, false, target) && out.Append("};\n") && out.Append("\n");
        ok = ok && (explicitRegisters ? Format(out, "tbuffer %s  : register(t%u){ \n", set.name, kInstancedRegister)
                                      : Format(out, "tbuffer %s { \n", set.name));
        // The array length is fixed at 2 here and does not come from the set.
        return ok && Format(out, "    %s_type %s[2];\n};\n", set.name, set.name) && out.Append("\n");
    }
    if (set.kindBits & kConstantSetStreaming)
        return ok && Format(out, "struct %s\n{\n", set.name) && PrintSetVariables(out, set.variables, false, target) &&
               out.Append("};\n");
    ok = ok && (explicitRegisters ? Format(out, "cbuffer %s : register(b%llu)\n", set.name,
                                           static_cast<unsigned long long>(set.slots.bufferSlot))
                                  : Format(out, "cbuffer %s \n", set.name));
    // Offsets follow explicitRegisters: without it the compiler lays the buffer out itself, with
    // it each variable is pinned to its stored offset.
    return ok && out.Append("{\n") && PrintSetVariables(out, set.variables, explicitRegisters, target) &&
           out.Append("};\n");
}

bool PrintStructDecl(CPreprocessor::TextOutput& out, const StructDef& def)
{
    // The line marker makes compiler messages about the struct point at its source file instead of
    // this generated text.
    bool ok = Format(out, "\n#line %u \"%s\"\n", def.line, def.fileName) && Format(out, "struct %s{\n", def.name);
    for (const StructMember& member : def.members)
    {
        // A marker numbers the line after it, so the member has to start right after this newline.
        // Members carry their own file and line, as they need not sit on consecutive lines.
        ok = ok && Format(out, "#line %u \"%s\"\n    ", member.line, member.fileName);
        for (const auto& word : kQualifierWords)
            if (member.qualifiers & word.bit)
                ok = ok && out.Append(word.text);
        // An arraySize of 0 means the member is no array.
        ok = ok && PrintDeclaration(out, member.baseType, member.columns, member.rows, member.name,
                                    member.arraySize != 0, static_cast<uint32_t>(member.arraySize));
        if (member.semantic)
            ok = ok && Format(out, " : %s", member.semantic);
        ok = ok && out.Append(";\n");
    }
    return ok && out.Append("};\n");
}

bool PrintTextureSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables,
                              bool explicitRegisters, uint64_t baseRegister, Target target)
{
    bool ok = true;
    // Runs from last to first. The registers do not depend on this order, because they come from
    // each variable's index.
    for (uint32_t i = variables.Count(); i > 0; --i)
    {
        const SetVariable& variable = variables[i - 1];
        const char* type = TypeText(variable.baseType);
        if (variable.typeName)
            ok = ok && Format(out, "%s<%s> %s", type, variable.typeName, variable.name);
        else if (variable.baseType == kByteAddressBuffer)
            ok = ok && Format(out, "%s %s", type, variable.name);
        else
            ok = ok && Format(out, "%s<float4> %s", type, variable.name);
        // With base 4 and index 2 this gives t6, or s6 on DX9, where textures are bound through
        // sampler registers.
        if (explicitRegisters)
            ok = ok && Format(out, target == TARGET_DX9 ? " : register(s%lld)" : " : register(t%lld)",
                              static_cast<long long>(baseRegister) + variable.index);
        ok = ok && out.Append(";\n");
    }
    return ok;
}

bool PrintSamplerSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables,
                              bool explicitRegisters, uint64_t baseRegister)
{
    bool ok = true;
    for (const SetVariable& variable : variables)
    {
        ok = ok && Format(out, "%s %s", TypeText(variable.baseType), variable.name);
        if (explicitRegisters)
            ok = ok && Format(out, " : register(s%lld)", static_cast<long long>(baseRegister) + variable.index);
        ok = ok && out.Append(";\n");
    }
    return ok;
}

// Registers follow the position in the array, not a stored index as in texture and sampler sets,
// so reordering the variables moves their registers. With start 0 and firstUavSlot 2, a pixel
// shader's first two variables get u2 and u3, a compute shader's u0 and u1.
bool PrintUAVSetDecl(CPreprocessor::TextOutput& out, const UAVSet& set, bool explicitRegisters,
                     const StageShader& shader)
{
    bool ok = Format(out, "//uavset %s {\n", set.name);
    // Graphics stages share the u registers with the render targets, so they start after them.
    const uint64_t base = shader.stage == kComputeStage ? set.registers.start : set.registers.start + set.firstUavSlot;
    for (uint32_t i = 0; i < set.variables.Count(); ++i)
        ok = ok && PrintUAVVariable(out, set.variables[i], explicitRegisters, base + i);
    return ok && out.Append("//};\n");
}

bool PrintSetDeclarations(const CodeBlock& block, const ShaderFile& file, const StageShader& shader,
                          CPreprocessor::TextOutput& out, const DeclarationOptions& options)
{
    bool ok = true;
    // The extra comment changes the source bytes, and ShaderCache::MakeKey hashes those, so this
    // text gets another digest than the same code for DX.
    if (options.target == TARGET_MANTLE)
        ok = out.Append("//Mantle code - this tag forces the mantle versions to compile seperately from the DX "
                        "versions, since we need reflection data for now.\n");
    // Sampler states get their register even when explicitRegisters is false. A nonzero func
    // selects the comparison type, which HLSL requires for the SampleCmp calls.
    for (const SamplerState* state : file.samplerStates)
        ok = ok && Format(out, "%s %s : register(s%u);\n", state->func != 0 ? "SamplerComparisonState" : "SamplerState",
                          state->name, state->listIndex);
    // Structs come before the sets, because HLSL needs a type declared before a buffer or texture
    // can name it as its element type.
    for (const StructDef* def : file.structs)
        ok = ok && PrintStructDecl(out, *def);
    for (const ConstantSet* set : file.constantSets)
        ok = ok && PrintConstantSetDecl(out, *set, options.explicitRegisters, options.target);
    for (const TextureSet* set : file.textureSets)
        ok = ok && Format(out, "//textureset %s {\n", set->name) &&
             PrintTextureSetVariables(out, set->variables, options.explicitRegisters, set->registers.start,
                                      options.target) &&
             out.Append("//};\n");
    for (const UAVSet* set : file.uavSets)
        ok = ok && PrintUAVSetDecl(out, *set, options.explicitRegisters, shader);
    for (const SamplerSet* set : file.samplerSets)
        ok = ok && Format(out, "//samplerset %s {\n", set->name) &&
             PrintSamplerSetVariables(out, set->variables, options.explicitRegisters, set->registers.start) &&
             out.Append("//}\n");
    // The block is expanded into token ranges, its includes among them, and written in segment
    // order after the declarations it relies on.
    resizable_array<CodeBlockSegment> segments;
    ExpandCodeBlockIncludes(file.codeBlocks, block, segments);
    for (const CodeBlockSegment& segment : segments)
    {
        const CPreprocessor::TokenRange range = {segment.begin, segment.end};
        ok = ok && (options.readable ? out.WriteTokensPretty(range) : out.WriteTokens(range, true));
    }
    return ok;
}

} // namespace VYK
