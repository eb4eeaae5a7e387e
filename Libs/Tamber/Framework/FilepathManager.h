#pragma once
// Where the SDK keeps its files, by kind. Paths use '/' and keep their trailing separator.
// Paths fixed by configuration (overrides) win over paths the application sets; with
// typeToTemp every kind reads the temporary-files path.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class FilepathManager : public StaticSingleton<FilepathManager> {
public:
    enum Type : int32_t { TYPE_TEMP = 0, TYPE_LOG = 1, TYPE_PERM = 2, TYPE_CERTS = 3, TYPE_ALL = 4 };

    FilepathManager();
    ~FilepathManager() override;

    bool init();
    const string& GetPath(Type type);
    // Refused for a type with an override; TYPE_ALL sets types 0-3 and is true only when
    // all four were set.
    bool SetPath(Type type, const string& path);
    void setOverride(Type type, const string& path);
    void setTypeToTemp(bool on) { typeToTemp = on ? 1 : 0; }
    // The configuration keys "overridePathAll", "overridePathTemp", "overridePathLog",
    // "overridePathPerm" and "overrideTypeToTemp". With confine (a server's configuration),
    // an override path is taken only inside a folder the application set for types 0-3.
    // Returns whether the log or the persistent path was overridden.
    bool applyConfig(Container& config, bool confine = false);
    // Absolute and normalised, the path lies in (or is) one of the folders set for types 0-3.
    bool isInsideSetFolder(const string& path);
    // SDK shutdown: both maps emptied, both bytes cleared.
    void reset();

private:
    bool setOne(Type type, const string& path);

    // Held by every reader and writer of the maps: a lookup rearranges the tree.
    CriticalSection m_lock;
    uint8_t initialised = 0;
    map<Type, string> paths;
    map<Type, string> overridePaths;
    uint8_t typeToTemp = 0;
};

} // namespace tamber
