#pragma once
// The registration of the intrinsic functions into the root scope's function list: one
// declaration per overload, walked from the tables of IntrinsicTable.def.
#include "ShaderCompiler/Cisl/Lists.h"

namespace CISL
{

class Arena;
class TypeTable;

// The declarations of one scope.
using FunctionList = PointerList;

// Declarations RegisterIntrinsics makes (88 names); it reserves arena room for them at once.
inline constexpr uint64_t kIntrinsicDeclarationCount = 1553;

void RegisterMathIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterPixelShaderIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterConversionIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterAtomicIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterBarrierIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);

// The five groups in this order (the order decides which candidates a lookup meets first);
// once per compile, before the first declaration is analysed.
void RegisterIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);

} // namespace CISL
