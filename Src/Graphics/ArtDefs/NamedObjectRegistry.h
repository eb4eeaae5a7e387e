#pragma once
// Art objects that rendering systems share by fixed name ("ColorKey", "GameLighting", ...),
// keyed by the name's 32-bit FNV-1a hash. Names are not kept, so two names of one hash share
// an entry; the first registration of a key wins. The map takes no lock: systems register
// while they load and the art-definition manager looks names up while it resolves.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

class NamedObjectRegistry
{
public:
    virtual ~NamedObjectRegistry() = default;
    // Null when nothing is registered under the name.
    virtual void* Find(const char* name) const = 0;
    virtual void Register(const char* name, void* object) = 0;

    // The program's one registry, made on first use.
    static NamedObjectRegistry& Get();
};

class NamedObjectMap final : public NamedObjectRegistry
{
public:
    explicit NamedObjectMap(int32_t creatorValue);
    ~NamedObjectMap() override = default;

    void* Find(const char* name) const override;
    void Register(const char* name, void* object) override;

    int32_t GetCreatorValue() const { return m_nCreatorValue; }
    size_t GetCount() const { return m_Entries.size(); }
    float GetMaxLoadFactor() const { return m_Entries.max_load_factor(); }

private:
    std::unordered_map<uint32_t, void*> m_Entries;
    int32_t m_nCreatorValue;
};
