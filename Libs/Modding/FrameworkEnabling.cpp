// Enabling and disabling mods with their relationship checks, and the enabled mods' settings in
// load order.
#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/LoadOrder.h"
#include "Modding/ProcedureCalls.h"

#include <algorithm>

namespace Modding
{
namespace
{
// The sort has to come first, because std::unique drops only neighbouring duplicates: {7, 3, 7}
// becomes {3, 7, 7} and then {3, 7}. The caller's order is lost.
void SortUniqueRows(RowIdList& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Appends the resolved row ids of the mods' dependencies, walked recursively.
void AppendDependencies(IFramework& framework, ModAssociationService& association, const RowIdList& mods,
                        RowIdList& out)
{
    // out must be a different list from mods, since push_back could reallocate the vector this
    // loop is walking. Callers pass a copy.
    for (uint32_t mod : mods)
    {
        ModRelationshipList records;
        association.GetDependencies(mod, records, true);
        for (const ModRelationship& record : records)
        {
            // A dependency whose id resolves to no row is left out and does not stop the walk.
            uint32_t other = 0;
            if (framework.GetFirstModRowIdByModId(record.otherModId.c_str(), other))
                out.push_back(other);
        }
    }
}

// Runs a one-parameter procedure for each mod; false when it is missing or any run fails.
bool RunForEach(IFramework& framework, ModdingProcedure procedure, const RowIdList& mods)
{
    Database::DatabaseQuery* query = FindProcedure(&framework, procedure);
    if (!query)
        return false;
    // A failure is remembered but the loop goes on, so false can mean that some of the mods were
    // changed.
    bool all = true;
    for (uint32_t mod : mods)
    {
        // The query object is reused, and SQLite accepts new bindings only on a statement that has
        // been reset.
        query->Reset();
        if (!BindRowId(query, 1, mod) || !query->Execute())
            all = false;
    }
    query->Reset();
    return all;
}
} // namespace

bool Framework::EnableMod(uint32_t modRowId, bool includeDependencies)
{
    return EnableMods(RowIdList{modRowId}, includeDependencies);
}

bool Framework::EnableMods(const RowIdList& mods, bool includeDependencies)
{
    RowIdList set = mods;
    if (includeDependencies)
    {
        if (ModAssociationService* association = GetModAssociationService())
            AppendDependencies(*this, *association, mods, set);
        SortUniqueRows(set);
    }
    // Dependencies are already in set, so the check is told not to add them again.
    if (CanEnableMods(set, false, nullptr, nullptr) != kModSetOk)
        return false;
    return RunForEach(*this, kEnableModByModRowId, set);
}

int32_t Framework::CanEnableMod(uint32_t modRowId, bool includeDependencies, ModRelationshipList* problems,
                                ModRelationshipList* dependents)
{
    return CanEnableMods(RowIdList{modRowId}, includeDependencies, problems, dependents);
}

int32_t Framework::CanEnableMods(const RowIdList& mods, bool includeDependencies, ModRelationshipList* problems,
                                 ModRelationshipList* dependents)
{
    if (ModAssociationService* association = GetModAssociationService())
    {
        RowIdList set = mods;
        if (includeDependencies)
            AppendDependencies(*this, *association, mods, set);
        // The check concerns the state after enabling, so mods already on are added: with 5
        // enabled and 9 requested, {5, 9} is checked.
        ListEnabledMods(set);
        // A requested mod that is already enabled now appears twice and must count once.
        SortUniqueRows(set);
        return association->CheckModSet(set, problems, dependents);
    }
    // Without an association service, the test left is whether another row with the same mod id is
    // already enabled.
    for (uint32_t mod : mods)
    {
        // An enabled mod would otherwise find its own id enabled and be reported as a duplicate of
        // itself.
        if (IsModEnabled(mod))
            continue;
        std::string modId;
        if (GetModIdByModRowId(mod, modId) && IsModIdEnabled(modId.c_str()))
            return kModSetDuplicateModId;
    }
    return kModSetOk;
}

bool Framework::DisableMod(uint32_t modRowId)
{
    return DisableMods(RowIdList{modRowId});
}

bool Framework::DisableMods(const RowIdList& mods)
{
    if (CanDisableMods(mods, nullptr, nullptr) != kModSetOk)
        return false;
    // Every run happens; a missing procedure or a failed run is reported, not hidden.
    return RunForEach(*this, kDisableModByModRowId, mods);
}

int32_t Framework::CanDisableMod(uint32_t modRowId, ModRelationshipList* problems, ModRelationshipList* dependents)
{
    return CanDisableMods(RowIdList{modRowId}, problems, dependents);
}

int32_t Framework::CanDisableMods(const RowIdList& mods, ModRelationshipList* problems, ModRelationshipList* dependents)
{
    ModAssociationService* association = GetModAssociationService();
    // With no service there are no relationships to consult, so nothing stands against disabling.
    if (!association)
        return kModSetOk;
    RowIdList rest;
    ListEnabledMods(rest);
    // Leaves what would remain on: with {2, 5, 8} enabled and {5} to disable, {2, 8} is checked.
    // Requested mods that are not enabled have no effect.
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](uint32_t mod) { return std::find(mods.begin(), mods.end(), mod) != mods.end(); }),
               rest.end());
    return association->CheckModSet(rest, problems, dependents);
}

void Framework::ListSettings(const RowIdList& mods, RowIdList& settings)
{
    for (uint32_t mod : mods)
        ListSettingsByModRowId(mod, settings);
    // The sort receives the whole list, including entries that were in settings before the call.
    SortByLoadOrder(*this, mods, settings, LoadOrderKind::kSettings);
}
} // namespace Modding
