#pragma once
// Stand-in for the unit culture lookup of the art definitions, replaced by the unit culture
// map of the art definitions and asset subsystem: a small table from a player's configured
// type hash to its culture hash, filled by tests. An entry whose culture is 0 answers 0.
#include <cstdint>

class UnitCultureMap
{
public:
    static UnitCultureMap& Get();

    // False when the type has no entry (culture untouched).
    bool Find(uint32_t typeHash, uint32_t* culture) const;
    // Adds or replaces the entry; false when the table is full.
    bool Set(uint32_t typeHash, uint32_t culture);
    void Clear();

private:
    struct Entry
    {
        uint32_t m_uType;
        uint32_t m_uCulture;
    };
    static constexpr uint32_t kCapacity = 64;
    Entry m_aEntries[kCapacity] = {};
    uint32_t m_uCount = 0;
};
