/*
 * Answers questions about mod relationships from one prepared query that all reads share. Read
 * fetches the direct records of one mod, Walk follows them from mod to mod, and GetDependencies
 * and GetReferences choose the relationship. CheckModSet uses the recursive walk to find what a
 * set lacks, while SortByDependencies turns direct records into row ids for the free sorting
 * function. Initialize must have prepared the query, or reads give no records.
 */
#include "Modding/ModAssociationService.h"

#include "Database/Database.h"
#include "Modding/LoadOrder.h"
#include "Modding/ProcedureCalls.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace Modding
{
namespace
{
constexpr const char* kRelationshipQuery =
    "SELECT OtherModId, OtherModTitle from ModRelationships where ModRowId = ? and Relationship = ?";

// For problems and dependents that are known by row id alone; the other fields keep their
// defaults.
ModRelationship RowOnly(uint32_t modRowId)
{
    ModRelationship record;
    record.modRowId = modRowId;
    return record;
}

// CheckModSet relies on both effects: sorted order for the binary search, and unique entries for
// the size comparison.
void SortUnique(RowIdList& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}
} // namespace

ModAssociation::~ModAssociation()
{
    ReleaseQuery();
}

// Clearing the pointer lets Shutdown and then the destructor both call this while the query is
// released once.
void ModAssociation::ReleaseQuery()
{
    if (m_query)
        m_query->Release();
    m_query = nullptr;
}

// Drops a previous query before preparing a new one. It returns true even without a database;
// reads then return false because m_query is null.
bool ModAssociation::Initialize(IFramework* framework)
{
    m_framework = framework;
    if (framework)
    {
        ReleaseQuery();
        if (Database::IDatabaseConnection1* db = framework->GetDatabase())
            m_query = db->Prepare(kRelationshipQuery);
    }
    return true;
}

bool ModAssociation::Shutdown()
{
    ReleaseQuery();
    m_framework = nullptr;
    return true;
}

// Appends to records. False means there is no query; a failed binding still returns true, with
// nothing added.
bool ModAssociation::Read(uint32_t modRowId, const char* relationship, ModRelationshipList& records)
{
    if (!m_query)
        return false;
    // SQLite refuses new bindings on a statement that is still being stepped, so it is reset
    // first. The reset at the end stops it from holding its read open.
    m_query->Reset();
    if (BindRowId(m_query, 1, modRowId) && m_query->BindText(2, relationship))
    {
        while (m_query->Step())
        {
            ModRelationship record;
            if (!ReadText(m_query, 0, record.otherModId))
                continue;
            // The title is optional, so a failed read does not drop the record.
            ReadText(m_query, 1, record.otherModTitle);
            records.push_back(std::move(record));
        }
    }
    m_query->Reset();
    return true;
}

bool ModAssociation::Walk(uint32_t modRowId, const char* relationship, ModRelationshipList& records, bool recursive)
{
    if (!m_query)
        return false;
    // Every mod is walked once, so cyclic relationships end; each record is still output.
    std::unordered_set<uint32_t> visited{modRowId};
    auto walk = [&](auto& self, uint32_t mod) -> void {
        ModRelationshipList direct;
        // All direct records are collected before going deeper, because the nested Read resets and
        // rebinds the same query.
        Read(mod, relationship, direct);
        for (ModRelationship& record : direct)
        {
            // Output comes before the visited check. If A needs B and C, and both need D, the
            // records are B, D, C, D.
            records.push_back(record);
            if (!recursive || !m_framework)
                continue;
            uint32_t other = 0;
            // An id that resolves to no mod has been output above but cannot be followed.
            if (m_framework->GetFirstModRowIdByModId(record.otherModId.c_str(), other) && visited.insert(other).second)
                self(self, other);
        }
    };
    walk(walk, modRowId);
    return true;
}

bool ModAssociation::GetDependencies(uint32_t modRowId, ModRelationshipList& records, bool recursive)
{
    return Walk(modRowId, "Depends", records, recursive);
}

bool ModAssociation::GetReferences(uint32_t modRowId, ModRelationshipList& records, bool recursive)
{
    return Walk(modRowId, "References", records, recursive);
}

// Either output list may be null. Their entries do not pair up by index: one missing mod gives one
// problem but a dependent for each mod that needs it.
int32_t ModAssociation::CheckModSet(const RowIdList& mods, ModRelationshipList* problems,
                                    ModRelationshipList* dependents)
{
    int32_t code = kModSetOk;
    if (!m_framework)
        return code;

    // Two rows of one mod id.
    std::vector<std::string> seen;
    for (uint32_t mod : mods)
    {
        std::string modId;
        if (!m_framework->GetModIdByModRowId(mod, modId))
            continue;
        // The first duplicate ends the check, and its row goes into both lists.
        if (std::find(seen.begin(), seen.end(), modId) != seen.end())
        {
            if (problems)
                problems->push_back(RowOnly(mod));
            if (dependents)
                dependents->push_back(RowOnly(mod));
            return kModSetDuplicateModId;
        }
        seen.push_back(std::move(modId));
    }

    RowIdList needed;
    std::map<uint32_t, RowIdList> neededBy;
    for (uint32_t mod : mods)
    {
        // Each mod counts as needed itself, so needed contains the whole set and any surplus is a
        // mod outside it.
        needed.push_back(mod);
        ModRelationshipList records;
        GetDependencies(mod, records, true);
        for (ModRelationship& record : records)
        {
            // The lookup writes the row id into the record, to be used just below.
            if (m_framework->GetFirstModRowIdByModId(record.otherModId.c_str(), record.modRowId))
            {
                needed.push_back(record.modRowId);
                if (dependents)
                    neededBy[record.modRowId].push_back(mod);
            }
            else
            {
                // No mod has this id, so the record itself is reported, keeping its id and title.
                code = kModSetMissingDependency;
                if (problems)
                    problems->push_back(record);
                if (dependents)
                    dependents->push_back(RowOnly(mod));
            }
        }
    }

    RowIdList set = mods;
    SortUnique(set);
    SortUnique(needed);
    // With mods {5, 7} where 5 needs 9, needed is {5, 7, 9}. The sizes differ, 9 becomes a problem
    // and 5 its dependent.
    if (mods.size() != needed.size())
    {
        code = kModSetMissingDependency;
        for (uint32_t mod : needed)
        {
            if (std::binary_search(set.begin(), set.end(), mod))
                continue;
            if (problems)
                problems->push_back(RowOnly(mod));
            if (dependents)
            {
                auto found = neededBy.find(mod);
                if (found != neededBy.end())
                    for (uint32_t member : found->second)
                        dependents->push_back(RowOnly(member));
            }
        }
    }
    return code;
}

// Uses direct relationships only. If A needs B and B needs C, but B is not in mods, nothing forces
// A after C.
void ModAssociation::SortByDependencies(RowIdList& ordered, const RowIdList& mods)
{
    std::vector<RowIdList> targets(mods.size());
    for (size_t i = 0; i < mods.size(); ++i)
    {
        ModRelationshipList records;
        GetReferences(mods[i], records, false);
        GetDependencies(mods[i], records, false);
        for (const ModRelationship& record : records)
        {
            uint32_t other = 0;
            if (m_framework && m_framework->GetFirstModRowIdByModId(record.otherModId.c_str(), other))
                targets[i].push_back(other);
        }
        // A mod that is both referenced and depended on would otherwise be listed twice.
        SortUnique(targets[i]);
    }
    Modding::SortByDependencies(ordered, mods, targets);
}
} // namespace Modding
