#pragma once
// The per-file array of preprocessed token lists: one list per source file, made empty
// together and released together. The list type makes itself empty when constructed and
// releases its tokens when destroyed.
#include "Platform/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace VYK
{

template <typename List> class token_list_array
{
public:
    token_list_array() = default;
    ~token_list_array() { Resize(0); }
    token_list_array(const token_list_array&) = delete;
    token_list_array& operator=(const token_list_array&) = delete;

    // To the current count nothing happens; otherwise every list is released and count
    // empty lists take their place (none for 0).
    void Resize(uint32_t count)
    {
        if (count == m_count)
            return;
        for (uint32_t i = m_count; i > 0; --i)
            m_lists[i - 1].~List();
        Platform::Free(m_lists);
        m_lists = nullptr;
        m_count = 0;
        if (count == 0)
            return;
        m_lists =
            static_cast<List*>(Platform::AllocateAligned(sizeof(List) * count, alignof(List) < 8 ? 8 : alignof(List)));
        if (!m_lists)
            std::abort();
        for (uint32_t i = 0; i < count; ++i)
            new (&m_lists[i]) List();
        m_count = count;
    }

    uint32_t Count() const { return m_count; }
    List& operator[](uint32_t index) { return m_lists[index]; }
    const List& operator[](uint32_t index) const { return m_lists[index]; }

private:
    List* m_lists = nullptr;
    uint32_t m_count = 0;
};

} // namespace VYK
