/*
 * Looks up collections and elements by name, id or template hash, and builds and empties the
 * containers that hold them. Elements sit behind pointers in chunked lists, so a lookup within a
 * collection is a linear walk with a cursor. A set has two places to search: its root collections,
 * and the merged collections that m_Index holds per template hash and m_Register lists by bare
 * pointer. Teardown therefore clears the register before the index.
 */
#include "BLP/AssetObjects/ArtDefSet.h"

#include <cstring>

#include "Platform/TextHash.h"

namespace AssetObjects
{
// The first element with the name wins if there are duplicates. A null name gives null, since
// strcmp may not be handed one.
ArtDefElement* ArtDefCollection::FindElement(const char* name) const
{
    ArtDefElement* found = nullptr;
    if (name == nullptr)
        return nullptr;
    for (ChunkCursor c{m_Elements.first, 0}; c.Valid(m_Elements) && found == nullptr; c.Next())
    {
        ArtDefElement* element = *static_cast<ArtDefElement**>(ChunkItem(c.chunk, c.index, sizeof(void*)));
        if (std::strcmp(element->m_Name.c_str(), name) == 0)
            found = element;
    }
    return found;
}

// Elements start with id 0, so until ids are assigned a search for 0 returns the first element.
ArtDefElement* ArtDefCollection::FindElementById(int32_t id) const
{
    for (ChunkCursor c{m_Elements.first, 0}; c.Valid(m_Elements); c.Next())
    {
        ArtDefElement* element = *static_cast<ArtDefElement**>(ChunkItem(c.chunk, c.index, sizeof(void*)));
        if (element->m_nId == id)
            return element;
    }
    return nullptr;
}

bool ArtDefCollection::AppendElement(ArtDefElement* element, const ArenaSource& source)
{
    uint32_t chunkBytes = kFirstElementChunkBytes;
    if (m_Elements.last != nullptr)
    {
        // Recovers the last chunk's byte size from its capacity. With a 32-byte header, 12
        // pointers give 32 + 96 = 128 bytes, so the next chunk asks for 256; from 2,048 on the
        // request stays at 4,096.
        const uint32_t lastBytes = static_cast<uint32_t>(sizeof(Chunk)) + m_Elements.last->capacity * 8u;
        chunkBytes = lastBytes * 2 < kElementChunkBytes ? lastBytes * 2 : kElementChunkBytes;
    }
    void* slot = m_Elements.AppendSlot(sizeof(void*), chunkBytes, source);
    if (slot == nullptr)
        return false;
    *static_cast<ArtDefElement**>(slot) = element;
    return true;
}

void ArtDefCollection::Destroy()
{
    // Elements are built by placement new in arena memory, so nothing else runs their destructors.
    // This has to happen while the list can still be walked, before Forget and Release.
    ForEachElement([](ArtDefElement& element) { element.~ArtDefElement(); });
    m_Elements.Forget();
    m_Second.Forget();
    m_Arena.Release();
    m_CollectionName.Clear();
    m_nId = 0;
    m_nNameId = 0;
}

ArtDefCollection* ArtDefElement::FindChildCollection(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    ArtDefCollection* found = m_ChildCollections.FindIf(
        [name](const ArtDefCollection& c) { return std::strcmp(c.m_CollectionName.c_str(), name) == 0; });
    return found;
}

ArtDefSet::ArtDefSet() : m_Index(8), m_Register(8)
{
    m_Index.max_load_factor(0.7f);
    m_Register.max_load_factor(0.7f);
    GetArtDefSetTypeInfo(); // registers every value kind, so documents can name them
}

ArtDefSet::~ArtDefSet()
{
    m_Register.clear();
    m_Index.clear();
}

void ArtDefSet::Reset()
{
    m_Register.clear();
    m_Index.clear();
    m_RootCollections.Destroy();
    m_TemplateName.Clear();
    m_Version = VersionInfo{};
}

// Searches the index alone, not the root collections. A null template name is looked up under the
// hash of the empty string.
ArtDefCollection* ArtDefSet::FindCollectionById(const char* templateName, int32_t id) const
{
    auto entry = m_Index.find(Platform::HashString(templateName ? templateName : ""));
    if (entry == m_Index.end())
        return nullptr;
    return entry->second.FindIf([id](const ArtDefCollection& c) { return c.m_nId == id; });
}

ArtDefCollection* ArtDefSet::FindCollection(const char* templateName, const char* collectionName) const
{
    if (collectionName == nullptr)
        return nullptr;
    auto entry = m_Index.find(Platform::HashString(templateName ? templateName : ""));
    if (entry == m_Index.end())
        return nullptr;
    return entry->second.FindIf(
        [collectionName](const ArtDefCollection& c) { return c.m_CollectionName == collectionName; });
}

ArtDefElement* ArtDefSet::FindElement(const char* collectionName, const char* elementName) const
{
    if (collectionName == nullptr)
        return nullptr;
    ArtDefElement* found = nullptr;
    // FindIf serves as a loop that can stop early: the lambda returns true once the element is
    // found, so a collection of the right name that lacks the element does not end the search.
    m_RootCollections.FindIf([&](const ArtDefCollection& c) {
        if (c.m_CollectionName == collectionName)
            found = c.FindElement(elementName);
        return found != nullptr;
    });
    for (auto it = m_Register.begin(); found == nullptr && it != m_Register.end(); ++it)
        if ((*it)->m_CollectionName == collectionName)
            found = (*it)->FindElement(elementName);
    return found;
}
} // namespace AssetObjects
