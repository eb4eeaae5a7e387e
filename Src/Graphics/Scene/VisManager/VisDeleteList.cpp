/*
 * Entries go into the tail chunk of an in-use chain; a full tail is followed by a chunk from the
 * free chain, or from the heap when that is empty, and memory goes back only in Release.
 */
#include "Graphics/Scene/VisManager/VisDeleteList.h"

#include <new>

namespace Graphics
{

bool VisDeleteList::Append(const VisDeleteEntry& entry)
{
    if (!m_pLast || m_pLast->count == kChunkEntries)
    {
        Chunk* chunk = m_pFree;
        if (chunk)
            m_pFree = chunk->next;
        else if (!(chunk = new (std::nothrow) Chunk))
            return false;
        chunk->next = nullptr;
        chunk->count = 0;
        if (m_pLast)
            m_pLast->next = chunk;
        else
            m_pFirst = chunk;
        m_pLast = chunk;
    }
    m_pLast->entries[m_pLast->count++] = entry;
    ++m_uCount;
    return true;
}

void VisDeleteList::Reset()
{
    if (m_pLast)
    {
        // The used chain's tail is linked to the old free chain, joining both without a walk.
        m_pLast->next = m_pFree;
        m_pFree = m_pFirst;
    }
    m_pFirst = m_pLast = nullptr;
    m_uCount = 0;
}

void VisDeleteList::Release()
{
    Reset();
    while (m_pFree)
    {
        Chunk* next = m_pFree->next;
        delete m_pFree;
        m_pFree = next;
    }
}

} // namespace Graphics
