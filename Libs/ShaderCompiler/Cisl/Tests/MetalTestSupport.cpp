/*
 * Turns programs and single nodes into strings and answers the printer's binding queries with
 * predictable numbers. Each print helper creates an output, lets the printer write to it while it
 * queries the provider, and then moves the text into a string. The provider keeps its record of
 * numbers from one print to the next, so a test that wants numbers from 0 needs a new one. Its
 * settings have to be filled in before printing.
 */
#include "ShaderCompiler/Cisl/Tests/MetalTestSupport.h"

#include "CPreprocessor/TextOutput.h"
#include "ShaderCompiler/Cisl/CodePrinter.h"

namespace MetalTest
{
namespace
{

// The string gets one character more than the text, as room for a terminating null, and drops it
// afterwards. The copy has to come before Release, after which the output is no longer used.
std::string Take(CPreprocessor::TextOutput& output)
{
    std::string text(output.m_nLength + 1, '\0');
    output.CopyToKeep(text.data());
    text.pop_back();
    output.Release();
    return text;
}

} // namespace

const char* NumberingProvider::GetEntryName(CISL::Stage stage)
{
    switch (stage)
    {
    case CISL::Stage::Vertex:
        return "vertexMain";
    case CISL::Stage::Pixel:
        return "fragmentMain";
    case CISL::Stage::Compute:
        return "computeMain";
    }
    return "unknownMain";
}

// The next number is the count of earlier entries of the same kind. With buffer a and texture t
// recorded, a new buffer b gets 1; asking for a again returns 0 and records nothing.
uint32_t NumberingProvider::Number(const std::string& kind, const char* name)
{
    uint32_t next = 0;
    for (const Given& entry : given)
        if (entry.kind == kind)
        {
            if (entry.name == name)
                return entry.number;
            ++next;
        }
    given.push_back({kind, name, next});
    return next;
}

// A refused name returns before Number is called, so it neither uses up a number nor appears in
// the record.
bool NumberingProvider::GetStructuredBufferBinding(CISL::MetalBufferBinding* binding, const char* name)
{
    if (refused.count(name))
        return false;
    binding->m_nIndex = Number("buffer", name);
    return true;
}

bool NumberingProvider::GetConstantBufferBinding(CISL::MetalConstantBufferBinding* binding, const char* name)
{
    if (refused.count(name))
        return false;
    binding->m_nAddressSpace = 0;
    binding->m_nIndex = Number("buffer", name);
    return true;
}

bool NumberingProvider::GetTypedBufferBinding(CISL::MetalTypedBufferBinding* binding, const char* name)
{
    if (refused.count(name))
        return false;
    const auto format = typedFormats.find(name);
    binding->m_nFormat = format == typedFormats.end() ? 4 : format->second;
    binding->m_nIndex = Number("buffer", name);
    return true;
}

bool NumberingProvider::GetTextureBinding(CISL::MetalTextureBinding* binding, const char* name)
{
    if (refused.count(name))
        return false;
    const auto flags = textureFlags.find(name);
    binding->m_nFlags = flags == textureFlags.end() ? 0 : flags->second;
    binding->m_nIndex = Number("texture", name);
    return true;
}

bool NumberingProvider::GetRWTextureBinding(CISL::MetalTextureBinding* binding, const char* name)
{
    // The answer is used up before the name is looked up, so a refused name costs one too. With a
    // start value of 1 the first query is passed on and the second returns false.
    if (rwTextureAnswers == 0)
        return false;
    --rwTextureAnswers;
    return GetTextureBinding(binding, name);
}

uint32_t NumberingProvider::GetMemberAlignment(const char* bufferName, const char* memberName)
{
    const auto alignment = alignments.find(std::string(bufferName) + "." + memberName);
    return alignment == alignments.end() ? 0 : alignment->second;
}

MetalText PrintProgram(const CISL::Program& program, NumberingProvider& provider)
{
    CPreprocessor::TextOutput output;
    output.Init(nullptr);
    MetalText result;
    result.printed = program.PrintMetal(output, provider);
    // Taken whether or not the print succeeded, so a test can look at what was written before a
    // failure.
    result.text = Take(output);
    return result;
}

std::string PrintNode(CISL::IRValue* value, NumberingProvider& provider)
{
    CPreprocessor::TextOutput output;
    output.Init(nullptr);
    {
        CISL::CodePrinter printer(output);
        CISL::MetalPrinter metal(printer, provider);
        value->Accept(metal);
        // A single value ends without a line break, so the unfinished line has to be flushed. The
        // inner scope then destroys both printers before the output is read and released.
        printer.FlushLine();
    }
    return Take(output);
}

std::string PrintNode(CISL::IRStatement* statement, NumberingProvider& provider)
{
    CPreprocessor::TextOutput output;
    output.Init(nullptr);
    {
        CISL::CodePrinter printer(output);
        CISL::MetalPrinter metal(printer, provider);
        statement->Accept(metal);
        printer.FlushLine();
    }
    return Take(output);
}

// Matches don't overlap, as the search goes on behind each one: "aa" occurs twice in "aaaa". The
// piece must not be empty, because the search advances by its length.
size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

} // namespace MetalTest
