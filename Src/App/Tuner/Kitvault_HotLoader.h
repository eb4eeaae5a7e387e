#pragma once
// Turns a hot-load request ("ARTDEF:a;ARTDEF:b#BLP:p#DEPENDENCY:/path/file") into one batch
// and raises it at once, so the reply goes out only after the reload. Dependency files must
// be existing files inside the asset roots; the folders they sit in are the service's
// temporary workspaces, recorded and named in the log but never deleted here (cleaning them
// up is the service's job).
#include <set>
#include <string>
#include <vector>

#include "App/Tuner/HotLoadBatch.h"

class KitvaultHotLoader
{
public:
    // Resolves each root (links followed); roots that do not exist are dropped.
    void SetAssetRoots(const std::vector<std::string>& roots);
    // The folders mounted in the file catalogs.
    void SetAssetRootsFromCatalogs();
    const std::vector<std::string>& GetAssetRoots() const { return m_AssetRoots; }

    // False (nothing raised) when a dependency was refused.
    bool ProcessRequest(const char* text);
    bool ParseRequest(const char* text, HotLoadBatch& batch);

    // At shut-down: names every recorded workspace in the log, deleting nothing.
    void LeaveWorkspaces();
    const std::set<std::u16string>& GetWorkspaces() const { return m_Workspaces; }

private:
    friend struct KitvaultHandlers;
    void AddArtDef(const std::string& name, HotLoadBatch& batch);
    void AddBLP(const std::string& name, HotLoadBatch& batch);
    bool AddDependency(const std::string& path, HotLoadBatch& batch);

    std::set<std::u16string> m_Workspaces;
    std::vector<std::string> m_AssetRoots; // resolved
};
