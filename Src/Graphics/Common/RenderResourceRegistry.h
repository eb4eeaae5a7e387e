#pragma once
// The program's named render resources (the texture sources among them): one process-wide
// table keyed by the FNV-1a hash of the name (Platform::HashString), open addressed and grown
// past a load factor of 0.7. The first object registered under a name stays; a second name
// with a hash already taken is refused with a "Renderer.log" line, so a lookup never finds
// another name's object. An object that goes away unregisters itself.
#include <cstdint>

class RenderResourceRegistry
{
public:
    // Creates the process-wide registry (once; later calls keep it).
    static RenderResourceRegistry* Create();
    // Null before Create and after Destroy.
    static RenderResourceRegistry* Get();
    static void Destroy();

    // True when the object was added; false for an empty name, a null object, a name already
    // registered (the first object stays) and a name whose hash another name holds.
    bool Register(const char* name, void* resource);
    // Drops every name of an object that is going away, so the name can take its successor.
    void Unregister(const void* resource);
    // The object registered under exactly this name, or null.
    void* Find(const char* name) const;
    uint32_t GetCount() const;
    // Slots in the table (a power of two; at most 70 % of them are used).
    uint32_t GetCapacity() const;

private:
    RenderResourceRegistry() = default;
    ~RenderResourceRegistry();
    struct Entries;
    Entries* m_entries = nullptr;
};
