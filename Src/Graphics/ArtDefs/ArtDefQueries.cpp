/*
 * Walks a merged set for callers that know a name but not its template. The look-ups chain: the
 * collection found by the first can go straight into the second, null included, and an element's
 * fields feed the third. The results point into the set's own data, so they must not outlive it.
 */
#include "Graphics/ArtDefs/ArtDefQueries.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"

const AssetObjects::ArtDefCollection* FindRootCollection(const AssetObjects::ArtDefSet& set, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The index is grouped by template, so several templates may hold a collection of this name;
    // index order decides which one is returned.
    for (const auto& [templateHash, collections] : set.m_Index)
    {
        if (const AssetObjects::ArtDefCollection* found =
                collections.FindIf([name](const AssetObjects::ArtDefCollection& collection) {
                    return collection.m_CollectionName == name;
                }))
            return found;
    }
    return nullptr;
}

const AssetObjects::ArtDefElement* FirstElement(const AssetObjects::ArtDefCollection* collection)
{
    const AssetObjects::ArtDefElement* first = nullptr;
    if (collection != nullptr)
        collection->ForEachElement([&first](const AssetObjects::ArtDefElement& element) {
            // The callback cannot end the visit, so later elements are passed over here.
            if (first == nullptr)
                first = &element;
        });
    return first;
}

const char* FindReferencedName(const AssetObjects::ValueSet& fields, const char* valueName)
{
    const AssetObjects::Value* value = fields.FindValue(valueName);
    if (value == nullptr)
        return nullptr;
    // The cast below is valid for this value type only, so a mismatch has to end here.
    if (value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
    {
        AssetObjects::ReportMistypedRead(fields, *value, AssetObjects::ValueType::ARTDEF_REF);
        return nullptr;
    }
    const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*value);
    const AssetObjects::String& name =
        reference.m_pElement != nullptr ? reference.m_pElement->m_Name : reference.m_ElementName;
    return name.IsEmpty() ? nullptr : name.c_str();
}
