#pragma once
// The Metal back end: one compiled CISL program printed as Metal shading-language text, its
// declarations first, then one stage function whose parameters carry every binding. Binding
// numbers, entry names and buffer address spaces come from the caller's provider.
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/IRVisitor.h"

#include <cstdint>
#include <initializer_list>

namespace CISL
{

class CodePrinter;

struct MetalBufferBinding
{
    uint32_t m_nIndex = 0;
};

struct MetalConstantBufferBinding
{
    uint32_t m_nAddressSpace = 0; // 0 constant, 1 device
    uint32_t m_nIndex = 0;
};

// Element formats: 0 int, 1 uint, 2 uint2, 3 float, 4 float4, 5 half4.
struct MetalTypedBufferBinding
{
    uint32_t m_nFormat = 0;
    uint32_t m_nIndex = 0;
};

struct MetalTextureBinding
{
    // Read-write textures: kMetalCubeArrayView or kMetalCubeView for the view the texture has.
    uint32_t m_nFlags = 0;
    uint32_t m_nIndex = 0;
};
inline constexpr uint32_t kMetalCubeArrayView = 2;
inline constexpr uint32_t kMetalCubeView = 4;

// Answers for the names of one program. A query that answers false stops the print.
class MetalBindingProvider
{
public:
    virtual void ReportError(const char* message) = 0;
    virtual const char* GetEntryName(Stage stage) = 0;
    virtual uint32_t GetAttributeIndex(const char* inputName) = 0;
    virtual bool GetStructuredBufferBinding(MetalBufferBinding* binding, const char* name) = 0;
    virtual bool GetConstantBufferBinding(MetalConstantBufferBinding* binding, const char* name) = 0;
    virtual bool GetTypedBufferBinding(MetalTypedBufferBinding* binding, const char* name) = 0;
    virtual bool GetTextureBinding(MetalTextureBinding* binding, const char* name) = 0;
    virtual uint32_t GetSamplerBinding(const char* name) = 0;
    // A forced alignment in bytes, 0 for none.
    virtual uint32_t GetMemberAlignment(const char* bufferName, const char* memberName) = 0;
    virtual bool GetRWStructuredBufferBinding(MetalBufferBinding* binding, const char* name) = 0;
    virtual bool GetRWTypedBufferBinding(MetalTypedBufferBinding* binding, const char* name) = 0;
    virtual bool GetRWTextureBinding(MetalTextureBinding* binding, const char* name) = 0;

protected:
    ~MetalBindingProvider() = default;
};

// PrintType options.
inline constexpr uint32_t kMetalTypeRowMatrix = 1;  // "_row" after a matrix type
inline constexpr uint32_t kMetalTypePacked = 2;     // "packed_" vectors
inline constexpr uint32_t kMetalTypeBoolAsUInt = 4; // booleans as "uint"

class MetalPrinter final : public IRVisitor, public IRInitializerVisitor
{
public:
    MetalPrinter(CodePrinter& printer, MetalBindingProvider& provider) : m_printer(printer), m_provider(provider) {}

    // The whole program; false when a binding query answered false (reported, and the text
    // printed so far left in the printer).
    static bool Print(CodePrinter& printer, const IRModule& program, MetalBindingProvider& provider);

    // The Metal text of a type and one space; nothing for types without one.
    void PrintType(const Type* type, uint32_t options);
    // Element type, name and one "[n]" per array level.
    void PrintDeclaration(const Type* type, const char* name, uint32_t options);

#define CISL_IR_NODE(position, name) void Visit##name(IR##name* node) override;
#include "ShaderCompiler/Cisl/IRNodes.def"
#undef CISL_IR_NODE
    void VisitScalarInitializer(IRScalarInitializer* node) override;
    void VisitStructInitializer(IRStructInitializer* node) override;
    void VisitArrayInitializer(IRArrayInitializer* node) override;

private:
    bool PrintProgram(const IRModule& program);
    // Program layout (MetalProgram.cpp).
    void PrintUserStructs(const IRModule& program);
    void PrintConstantBufferStructs(const IRModule& program);
    void PrintStageStruct(const IRModule& program, bool inputs);
    void PrintProgramConstants(const IRModule& program);
    bool PrintParameters(const IRModule& program, bool inputStruct);
    bool PrintResourceParameter(const IRVariable& resource, bool readWrite);
    void PrintBody(const IRModule& program, bool outputs);

    // A text or a value; Emit prints pieces in order (a null value prints nothing).
    struct Piece
    {
        Piece(const char* text) : m_pText(text) {}
        Piece(IRValue* value) : m_pValue(value) {}
        const char* m_pText = nullptr;
        IRValue* m_pValue = nullptr;
    };
    void Emit(std::initializer_list<Piece> pieces);

    // Shared by the expressions (MetalExpressions.cpp).
    void Value(IRValue* value);
    // texture method( sampler , location   and   [ , offset ] close  then the result selection.
    void BeginSample(const IRSampling& node, const char* method);
    void EndSample(IRValue* offset, const Type* type, const char* close = ") ");
    void Construct(const char* before, const Type* type, IRValue* const* values, uint64_t count, uint64_t capacity,
                   const char* after);
    void ValueList(IRValue* const* values, uint64_t count);
    void TextureLocation(IRValue* texture, IRValue* location);
    void ResultSelection(const Type* type);
    void GatherComponent(IRValue* texture, IRValue* offset, int32_t channel);
    void Block(const StatementBlock* block);
    void Dimension(IRLValue* output, IRValue* texture, const char* query, IRValue* mip = nullptr);

    CodePrinter& m_printer;
    MetalBindingProvider& m_provider;
    Stage m_eStage = Stage::Vertex;
};

// The name of a system value id (0 to 15), "???" for others.
const char* MetalSystemValueName(int32_t id);

} // namespace CISL
