#pragma once
// Stand-in for the named render-resource registry, replaced by scene rendering support:
// one process-wide registry of resources by name.
#include <cstdint>

class RenderResourceRegistry
{
public:
    // Creates the process-wide registry (once; later calls keep it).
    static RenderResourceRegistry* Create();
    // Null before Create and after Destroy.
    static RenderResourceRegistry* Get();
    static void Destroy();

    // False for an empty name; a name registered again takes the new resource.
    bool Register(const char* name, void* resource);
    void* Find(const char* name) const;
    uint32_t GetCount() const;

private:
    RenderResourceRegistry() = default;
    struct Entries;
    Entries* m_entries = nullptr;
};
