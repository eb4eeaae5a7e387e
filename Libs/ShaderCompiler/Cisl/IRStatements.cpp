/*
 * Records which values a shader uses: a statement hands its operands to Read or Write, which
 * ignore null, and ifs and loops carry the walk into their nested blocks. VisitBlock runs a
 * visitor over a block in statement order.
 */
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/IRVisitor.h"

namespace CISL
{

namespace
{
void Read(IRValue* value)
{
    if (value)
        value->MarkRead();
}

void Write(IRLValue* target)
{
    if (target)
        target->MarkWritten();
}

void WalkBlock(StatementBlock* block)
{
    if (!block)
        return;
    for (IRStatement* statement : *block)
        statement->MarkUses();
}
} // namespace

// A store marks its resource as written and not as read.
void IRStoreTextureArray::MarkUses()
{
    Write(m_pResource);
    Read(m_pCoordinates);
    Read(m_pValue);
    Read(m_pSlice);
}

void IRStoreTexture::MarkUses()
{
    Write(m_pResource);
    Read(m_pCoordinates);
    Read(m_pValue);
}

void IRStoreBuffer::MarkUses()
{
    Write(m_pResource);
    Read(m_pIndex);
    Read(m_pValue);
}

void IRSinCos::MarkUses()
{
    Read(m_pAngle);
    Write(m_pSine);
    Write(m_pCosine);
}

// The operation needs the old content of the destination, so that counts as read and written;
// previous is marked both ways too.
void IRAtomicFetch::MarkUses()
{
    Write(m_pDestination);
    Read(m_pDestination);
    Write(m_pPrevious);
    Read(m_pPrevious);
    Read(m_pValue);
}

void IRAtomic::MarkUses()
{
    Write(m_pDestination);
    Read(m_pDestination);
    Read(m_pValue);
    Read(m_pCompare);
}

// Outputs that the call form lacks are null and fall out in Write.
void IRGetDimensions::MarkUses()
{
    Read(m_pMipLevel);
    for (IRLValue* output : {m_pWidth, m_pHeight, m_pDepth, m_pSamples, m_pElements, m_pLevels})
        Write(output);
    Read(m_pResource);
}

void IRContinue::MarkUses()
{
}
void IRBreak::MarkUses()
{
}

void IRLoop::MarkUses()
{
    WalkBlock(m_pBody);
    Read(m_pCondition);
}

void IRIf::MarkUses()
{
    Read(m_pCondition);
    WalkBlock(m_pThen);
    WalkBlock(m_pElse);
}

void IRDiscard::MarkUses()
{
    Read(m_pCondition);
}

void IRBarrier::MarkUses()
{
}

void IROutputAssign::MarkUses()
{
    Write(m_pOutput);
    Read(m_pValue);
}

void IRInputAssign::MarkUses()
{
    Write(m_pVariable);
    Read(m_pInput);
}

void IRAssign::MarkUses()
{
    Write(m_pTarget);
    Read(m_pValue);
}

// Accepts null, as for an if without an else; nested blocks are left to the visitor.
void VisitBlock(const StatementBlock* block, IRVisitor& visitor)
{
    if (!block)
        return;
    for (IRStatement* statement : *block)
        statement->Accept(visitor);
}

} // namespace CISL
