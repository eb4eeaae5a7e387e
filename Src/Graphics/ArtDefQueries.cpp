/*
 * Scans the merged set's index one template at a time and stops at the first hit, so a name held
 * by two templates resolves to whichever the index yields first.
 */
#include "Graphics/ArtDefQueries.h"

#include "BLP/AssetObjects/ArtDefSet.h"

const AssetObjects::ArtDefCollection* FindRootCollection(const AssetObjects::ArtDefSet& set, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const auto& [templateHash, collections] : set.m_Index)
    {
        if (const AssetObjects::ArtDefCollection* found = collections.FindIf(
                [name](const AssetObjects::ArtDefCollection& collection) { return collection.m_CollectionName == name; }))
            return found;
    }
    return nullptr;
}
