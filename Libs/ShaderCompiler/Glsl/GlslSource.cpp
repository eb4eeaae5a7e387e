/*
 * Builds the GLSL text of one stage in two parts: a prologue chosen by target, then the block's
 * tokens with includes expanded. BuildGlslSource writes the prologue straight into the caller's
 * text, expands the block, splits the result by file, and prints those segments through a
 * TextOutput before copying them behind the prologue. The caller's segment list is shared state:
 * it is appended to, and a segment's position in it becomes its source number. Targets other than
 * GLES2 and OpenGL get no prologue.
 */
#include "ShaderCompiler/Glsl/GlslSource.h"

#include "CPreprocessor/TextOutput.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"

#include <cstring>
#include <vector>

namespace VYK
{
namespace
{

constexpr int32_t kVertexStage = 0;
constexpr int32_t kPixelStage = 1;

void AppendText(resizable_array<char>& text, const char* line)
{
    for (; *line; ++line)
        text.Append(*line);
}

const char* DefaultPrecision(int32_t stage)
{
    // A stage other than vertex or pixel yields a word that GLSL does not accept as a precision.
    return stage == kVertexStage ? "highp" : stage == kPixelStage ? "mediump" : "UNKNOWN";
}

void AppendPrecision(resizable_array<char>& text, const char* precision, const char* type)
{
    AppendText(text, "precision ");
    AppendText(text, precision);
    AppendText(text, " ");
    AppendText(text, type);
    AppendText(text, ";\n");
}

void PrintGles2Prologue(resizable_array<char>& text, const CodeBlock& block, int32_t stage)
{
    const char* precision = DefaultPrecision(stage);
    AppendPrecision(text, precision, "float");
    AppendPrecision(text, precision, "int");
    // The cast below is valid only for a GLSL block, whose type carries the declarations.
    if (block.language != CODE_BLOCK_GLSL)
        return;
    // ES 100 has no default precision for samplers beyond 2D and cube ones: every kind used
    // without a precision gets the stage's.
    std::vector<int32_t> printed;
    for (const GlslDeclaration& sampler : static_cast<const GlslCodeBlock&>(block).declarations[GLSL_UNIFORM_SAMPLERS])
    {
        if (sampler.precision != GLSL_NO_PRECISION)
            continue;
        // One line per sampler type: two sampler2D uniforms without a precision give a single
        // statement.
        bool seen = false;
        for (int32_t type : printed)
            seen = seen || type == sampler.type;
        if (seen)
            continue;
        printed.push_back(sampler.type);
        AppendPrecision(text, precision, GlslTypeName(sampler.type));
    }
}

constexpr const char* kTextureDefines[] = {
    "#define texture2D texture\n",
    "#define texture2DProj textureProj\n",
    "#define texture2DLod textureLod\n",
    "#define texture2DProjLod textureProjLod\n",
    "#define texture3D texture\n",
    "#define texture3DProj textureProj\n",
    "#define texture3DProjLod textureProjLod\n",
    "#define textureCube texture\n",
    "#define textureCubeLod textureLod\n",
    "#define shadow2D texture\n",
    "#define shadow2DProj textureProj\n",
    "#define shadow2DLod textureLod\n",
    "#define shadow2DProjLod textureProjLod\n",
};

void PrintOpenGlPrologue(resizable_array<char>& text, int32_t stage)
{
    // GLSL wants #version ahead of everything but comments and white space, so it goes first into
    // the cleared text.
    AppendText(text, "#version 140\n");
    if (stage == kVertexStage)
    {
        AppendText(text, "#define attribute in\n");
        AppendText(text, "#define varying out\n");
    }
    else if (stage == kPixelStage)
    {
        AppendText(text, "#define varying in\n");
        AppendText(text, "#define gl_FragColor OUT_COLOR\n");
        AppendText(text, "out vec4 OUT_COLOR;\n");
    }
    for (const char* define : kTextureDefines)
        AppendText(text, define);
}

} // namespace

bool BuildGlslSource(resizable_array<char>& text, resizable_array<CodeBlockSegment>& segments,
                     const resizable_array<CodeBlock*>& fileBlocks, const CodeBlock& block, Target target,
                     int32_t stage)
{
    text.Clear();
    if (target == TARGET_GLES2)
        PrintGles2Prologue(text, block, stage);
    else if (target == TARGET_OPENGL)
        PrintOpenGlPrologue(text, stage);

    resizable_array<CodeBlockSegment> expanded;
    ExpandCodeBlockIncludes(fileBlocks, block, expanded);
    // Numbering continues from the segments already in the list: with 3 there, the first one
    // printed here is number 3.
    const uint32_t first = segments.Count();
    SplitSegmentsByFile(expanded, segments);
    expanded.Free();

    CPreprocessor::TextOutput output;
    output.Init(nullptr);
    bool failed = false;
    for (uint32_t i = first; i < segments.Count() && !failed; ++i)
        failed = !output.WriteTokensGlsl({segments[i].begin, segments[i].end}, static_cast<int32_t>(i));
    if (!failed)
    {
        const uint32_t start = text.Count();
        const uint32_t length = output.m_nLength;
        // Grows by length + 1 to give CopyTo room for a terminator; the truncation then drops that
        // extra character.
        text.Reserve(start + length + 1);
        for (uint32_t i = 0; i <= length; ++i)
            text.Append('\0');
        output.CopyTo(text.Data() + start);
        text.Truncate(start + length);
    }
    output.Release();
    // Runs for both outcomes: after a failed print the text is the prologue alone, still
    // terminated.
    text.Append('\0');
    return failed;
}

} // namespace VYK
