#pragma once
// Every name the package writer turns into a hash, kept so that two different names that
// share a hash (and would silently alias in the renderer's lookups) are reported.
#include <cstdint>

namespace Types
{
class ChunkAllocator;
}

namespace VYK
{

// The names hashed for one package, in hashing order, repeats included. Chunks of 4,096
// bytes come from the writer's arena and go back with it.
struct NameList
{
    struct Chunk
    {
        // The header takes four words: the next chunk, one unused, the names held, one unused.
        Chunk* next;
        uint64_t unused0;
        uint64_t count;
        uint64_t unused1;
        const char* names[508];
    };
    static constexpr uint32_t kNamesPerChunk = 508;

    Chunk* freeChunks = nullptr;
    Chunk* firstChunk = nullptr;
    Chunk* lastChunk = nullptr;
    uint32_t total = 0;
    uint32_t inLastChunk = 0;

    // False when the arena can give no further chunk.
    bool Push(const char* name, Types::ChunkAllocator& arena);
};
static_assert(sizeof(NameList::Chunk) == 4096);

struct NameHashEntry
{
    const char* name;
    uint32_t hash;
};

struct PackageBuilder;

// The renderer's hash of a name (Graphics::Renderer::HashName, the published FNV-1a of its
// bytes), by which the program looks the package's names up.
uint32_t HashPackageName(const char* name);
// The same, after recording the name for the collision check.
uint32_t HashAndRecord(PackageBuilder& builder, const char* name);

// Warns once for every recorded name that differs from the first name of its hash group;
// true when there was at least one. Collisions never fail the package.
bool CheckNameHashCollisions(PackageBuilder& builder);

// The check over any list of names, for the writer and its benchmark.
uint32_t CountNameHashCollisions(NameHashEntry* entries, uint32_t count, bool warn);

} // namespace VYK
