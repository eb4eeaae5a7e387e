/*
 * Passes use marking down an initializer tree, from arrays and structs to the values in the scalar
 * leaves, and dispatches each node kind to its visitor method.
 */
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/IRVisitor.h"

namespace CISL
{

// Null elements are allowed and skipped, so a partly filled array can be marked.
void IRArrayInitializer::MarkRead()
{
    for (uint64_t i = 0; i < m_nCount; ++i)
        if (m_ppElements[i])
            m_ppElements[i]->MarkRead();
}

void IRArrayInitializer::Accept(IRInitializerVisitor& visitor)
{
    visitor.VisitArrayInitializer(this);
}

void IRStructInitializer::MarkRead()
{
    for (uint64_t i = 0; i < m_nCount; ++i)
        if (m_pEntries[i].m_pInitializer)
            m_pEntries[i].m_pInitializer->MarkRead();
}

void IRStructInitializer::Accept(IRInitializerVisitor& visitor)
{
    visitor.VisitStructInitializer(this);
}

void IRScalarInitializer::MarkRead()
{
    if (m_pValue)
        m_pValue->MarkRead();
}

void IRScalarInitializer::Accept(IRInitializerVisitor& visitor)
{
    visitor.VisitScalarInitializer(this);
}

} // namespace CISL
