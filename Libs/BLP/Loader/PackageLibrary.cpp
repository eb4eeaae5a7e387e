/*
 * Keeps a table from name hashes to package entries and the counted references handed out for
 * them. Link merges the packages' entry maps into the table, marks the big data that the winning
 * entries need, lets the library load it, and only then replaces outdated references and creates
 * new ones. UnlinkPackage empties a package's rows but leaves them in the table, where the next
 * Link refills or removes them. Derived libraries take part through the virtual calls made at
 * fixed points of both.
 */
#include "BLP/Loader/PackageLibrary.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"

namespace BLP
{
PackageLibrary::PackageLibrary() = default;

PackageLibrary::~PackageLibrary()
{
    // The arrays' rows lie in the arena's pages, so the arrays forget them before the pages go.
    m_Entries.Reset();
    m_Packages.Reset();
    m_Arena.Release();
}

bool PackageLibrary::AcceptPackage(const uint8_t*)
{
    return true;
}

PackageEntryRef* PackageLibrary::AllocateEntry(PackageAssetEntry*)
{
    // FreeEntry deletes exactly this type, which has no virtual destructor: a library that
    // allocates a larger reference must override both.
    return new PackageEntryRef();
}

void PackageLibrary::FreeEntry(PackageEntryRef* reference)
{
    delete reference;
}

PackageEntryRef* PackageLibrary::FindEntry(const char* name) const
{
    return FindEntryByHash(HashName(name));
}

PackageEntryRef* PackageLibrary::FindEntryByHash(uint32_t hash) const
{
    for (const EntrySlot& slot : m_Entries)
    {
        if (slot.nameHash == hash)
            return slot.reference;
    }
    return nullptr;
}

void PackageLibrary::AddPackage(PackageRecord* record)
{
    m_Packages.PushBack(record);
}

void PackageLibrary::RemovePackage(PackageRecord* record)
{
    for (uint32_t i = 0; i < m_Packages.Size(); ++i)
    {
        if (m_Packages[i] == record)
        {
            // Order is kept because it decides which package wins a name in Link.
            m_Packages.EraseOrdered(i);
            return;
        }
    }
}

void PackageLibrary::DropReference(PackageEntryRef* reference)
{
    // Several rows may hold one reference. With two names for one entry the count is 2, and only
    // the second drop releases and frees it.
    if (--reference->m_nCount == 0)
    {
        ReleaseEntry(reference);
        FreeEntry(reference);
    }
}

void PackageLibrary::Link()
{
    // The table takes every package's entry map in package order: a later package (and within
    // one map a later row) wins a name.
    for (PackageRecord* record : m_Packages)
    {
        const Package* package = record->m_pHeaderObject;
        if (package == nullptr)
            continue;
        record->ResetBigDataBits(*package);
        for (const Package::EntryMap& row : package->m_Entries)
        {
            EntrySlot* found = nullptr;
            // Rows emptied by UnlinkPackage still carry their hash, so a package that has the name
            // takes the row over.
            for (EntrySlot& slot : m_Entries)
            {
                if (slot.nameHash == row.nNameHash)
                {
                    found = &slot;
                    break;
                }
            }
            if (found != nullptr)
            {
                found->record = record;
                found->entry = row.pEntry.Get();
            }
            else
                m_Entries.PushBack({row.nNameHash, record, row.pEntry.Get(), nullptr});
        }
    }

    // Runs after all maps are merged, so an entry that lost its name to a later package sets no
    // bits through that row. If packages A and B both have a name, only B's entry counts for it.
    for (uint32_t i = 0; i < m_Entries.Size();)
    {
        EntrySlot& slot = m_Entries[i];
        if (slot.record == nullptr)
        {
            // The last row moves into this place, so i stays put to examine it next.
            m_Entries.EraseSwapLast(i);
            continue;
        }
        // The dependency pairs come from the file: SetBigDataBit ignores those that name no
        // block of the package.
        if (slot.entry != nullptr)
        {
            for (const BigDataDependency& dependency : slot.entry->m_BigData)
                slot.record->SetBigDataBit(dependency.eType, dependency.nIndex);
        }
        ++i;
    }

    LoadResources();

    for (EntrySlot& slot : m_Entries)
    {
        // A row that changed packages gives up its reference here and gets another below. One that
        // kept its record keeps its reference, even if its entry pointer is new.
        if (slot.reference != nullptr && slot.reference->m_pRecord != slot.record)
        {
            DropReference(slot.reference);
            slot.reference = nullptr;
        }
    }

    for (uint32_t i = 0; i < m_Entries.Size(); ++i)
    {
        EntrySlot& slot = m_Entries[i];
        if (slot.reference != nullptr)
            continue;
        // Names of one entry object share its reference (rows without an entry share nothing).
        PackageEntryRef* shared = nullptr;
        for (const EntrySlot& other : m_Entries)
        {
            if (slot.entry != nullptr && other.reference != nullptr && other.entry == slot.entry)
            {
                shared = other.reference;
                break;
            }
        }
        if (shared != nullptr)
        {
            ++shared->m_nCount;
            slot.reference = shared;
            continue;
        }
        PackageEntryRef* reference = AllocateEntry(slot.entry);
        // The row stays without a reference, and the next Link tries again.
        if (reference == nullptr)
            continue;
        reference->m_nNameHash = slot.nameHash;
        reference->m_pName = slot.entry != nullptr ? slot.entry->m_Name.c_str() : nullptr;
        reference->m_pRecord = slot.record;
        reference->m_nCount = 1;
        slot.reference = reference;
        // Called once per new reference, after its fields are set; rows that share a reference do
        // not call it again.
        CreateEntry(reference, slot.entry);
    }

    FinishLoad();
}

void PackageLibrary::UnlinkPackage(PackageRecord* record)
{
    // Runs while the package's rows and references are still intact; UnloadPackage follows once no
    // row points at the record.
    BeforePackageUnload(record);
    for (EntrySlot& slot : m_Entries)
    {
        if (slot.record != record)
            continue;
        if (slot.reference != nullptr)
            DropReference(slot.reference);
        slot.reference = nullptr;
        slot.entry = nullptr;
        slot.record = nullptr;
    }
    UnloadPackage(record);
}
} // namespace BLP
