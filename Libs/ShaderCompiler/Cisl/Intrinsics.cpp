// Stand-in registration of the intrinsic functions (see Intrinsics.h): the order of the
// groups is fixed here, their tables come later.
#include "ShaderCompiler/Cisl/Intrinsics.h"

namespace CISL
{

void RegisterMathIntrinsics(FunctionList&, Arena&, TypeTable&)
{
}
void RegisterPixelShaderIntrinsics(FunctionList&, Arena&, TypeTable&)
{
}
void RegisterConversionIntrinsics(FunctionList&, Arena&, TypeTable&)
{
}
void RegisterAtomicIntrinsics(FunctionList&, Arena&, TypeTable&)
{
}
void RegisterBarrierIntrinsics(FunctionList&, Arena&, TypeTable&)
{
}

void RegisterIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterMathIntrinsics(functions, arena, types);
    RegisterPixelShaderIntrinsics(functions, arena, types);
    RegisterConversionIntrinsics(functions, arena, types);
    RegisterAtomicIntrinsics(functions, arena, types);
    RegisterBarrierIntrinsics(functions, arena, types);
}

} // namespace CISL
