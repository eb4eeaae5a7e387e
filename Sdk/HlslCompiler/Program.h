#pragma once
// What the layer reads from an HLSL text and what its reflection holds. Internal to the layer.
#include "HlslCompiler/HlslCompiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace HlslCompiler
{
struct SourceToken
{
    int kind; // CPreprocessor::TokenKind
    std::string text;
    uint32_t line; // from the text's line markers
    uint32_t column;
};

// The first error stops a compile; its text goes to the error blob.
struct CompileError
{
    bool failed = false;
    std::string text;
    void Set(uint32_t line, uint32_t column, uint32_t code, const std::string& message);
};

struct VariableInfo
{
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool used = false;
};

struct BufferInfo
{
    std::string name;
    uint32_t type = 0; // 0 cbuffer, 1 tbuffer
    uint32_t size = 0;
    std::vector<VariableInfo> variables;
};

struct BindingInfo
{
    std::string name;
    uint32_t type = 0; // D3D_SHADER_INPUT_TYPE
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
};

struct ParameterInfo
{
    std::string semanticName;
    uint32_t semanticIndex = 0;
    uint32_t reg = 0;
    uint32_t systemValue = 0;   // D3D_NAME
    uint32_t componentType = 0; // D3D_REGISTER_COMPONENT_TYPE
    uint8_t mask = 0;
};

struct Reflection
{
    uint32_t stage = 0; // 0 VS, 1 PS, 2 GS, 3 HS, 4 DS, 5 CS
    uint32_t model = 0; // major * 16 + minor
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
    std::vector<BindingInfo> bindings;
    std::vector<ParameterInfo> inputs;
    std::vector<ParameterInfo> outputs;
    std::vector<BufferInfo> buffers;
};

// A declared resource before registers are given.
struct ResourceDecl
{
    std::string name;
    uint32_t type = 0;
    char registerClass = 't';
    int32_t explicitRegister = -1;
    uint32_t count = 1;
    bool used = false;
    uint32_t line = 0, column = 0;
    int32_t buffer = -1; // index into the buffers, for cbuffer and tbuffer
};

struct Member
{
    std::string type; // the base type name
    std::string name;
    std::string semantic;
    uint32_t arraySize = 0; // 0: not an array
    int32_t packOffset = -1;
    uint32_t line = 0, column = 0;
};

struct StructDecl
{
    std::string name;
    std::vector<Member> members;
};

struct FunctionDecl
{
    std::string name;
    std::string returnType;
    std::string returnSemantic;
    std::vector<std::vector<SourceToken>> parameters;
    size_t bodyBegin = 0, bodyEnd = 0; // token range of the body
    uint32_t line = 0, column = 0;
    // The names of the attributes written before it ("numthreads", "devicepath_UIQuad", ...).
    std::vector<std::string> attributes;
};

struct Program
{
    std::vector<SourceToken> tokens;
    std::vector<ResourceDecl> resources; // in declaration order
    std::vector<BufferInfo> buffers;
    std::vector<StructDecl> structs;
    std::vector<FunctionDecl> functions;
};

// Scanner.cpp: tokens with the lines of the text's markers; braces, brackets and parentheses
// balanced.
bool ScanText(const char* text, size_t size, std::vector<SourceToken>& tokens, CompileError& error);
// Declarations.cpp: the top-level declarations and the usage of resources and variables.
bool ReadDeclarations(Program& program, CompileError& error);
// Signature.cpp: main's inputs and outputs.
bool ReadSignature(const Program& program, uint32_t stage, Reflection& reflection, CompileError& error);
// Registers.cpp: bindings of the used resources, explicit ones honoured.
bool AssignRegisters(Program& program, Reflection& reflection, CompileError& error);
// BlobWriter.cpp / Reflection.cpp: the reflection's bytes both ways.
std::vector<uint8_t> WriteReflection(const Reflection& reflection);
bool ReadReflection(const uint8_t* bytes, size_t size, Reflection& reflection);
ID3D11ShaderReflection* NewReflection(Reflection reflection);
ID3DBlob* NewBlob(std::vector<uint8_t> bytes);
// The device blob of a compiled shader; behaviour is the device path main's attribute names
// (kNoNamedBehaviour: chosen from the reflection).
inline constexpr int kNoNamedBehaviour = -1;
std::vector<uint8_t> WriteShaderBlob(const Reflection& reflection, const char* text, size_t size,
                                     int behaviour = kNoNamedBehaviour);
// The reference behaviour the software device runs for the shader (0: none).
uint8_t ChooseBehaviour(const Reflection& reflection);
// DevicePath.cpp: the device path main's "devicepath_<name>" attribute names. True with
// kNoNamedBehaviour when there is none; false with an error for an unknown name or two of them.
bool FindNamedBehaviour(const Program& program, int& behaviour, CompileError& error);
// Component type and count of a scalar, vector or matrix type name (count 0: not numeric).
bool NumericType(const std::string& type, uint32_t& componentType, uint32_t& columns, uint32_t& rows);
} // namespace HlslCompiler
