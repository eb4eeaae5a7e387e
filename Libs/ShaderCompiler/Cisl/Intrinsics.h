#pragma once
// Stand-in: the registration of the intrinsic functions into the root scope's function list.
// The five groups register nothing yet; "CISL intrinsic registrations: the math table, and
// the pixel-stage, conversion, atomic and barrier intrinsics" fills them and replaces (and
// deletes) this stand-in. Until then tests make the records they need with the Init*
// constructors of BuiltinFunction.h.
#include "ShaderCompiler/Cisl/Lists.h"

namespace CISL
{

class Arena;
class TypeTable;

// The declarations of one scope.
using FunctionList = PointerList;

void RegisterMathIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterPixelShaderIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterConversionIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterAtomicIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);
void RegisterBarrierIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);

// The five groups in this order; once per compile, before the first declaration is analysed.
void RegisterIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types);

} // namespace CISL
