#pragma once
// Shared by the Metal back-end tests: a binding provider that numbers names by position and
// records what it gave, and helpers that print a program or one node to a string.
#include "ShaderCompiler/Cisl/Compiler.h"
#include "ShaderCompiler/Cisl/Metal/MetalPrinter.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace MetalTest
{

// Buffers, textures, samplers and attributes are numbered from 0 in the order first asked
// for, each kind on its own; constant buffers go in the constant address space. Names in
// `refused` answer false.
class NumberingProvider final : public CISL::MetalBindingProvider
{
public:
    struct Given
    {
        std::string kind; // "buffer", "texture", "sampler", "attribute"
        std::string name;
        uint32_t number;
    };

    void ReportError(const char* message) override { errors.push_back(message); }
    const char* GetEntryName(CISL::Stage stage) override;
    uint32_t GetAttributeIndex(const char* inputName) override { return Number("attribute", inputName); }
    bool GetStructuredBufferBinding(CISL::MetalBufferBinding* binding, const char* name) override;
    bool GetConstantBufferBinding(CISL::MetalConstantBufferBinding* binding, const char* name) override;
    bool GetTypedBufferBinding(CISL::MetalTypedBufferBinding* binding, const char* name) override;
    bool GetTextureBinding(CISL::MetalTextureBinding* binding, const char* name) override;
    uint32_t GetSamplerBinding(const char* name) override { return Number("sampler", name); }
    uint32_t GetMemberAlignment(const char* bufferName, const char* memberName) override;
    bool GetRWStructuredBufferBinding(CISL::MetalBufferBinding* binding, const char* name) override
    {
        return GetStructuredBufferBinding(binding, name);
    }
    bool GetRWTypedBufferBinding(CISL::MetalTypedBufferBinding* binding, const char* name) override
    {
        return GetTypedBufferBinding(binding, name);
    }
    bool GetRWTextureBinding(CISL::MetalTextureBinding* binding, const char* name) override;

    std::set<std::string> refused;
    uint32_t rwTextureAnswers = 0xFFFFFFFFu;      // read-write texture queries answered before refusing
    std::map<std::string, uint32_t> typedFormats; // by name; others float4 (4)
    std::map<std::string, uint32_t> textureFlags; // by name; others 0
    std::map<std::string, uint32_t> alignments;   // "buffer.member"
    std::vector<std::string> errors;
    std::vector<Given> given;

private:
    uint32_t Number(const std::string& kind, const char* name);
};

// The program's Metal text (whatever was printed before a failure too) and Print's result.
struct MetalText
{
    std::string text;
    bool printed = false;
};
MetalText PrintProgram(const CISL::Program& program, NumberingProvider& provider);

// One value or statement printed on its own (no declarations around it).
std::string PrintNode(CISL::IRValue* value, NumberingProvider& provider);
std::string PrintNode(CISL::IRStatement* statement, NumberingProvider& provider);

// How often the text holds the piece.
size_t CountOf(const std::string& text, const std::string& piece);

} // namespace MetalTest
