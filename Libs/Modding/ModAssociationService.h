#pragma once
// Reads the "Depends" and "References" relationships of mods, checks whether a set of mods can
// be enabled together and orders mods after what they depend on.
#include "Modding/Interfaces.h"

namespace Database
{
class DatabaseQuery;
}

namespace Modding
{
class ModAssociation final : public ModAssociationService
{
public:
    ~ModAssociation() override;
    bool Initialize(IFramework* framework) override;
    bool Shutdown() override;
    int32_t CheckModSet(const RowIdList& mods, ModRelationshipList* problems, ModRelationshipList* dependents) override;
    void SortByDependencies(RowIdList& ordered, const RowIdList& mods) override;
    bool GetDependencies(uint32_t modRowId, ModRelationshipList& records, bool recursive) override;
    bool GetReferences(uint32_t modRowId, ModRelationshipList& records, bool recursive) override;

private:
    void ReleaseQuery();
    bool Read(uint32_t modRowId, const char* relationship, ModRelationshipList& records);
    bool Walk(uint32_t modRowId, const char* relationship, ModRelationshipList& records, bool recursive);

    IFramework* m_framework = nullptr;
    Database::DatabaseQuery* m_query = nullptr;
};
} // namespace Modding
