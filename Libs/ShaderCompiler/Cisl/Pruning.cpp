/*
 * Has each main-block statement mark its uses, then removes module entries whose counts are zero:
 * outputs by writes, inputs by reads, constant sets by uses, and other resources and variables
 * only when neither read nor written.
 */
#include "ShaderCompiler/Cisl/IRFactory.h"

namespace CISL
{

namespace
{
bool Unused(const IRVariable* variable)
{
    return variable->m_nReadCount == 0 && variable->m_nWriteCount == 0;
}
} // namespace

void IRModule::PruneUnused()
{
    for (IRStatement* statement : m_mainBlock)
        statement->MarkUses();
    for (ModuleList<IRVariable>* list : {&m_samplers, &m_readOnlyResources, &m_readWriteResources})
        list->RemoveIf(Unused);
    m_outputs.RemoveIf([](const IROutput* output) { return output->m_nWriteCount == 0; });
    m_inputs.RemoveIf([](const IRInput* input) { return input->m_nReadCount == 0; });
    m_constantSets.RemoveIf([](const IRConstantSet* set) { return set->m_nUseCount == 0; });
    for (ModuleList<IRVariable>* list : {&m_locals, &m_groupShared, &m_constants, &m_variables})
        list->RemoveIf(Unused);
}

} // namespace CISL
