#include "ShaderCompiler/Cisl/ObjectMethods.h"

namespace CISL
{

void RegisterObjectMethods(ObjectType&, Arena&)
{
}

} // namespace CISL
