#pragma once
// Typed access to the map settings of a game configuration (the map under MAP_ROOT). Holds no
// values; a null map (never bound) gives every getter its default and makes setters do nothing.
#include <cstddef>
#include <cstdint>

namespace Data
{
class TypedVariantManager;
class TypedVariantMap;
} // namespace Data

class MapConfiguration
{
public:
    static void RegisterKeyNames(Data::TypedVariantManager& registry);

    // Binds to the map under MAP_ROOT, creating it (or replacing a value that is not a map).
    void Bind(Data::TypedVariantMap* root);
    Data::TypedVariantMap* GetMap() const { return m_pMap; }

    const char* GetMapName() const;
    uint32_t GetRandomSeed() const;
    uint32_t GetMapSize() const;
    void SetMapSize(uint32_t size);
    // Copies the script file name (UTF-8) into buffer; false with "" when there is none or it
    // does not fit (a cut name would name another file).
    bool GetScript(char* buffer, size_t size) const;
    void SetScript(const char16_t* script);
    // The major-player bounds announce a change (queued whether tracking is on or off).
    uint32_t GetMinMajorPlayers() const;
    void SetMinMajorPlayers(uint32_t count);
    uint32_t GetMaxMajorPlayers() const;
    void SetMaxMajorPlayers(uint32_t count);
    uint32_t GetMinMinorPlayers() const;
    void SetMinMinorPlayers(uint32_t count);
    uint32_t GetMaxMinorPlayers() const;
    void SetMaxMinorPlayers(uint32_t count);

private:
    Data::TypedVariantMap* m_pRoot = nullptr;
    Data::TypedVariantMap* m_pMap = nullptr;
};

namespace ConfigurationBinding
{
// The nested map under key in parent. When the key is absent, or holds something that is not
// a map (a damaged save or peer), a fresh map with the manager takes its place; the
// replacement is logged. Null only when parent is null or memory runs out.
Data::TypedVariantMap* BindContainer(Data::TypedVariantMap* parent, uint32_t key, Data::TypedVariantManager* manager);
// Gives the map and every container nested in it the manager. A copied tree otherwise keeps
// the managers of the tree it came from, which may be gone by the time the copy is freed.
void AdoptManager(Data::TypedVariantMap& map, Data::TypedVariantManager* manager);
} // namespace ConfigurationBinding
