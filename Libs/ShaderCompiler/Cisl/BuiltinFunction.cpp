// The common part of object-method and intrinsic records.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"

#include "ShaderCompiler/Cisl/Arena.h"

namespace CISL
{

const Type* BuiltinFunction::GetParameterType(uint64_t index) const
{
    // Tested against the number of parameters added, not the array's capacity, so an unfilled slot
    // is never read; beyond it the answer is null.
    return index < m_nParameterCount ? m_aParameters[index].type : nullptr;
}

bool BuiltinFunction::IsOutParameter(uint64_t index) const
{
    return index < m_nParameterCount && m_aParameters[index].out != 0;
}

void BuiltinFunction::AddParameter(const Type* type, bool out)
{
    if (m_nParameterCount == kMaxParameters)
        return;
    m_aParameters[m_nParameterCount++] = {type, static_cast<uint8_t>(out ? 1 : 0)};
}

void* AllocateBuiltinFunctions(Arena& arena, uint64_t n)
{
    // A request for zero records still reserves one, so the arena is never asked for an empty
    // block.
    return arena.Allocate(kBuiltinRecordBytes * (n ? n : 1));
}

} // namespace CISL
