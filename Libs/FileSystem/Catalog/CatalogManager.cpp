/*
 * Two globals hold the process's catalogs: the base catalog and a list of registered ones, both
 * owned here and deleted on teardown. Lookups, enumeration and the root listing all run through
 * VisitInSearchOrder, so they agree on precedence. Without a base catalog these queries return
 * nothing, even when other catalogs are registered.
 */
#include "FileSystem/Catalog/CatalogManager.h"

#include <algorithm>

#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/NameTables.h"

namespace FileSystem
{
namespace CatalogManager
{
namespace
{
Catalog* g_pBase = nullptr;
std::vector<Catalog*>* g_pRegistered = nullptr; // registration order; created on first use
} // namespace

// The block sizes matter only to the call that creates the tables, so custom values must be given
// before a catalog creates them with the defaults.
bool InitializeNameTables(uint32_t nameBlockChars, uint32_t folderBlockChars, uint32_t nameTableCapacity)
{
    return NameTables::Initialize(nameBlockChars, folderBlockChars, nameTableCapacity);
}

// Catalog entries point at name text held in these tables, so the catalogs should be destroyed
// first.
void ShutdownNameTables()
{
    NameTables::Shutdown();
}

Catalog* CreateBaseCatalog(const char16_t* root, uint32_t flags)
{
    if (g_pBase != nullptr)
    {
        delete g_pBase;
        g_pBase = nullptr;
        DestroyAll(true);
    }
    g_pBase = new Catalog(root, flags);
    g_pBase->SetName(u"Base");
    return g_pBase;
}

Catalog* GetBaseCatalog()
{
    return g_pBase;
}

Catalog* CreateCatalog(const char16_t* root, uint32_t flags)
{
    Catalog* catalog = new Catalog(root, flags);
    Register(catalog);
    return catalog;
}

void Register(Catalog* catalog)
{
    if (catalog == nullptr)
        return;
    if (g_pRegistered == nullptr)
        g_pRegistered = new std::vector<Catalog*>;
    // A catalog listed twice would be deleted twice by DestroyAll.
    if (std::find(g_pRegistered->begin(), g_pRegistered->end(), catalog) == g_pRegistered->end())
        g_pRegistered->push_back(catalog);
}

void DestroyCatalog(Catalog* catalog, bool deleteIt)
{
    if (g_pRegistered == nullptr || catalog == nullptr)
        return;
    auto it = std::find(g_pRegistered->begin(), g_pRegistered->end(), catalog);
    if (it == g_pRegistered->end())
        return;
    // The pointer leaves the list before the delete, so the list never holds a dead catalog. With
    // deleteIt false, ownership passes to the caller.
    g_pRegistered->erase(it);
    if (deleteIt)
        delete catalog;
}

void DestroyAll(bool freeList)
{
    if (g_pRegistered == nullptr)
        return;
    for (Catalog* catalog : *g_pRegistered)
        delete catalog;
    g_pRegistered->clear();
    if (freeList)
    {
        delete g_pRegistered;
        g_pRegistered = nullptr;
    }
}

void Shutdown()
{
    if (g_pBase == nullptr)
        return;
    delete g_pBase;
    g_pBase = nullptr;
    DestroyAll(true);
}

namespace
{
// Newest registered first, then the base catalog; stops when visit returns true.
template <typename F> void VisitInSearchOrder(F&& visit)
{
    // With A registered before B, the order is B, A, base. The base catalog is dereferenced
    // unchecked, so callers test g_pBase first.
    if (g_pRegistered != nullptr)
        for (auto it = g_pRegistered->rbegin(); it != g_pRegistered->rend(); ++it)
            if (visit(**it))
                return;
    visit(*g_pBase);
}
} // namespace

int FindFile(const char16_t* path, char16_t* out, uint32_t outChars)
{
    if (out != nullptr && outChars > 0)
        out[0] = 0;
    if (g_pBase == nullptr || path == nullptr || path[0] == 0)
        return 0;
    const CatalogEntry* hit = nullptr;
    VisitInSearchOrder([&](const Catalog& catalog) {
        hit = catalog.FindEntry(path);
        return hit != nullptr;
    });
    if (hit == nullptr)
        return 0;
    // The first hit is final: if its path does not fit, the result is 0 and older catalogs are not
    // tried.
    return hit->GetFullPath(out, outChars) ? 1 : 0;
}

uint32_t Enumerate(std::vector<CatalogEntry*>& outEntries, const char16_t* patterns)
{
    if (g_pBase == nullptr)
        return 0;
    uint32_t added = 0;
    VisitInSearchOrder([&](const Catalog& catalog) {
        added += catalog.Enumerate(outEntries, patterns);
        // Returning false keeps the visit going, so a name held by two catalogs is appended once
        // for each.
        return false;
    });
    return added;
}

} // namespace CatalogManager
} // namespace FileSystem

namespace FileSystem::CatalogManager
{
std::vector<std::u16string> GetMountedRoots()
{
    std::vector<std::u16string> roots;
    if (g_pBase == nullptr)
        return roots;
    VisitInSearchOrder([&roots](Catalog& catalog) {
        // The strings are copied, so the result stays valid after a catalog is destroyed.
        for (uint32_t i = 0; i < catalog.GetRootCount(); ++i)
            roots.emplace_back(catalog.GetRoot(i));
        return false;
    });
    return roots;
}
} // namespace FileSystem::CatalogManager
