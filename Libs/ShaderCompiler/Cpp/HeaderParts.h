#pragma once
// The sections of the generated header, shared by the header writer's files. Private to Cpp/.
#include "ShaderCompiler/Cpp/CppPrinter.h"
#include "ShaderCompiler/Model/Definitions.h"

namespace VYK
{

struct DefinitionSet;

// Dynamic, instanced and streaming sets: the per-draw kinds.
inline constexpr uint32_t kConstantSetPerDrawBits = kConstantSetDynamic | kConstantSetInstanced | kConstantSetStreaming;

// The header text and the text the interface fingerprint covers.
struct HeaderPrinters
{
    CppPrinter header;
    CppPrinter fingerprint;
};

// The engine's type of a constant-set variable ("ZhqVector3", "ZhqMatrixRow", ...); empty when
// its rows are not 1 to 4.
std::string ConstantMemberType(const SetVariable& variable);

// The member type and declarator suffix of a vertex attribute's data format; false for a
// format the table does not know.
bool VertexMemberType(uint32_t dataFormat, const char*& type, const char*& suffix);

// A variable's number in its set: its index once numbered, else its position.
inline uint32_t VariableIndex(const SetVariable& variable, uint32_t position)
{
    return variable.index >= 0 ? uint32_t(variable.index) : position;
}

void PrintConstsStruct(HeaderPrinters& out, const ConstantSet& set);
void PrintHelperStruct(HeaderPrinters& out, const ConstantSet& set);
PackageSlotEnums PrintShaderPackageView(HeaderPrinters& out, const ShaderPackage& package);
void PrintComputePackageView(HeaderPrinters& out, const ComputePackage& package);
void PrintVertexFormats(HeaderPrinters& out, const DefinitionSet& definitions);

} // namespace VYK
