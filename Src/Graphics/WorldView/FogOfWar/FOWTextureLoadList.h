#pragma once
// The textures a fog-look configuration names that are not resident yet: each entry joins once,
// all are read in one batch (their pixels from the temp heap, else the heap) and made into
// textures the look owns, and the list is emptied. It keeps its memory between configurations.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class FOWTextureLoadList
{
public:
    // An entry and the texture made of it.
    using Made = std::pair<const void*, uint16_t>;

    // Joins unless the entry's texture is resident (a handle) or the entry is listed already.
    void Add(const void* entry, uint16_t residentHandle);
    // Reads every listed entry and makes a texture of each (made, in list order); empties the
    // list. False, with nothing made, when the batch does not read.
    bool LoadAll(std::vector<Made>& made);

    bool IsEmpty() const { return m_Entries.empty(); }
    size_t Capacity() const { return m_Entries.capacity(); }

private:
    std::vector<const void*> m_Entries;
};
