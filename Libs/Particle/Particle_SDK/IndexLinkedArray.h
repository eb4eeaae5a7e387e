#pragma once
// An array of records, each starting with a free-list link and a word whose bit 31 marks it in
// use and whose low 31 bits link the active list (creation order). Indices stay valid while a
// record lives; a freed record goes to the front of the free list when its index is below the
// front's, else right after the front, so low indices are reused first.
#include <cstdint>
#include <vector>

namespace Particle
{
inline constexpr uint32_t kListEnd = 0xFFFFFFF;

struct IndexLinkedRecord
{
    uint32_t freeLink = kListEnd;
    uint32_t listLink = kListEnd; // bit 31: in use
};

template <class Record> class IndexLinkedArray
{
public:
    static constexpr uint32_t kInUse = 0x80000000u;

    void Reserve(uint32_t count) { m_records.reserve(count); }
    uint32_t Size() const { return uint32_t(m_records.size()); }
    const Record* Data() const { return m_records.data(); }
    Record& operator[](uint32_t index) { return m_records[index]; }
    const Record& operator[](uint32_t index) const { return m_records[index]; }
    bool InUse(int64_t index) const
    {
        return index >= 0 && index < int64_t(m_records.size()) && (m_records[size_t(index)].listLink & kInUse) != 0;
    }
    uint32_t First() const { return m_first; }
    uint32_t Next(uint32_t index) const { return m_records[index].listLink & ~kInUse; }

    // A fresh record linked at the end of the active list.
    uint32_t Take() { return Take(Record{}); }
    // The same holding the value (its links are the array's).
    uint32_t Take(const Record& value)
    {
        uint32_t index = m_free;
        if (index != kListEnd)
        {
            m_free = m_records[index].freeLink;
            m_records[index] = value;
        }
        else
        {
            index = uint32_t(m_records.size());
            if (m_records.size() == m_records.capacity())
                m_records.reserve(m_records.empty() ? 16 : m_records.size() * 2);
            m_records.push_back(value);
        }
        return LinkAtEnd(index);
    }

    // The same with its fields written in place by fill(record): a record built apart and copied
    // in is read back in wide loads before its narrow stores have landed, a stall on every take.
    template <class Fill> uint32_t TakeFilled(Fill&& fill)
    {
        uint32_t index = m_free;
        Record* record;
        if (index != kListEnd)
        {
            record = &m_records[index];
            m_free = record->freeLink;
            *record = Record{};
        }
        else
        {
            index = uint32_t(m_records.size());
            if (m_records.size() == m_records.capacity())
                m_records.reserve(m_records.empty() ? 16 : m_records.size() * 2);
            record = &m_records.emplace_back();
        }
        fill(*record);
        return LinkAtEnd(index);
    }

    // Marks the taken record in use and appends it to the active list.
    uint32_t LinkAtEnd(uint32_t index)
    {
        m_records[index].freeLink = kListEnd;
        m_records[index].listLink = kInUse | kListEnd;
        if (m_last == kListEnd)
            m_first = index;
        else
            m_records[m_last].listLink = kInUse | index;
        m_last = index;
        return index;
    }

    // Unlinks the record (previous: its predecessor in the active list, or kListEnd).
    void Unlink(uint32_t index, uint32_t previous)
    {
        const uint32_t next = Next(index);
        if (previous == kListEnd)
            m_first = next;
        else
            m_records[previous].listLink = kInUse | next;
        if (m_last == index)
            m_last = previous;
        m_records[index].listLink = kListEnd;
        if (m_free == kListEnd || index < m_free)
        {
            m_records[index].freeLink = m_free;
            m_free = index;
        }
        else
        {
            m_records[index].freeLink = m_records[m_free].freeLink;
            m_records[m_free].freeLink = index;
        }
    }

    // Unlinks every record for which drop(record) is true, in list order.
    template <class Drop> void UnlinkIf(Drop drop)
    {
        uint32_t previous = kListEnd;
        for (uint32_t i = m_first; i != kListEnd;)
        {
            const uint32_t next = Next(i);
            if (drop(i))
                Unlink(i, previous);
            else
                previous = i;
            i = next;
        }
    }

    void Clear()
    {
        m_records.clear();
        m_first = m_last = m_free = kListEnd;
    }

private:
    std::vector<Record> m_records;
    uint32_t m_first = kListEnd;
    uint32_t m_last = kListEnd;
    uint32_t m_free = kListEnd;
};
} // namespace Particle
