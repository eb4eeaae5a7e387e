#pragma once
// Records of the landmark art in blocks of their own kind: a load makes thousands of assets
// and district buildings, which would otherwise cost an allocation each (and a free each at
// the next load).
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

template <class T> class ArtRecordPool;

// Deletes a record made on the heap; gives one from a pool back to its pool. A plain
// std::unique_ptr's record converts to a heap one.
template <class T> struct ArtRecordDelete
{
    ArtRecordPool<T>* pool = nullptr;

    ArtRecordDelete() = default;
    explicit ArtRecordDelete(ArtRecordPool<T>* from) : pool(from) {}
    ArtRecordDelete(std::default_delete<T>) {}
    void operator()(T* record) const
    {
        if (pool)
            pool->Release(record);
        else
            delete record;
    }
};
template <class T> using ArtRecordPtr = std::unique_ptr<T, ArtRecordDelete<T>>;

// Hands out default records from blocks of kBlockRecords, front to back. Reset starts again at
// the front once every record was given back; while some still live, their blocks are left
// to them and fresh ones are used. Every block is freed with the pool, which must outlive its
// records.
template <class T> class ArtRecordPool
{
public:
    static constexpr size_t kBlockRecords = 64;

    ArtRecordPool() = default;
    ~ArtRecordPool()
    {
        for (Slot* block : m_Blocks)
            delete[] block;
        for (Slot* block : m_Retired)
            delete[] block;
    }
    ArtRecordPool(const ArtRecordPool&) = delete;
    ArtRecordPool& operator=(const ArtRecordPool&) = delete;

    ArtRecordPtr<T> New()
    {
        if (m_Used == m_Blocks.size() * kBlockRecords)
            m_Blocks.push_back(new Slot[kBlockRecords]);
        Slot& slot = m_Blocks[m_Used / kBlockRecords][m_Used % kBlockRecords];
        T* record = new (slot.bytes) T();
        ++m_Used;
        ++m_Live;
        return ArtRecordPtr<T>(record, ArtRecordDelete<T>(this));
    }
    void Release(T* record)
    {
        record->~T();
        --m_Live;
    }
    void Reset()
    {
        if (m_Live != 0)
        {
            m_Retired.insert(m_Retired.end(), m_Blocks.begin(), m_Blocks.end());
            m_Blocks.clear();
        }
        m_Used = 0;
    }
    size_t Live() const { return m_Live; }
    size_t BlockCount() const { return m_Blocks.size() + m_Retired.size(); }

private:
    struct Slot
    {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    std::vector<Slot*> m_Blocks;
    std::vector<Slot*> m_Retired; // blocks of records still alive at a reset
    size_t m_Used = 0;
    size_t m_Live = 0;
};
