#pragma once
// Compiled code kept under an MD5 digest of everything that decides the compiler's output,
// answered from memory for repeats and kept between runs in one file. Entries unused for
// 30 runs are dropped when the file is written.
#include "HlslCompiler/HlslCompiler.h"
#include "ShaderCompiler/Containers/ResizableArray.h"

#include <atomic>
#include <cstdint>

namespace VYK
{

inline constexpr const char* kShaderCacheFileName = "VYK_SHADER_CACHE";
// Raised whenever the blobs the compile layer writes change meaning (4: texture tables named by
// register), so caches of older blobs are dropped.
inline constexpr uint32_t kShaderCacheVersion = 4;
inline constexpr uint32_t kShaderCacheMaxAge = 30;

struct ShaderCacheEntry
{
    uint8_t digest[16];
    ID3DBlob* blob; // the cache owns one reference
    uint32_t age;   // runs since the entry was last used or made
};

class ShaderCache
{
public:
    // Empties the cache and loads the file; a missing, unreadable or old file leaves it empty.
    void Init(const char* path = kShaderCacheFileName);
    // Saves the entries younger than 30 runs, newest first (a null path saves nothing), then
    // releases every blob.
    void Shutdown(const char* path = kShaderCacheFileName);

    // False on success. On a hit the code blob is the cache's own (borrowed); on a miss the
    // compiled blob joins the cache. Without a cache the caller owns the blob.
    static bool Compile(ShaderCache* cache, const void* source, size_t size, const D3D_SHADER_MACRO* defines,
                        const char* entryPoint, const char* profile, uint32_t flags1, uint32_t flags2, ID3DBlob** code,
                        ID3DBlob** errors);
    static void MakeKey(const void* source, size_t size, const D3D_SHADER_MACRO* defines, const char* entryPoint,
                        const char* profile, uint32_t flags1, uint32_t flags2, uint8_t digest[16]);

    uint32_t EntryCount() const { return m_entries.Count(); }
    const ShaderCacheEntry& Entry(uint32_t index) const { return m_entries[index]; }

private:
    void Load(const char* path);
    void Save(const char* path) const;
    ID3DBlob* Find(const uint8_t digest[16]);
    void Add(const uint8_t digest[16], ID3DBlob* blob);

    void LockRead();
    void UnlockRead();
    void LockWrite();
    void UnlockWrite();

    resizable_array<ShaderCacheEntry> m_entries;
    // 0 free, 1..0x7FFFFFFF readers inside, 0x80000000 a writer inside.
    std::atomic<uint32_t> m_lock{0};
};

// The process-wide cache of a compile.
ShaderCache& GetShaderCache();
// Returns false (success) always: a cache that cannot be read starts empty.
bool InitShaderCache();
// Also run for targets that never opened the cache: it then writes an empty file.
void ShutdownShaderCache();

} // namespace VYK
