/*
 * Checks vertex formats against the Metal target and works out which formats each shader method
 * can be fed with. ResolveMethodVertexFormats calls ResolveMethod for each method, which either
 * verifies the formats the method names or collects the suitable ones from the full list. Both
 * public functions return true when something was reported.
 */
#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/VertexFormats.h"

#include <iterator>

namespace VYK
{
namespace
{

// Data formats the Metal vertex fetch cannot read.
constexpr uint32_t kNotOnMetal[] = {12, 15, 21, 24, 27, 30, 33, 36, 39};

// True when no needed bit is missing; extra bits in mask do no harm. A mask of 0111 satisfies 0101
// but not 1001.
bool Contains(uint32_t mask, uint32_t needed)
{
    return (mask & needed) == needed;
}

// True when the method was reported; stop is set when the check must fail at once.
bool ResolveMethod(ShaderMethod& method, resizable_array<VertexFormat*>& formats, bool& stop)
{
    const StageShader* vertex = method.stages[0];
    const uint32_t inputs = vertex ? vertex->vertexInputMask : 0;
    // A method without a vertex shader, or whose vertex shader reads no inputs, needs no format
    // and leaves the list untouched. Past this point vertex cannot be null.
    if (inputs == 0)
        return false;
    if (!method.vertexFormatNames.Empty())
    {
        bool reported = false;
        // Goes on after a bad name so that each one is reported. The good names are still
        // appended.
        for (const char* name : method.vertexFormatNames)
        {
            VertexFormat* format = FindVertexFormat(formats, name);
            if (!format)
            {
                PrintError(method.fileName, method.line,
                           "Shader method references unrecognized vertex format \"%s\".\n", name);
                reported = true;
            }
            else if (!Contains(format->semanticMask, inputs))
            {
                PrintError(method.fileName, method.line, "Shader method is incompatible with vertex format \"%s\".\n",
                           name);
                reported = true;
            }
            else
                method.vertexFormats.Append(format);
        }
        return reported;
    }
    // With no names given, a format qualifies if it supplies the inputs and the code block, when
    // there is one, accepts it.
    for (VertexFormat* format : formats)
        if (Contains(format->semanticMask, inputs) &&
            (!vertex->codeBlock || vertex->codeBlock->AcceptsVertexFormat(*format)))
            method.vertexFormats.Append(format);
    // Relies on the method's list being empty on entry, since nothing here clears it.
    if (!method.vertexFormats.Empty())
        return false;
    PrintError(method.fileName, method.line, "No suitable ZHQ_VERTEX_FORMAT located for input to vertex shader %s",
               vertex->codeBlockName);
    // Finding no format at all ends the whole check, while a bad name lets the remaining methods
    // be checked.
    stop = true;
    return true;
}

} // namespace

bool CheckMetalVertexFormats(const resizable_array<VertexFormat*>& formats, Target target)
{
    if (target != TARGET_METAL)
        return false;
    bool reported = false;
    for (const VertexFormat* format : formats)
        for (const VertexAttribute& attribute : format->attributes)
            for (uint32_t refused : kNotOnMetal)
                if (attribute.dataFormat == refused)
                {
                    // An attribute may have no file name, so an empty string stands in for null.
                    PrintError(attribute.fileName ? attribute.fileName : "", attribute.line,
                               "Vertex format: '%s' not supported in metal.",
                               Graphics::Internal::GetShaderName(
                                   Graphics::Internal::ShaderNameTable::VertexElementFormat, refused));
                    reported = true;
                }
    return reported;
}

bool ResolveMethodVertexFormats(resizable_array<ShaderPackage*>& packages, resizable_array<VertexFormat*>& formats)
{
    const uint32_t limit = Graphics::Internal::kMaxVertexFormats;
    // Exactly the limit is allowed. Beyond it no method is resolved.
    if (formats.Count() > limit)
    {
        PrintLineMessage(0, "Maximum number of vertexformats exceeded. Maximum is %u.\n", limit);
        return true;
    }
    bool failed = false;
    for (ShaderPackage* package : packages)
        for (ShaderMethod* method : package->methods)
        {
            bool stop = false;
            // The call is always made, whatever failed already holds, so later methods are still
            // resolved and reported.
            failed |= ResolveMethod(*method, formats, stop);
            if (stop)
                return true;
        }
    return failed;
}

} // namespace VYK
