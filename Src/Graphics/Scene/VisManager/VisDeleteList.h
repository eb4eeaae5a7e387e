#pragma once
// The deletions one worker slot posted this update, in post order: entries in chunks of 64,
// kept on a free chain when emptied so a frame's deletes allocate nothing after the first.
#include "Graphics/Scene/VisManager/VisMessageQueue.h"

#include <cstdint>

namespace Graphics
{
struct VisHandle;
struct VisRecord;

// Destructs and frees the vis; called by the manager's update on its thread.
using VisDestroyFunction = void (*)(void* object, uint32_t worker, VisRecord* vis, const VisSourceLocation& source);
struct VisDestroyCallback
{
    void* object = nullptr;
    VisDestroyFunction function = nullptr;
};

struct VisDeleteEntry
{
    VisHandle* handle;
    VisDestroyCallback callback;
    VisSourceLocation source;
};

class VisDeleteList
{
public:
    static constexpr uint32_t kChunkEntries = 64;
    struct Chunk
    {
        Chunk* next;
        uint32_t count;
        VisDeleteEntry entries[kChunkEntries];
    };

    VisDeleteList() = default;
    ~VisDeleteList() { Release(); }
    VisDeleteList(const VisDeleteList&) = delete;
    VisDeleteList& operator=(const VisDeleteList&) = delete;

    // False when no chunk could be had (the entry is not kept).
    bool Append(const VisDeleteEntry& entry);
    template <class Visit> void ForEach(Visit&& visit) const
    {
        for (const Chunk* chunk = m_pFirst; chunk; chunk = chunk->next)
            for (uint32_t i = 0; i < chunk->count; ++i)
                visit(chunk->entries[i]);
    }
    uint32_t GetCount() const { return m_uCount; }
    bool IsEmpty() const { return m_uCount == 0; }
    // Empties the list; its chunks join the free chain.
    void Reset();
    // Frees every chunk, in use and free.
    void Release();

private:
    Chunk* m_pFree = nullptr;
    Chunk* m_pFirst = nullptr;
    Chunk* m_pLast = nullptr;
    uint32_t m_uCount = 0;
};

} // namespace Graphics
