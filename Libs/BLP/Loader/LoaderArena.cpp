/*
 * Hands out pieces by moving a cursor through the newest page and frees all pages together. Pages
 * form a list through their headers, which Release walks.
 */
#include "BLP/Loader/LoaderArena.h"

#include "Platform/Memory.h"

namespace BLP
{
void* LoaderArena::Allocate(size_t size)
{
    const uint64_t rounded = (uint64_t(size) + 15) & ~uint64_t(15);
    // Rounding up to 16 wraps to a small number for sizes near the 64-bit limit; such a request is
    // refused.
    if (rounded < size)
        return nullptr;
    if (m_pCursor == nullptr || rounded > uint64_t(m_pEnd - m_pCursor))
    {
        // One page, plus whole pages for what a large request needs beyond it.
        const uint64_t extra = (rounded + 31) / m_uiPageSize * m_uiPageSize;
        const uint64_t pageSize = m_uiPageSize + extra;
        if (pageSize < rounded + sizeof(Page))
            return nullptr;
        auto* page = static_cast<Page*>(Platform::AllocateAligned(size_t(pageSize), 16));
        if (page == nullptr)
            return nullptr;
        page->next = m_pPages;
        page->size = pageSize;
        m_pPages = page;
        ++m_uiPages;
        m_pCursor = reinterpret_cast<uint8_t*>(page) + sizeof(Page);
        m_pEnd = reinterpret_cast<uint8_t*>(page) + pageSize;
    }
    void* piece = m_pCursor;
    m_pCursor += rounded;
    return piece;
}

void LoaderArena::Release()
{
    while (m_pPages != nullptr)
    {
        // The link lies inside the page, so it is read before the page is freed.
        Page* next = m_pPages->next;
        Platform::Free(m_pPages);
        m_pPages = next;
    }
    m_uiPages = 0;
    m_pCursor = m_pEnd = nullptr;
}
} // namespace BLP
