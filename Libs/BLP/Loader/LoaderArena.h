#pragma once
// The paged bump arena of the loader's and the libraries' own bookkeeping: 16-byte aligned
// pieces from pages of a fixed size (a larger request gets a larger page). Nothing is freed
// piece by piece; the pages go back only with Release or the destructor.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace BLP
{
class LoaderArena
{
public:
    static constexpr uint32_t kLoaderPageSize = 32 * 1024;
    static constexpr uint32_t kLibraryPageSize = 4 * 1024;

    explicit LoaderArena(uint32_t pageSize) : m_uiPageSize(pageSize) {}
    ~LoaderArena() { Release(); }
    LoaderArena(const LoaderArena&) = delete;
    LoaderArena& operator=(const LoaderArena&) = delete;

    // Null when the heap cannot give a new page.
    void* Allocate(size_t size);
    void Release();

    uint32_t GetPageCount() const { return m_uiPages; }

private:
    struct Page
    {
        Page* next;
        uint64_t size;
    };
    static_assert(sizeof(Page) == 16, "a page starts with its link and size");

    uint32_t m_uiPageSize;
    uint32_t m_uiPages = 0;
    Page* m_pPages = nullptr;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
};

// A growable array of plain rows in an arena. Growing takes a new block of twice the size and
// leaves the old one to the arena, so what an array wastes stays below its own peak size.
template <class T> class ArenaArray
{
    static_assert(std::is_trivially_copyable_v<T>, "rows are moved bytewise");

public:
    explicit ArenaArray(LoaderArena& arena) : m_arena(arena) {}
    ArenaArray(const ArenaArray&) = delete;
    ArenaArray& operator=(const ArenaArray&) = delete;

    uint32_t Size() const { return m_uiSize; }
    bool IsEmpty() const { return m_uiSize == 0; }
    T& operator[](uint32_t index) { return m_pRows[index]; }
    const T& operator[](uint32_t index) const { return m_pRows[index]; }
    T* begin() { return m_pRows; }
    T* end() { return m_pRows + m_uiSize; }
    const T* begin() const { return m_pRows; }
    const T* end() const { return m_pRows + m_uiSize; }

    // False when the arena cannot grow the array (it is then unchanged).
    bool PushBack(const T& row)
    {
        if (m_uiSize == m_uiCapacity)
        {
            const uint32_t capacity = m_uiCapacity != 0 ? m_uiCapacity * 2 : 8;
            T* rows = static_cast<T*>(m_arena.Allocate(size_t(capacity) * sizeof(T)));
            if (rows == nullptr)
                return false;
            if (m_uiSize != 0)
                std::memcpy(static_cast<void*>(rows), m_pRows, size_t(m_uiSize) * sizeof(T));
            m_pRows = rows;
            m_uiCapacity = capacity;
        }
        m_pRows[m_uiSize++] = row;
        return true;
    }
    // Keeps the order of the rows that follow.
    void EraseOrdered(uint32_t index)
    {
        std::memmove(static_cast<void*>(m_pRows + index), m_pRows + index + 1,
                     size_t(m_uiSize - index - 1) * sizeof(T));
        --m_uiSize;
    }
    // The last row takes the erased one's place.
    void EraseSwapLast(uint32_t index)
    {
        m_pRows[index] = m_pRows[m_uiSize - 1];
        --m_uiSize;
    }
    // Keeps the block for the rows to come.
    void Clear() { m_uiSize = 0; }
    // Forgets the block too: for when the arena itself is released.
    void Reset()
    {
        m_pRows = nullptr;
        m_uiSize = m_uiCapacity = 0;
    }

private:
    LoaderArena& m_arena;
    T* m_pRows = nullptr;
    uint32_t m_uiSize = 0;
    uint32_t m_uiCapacity = 0;
};
} // namespace BLP
