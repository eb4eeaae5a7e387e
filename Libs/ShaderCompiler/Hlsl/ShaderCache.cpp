/*
 * Compiles HLSL through D3DCompile and remembers the bytecode under an MD5 digest of the inputs,
 * in memory and in a file between runs. Compile looks the digest up with Find and on a miss
 * compiles and calls Add; a reader-writer spin lock guards the entry array in both. Init loads the
 * file and Shutdown saves it and releases the blobs; neither locks the entries, so they must not
 * overlap with compiles. An entry's age counts the runs since its last use, and Save drops those
 * that reach the limit.
 */
#include "ShaderCompiler/Hlsl/ShaderCache.h"

#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/Hash/MD5.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VYK_CACHE_PAUSE() _mm_pause()
#else
#define VYK_CACHE_PAUSE() ((void)0)
#endif

namespace VYK
{
namespace
{
// The top bit of the lock word marks a writer and the lower bits count readers; 0 means free.
constexpr uint32_t kWriterInside = 0x80000000u;
constexpr uint32_t kMaxReaders = 0x7FFFFFFEu;
constexpr uint32_t kFirstCapacity = 8;
constexpr size_t kEntryHeaderBytes = 24;

// The copies into 64-bit words avoid any alignment demand on the digests.
bool SameDigest(const uint8_t a[16], const uint8_t b[16])
{
    uint64_t wa[2], wb[2];
    std::memcpy(wa, a, 16);
    std::memcpy(wb, b, 16);
    return wa[0] == wb[0] && wa[1] == wb[1];
}

// Writes the low byte first whatever the host order; ReadU32 is the inverse, so both must change
// together.
void AppendU32(Platform::MemoryBuffer& out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    out.Append(bytes, 4);
}

uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PrintInvalidEntry()
{
    std::fputs("Invalid shader found in ShaderCache... attempting to proceed without cache.\n", stdout);
    std::fflush(stdout);
}
} // namespace

void ShaderCache::LockRead()
{
    for (;;)
    {
        uint32_t seen = m_lock.load(std::memory_order_relaxed);
        // The limit stops the reader count at 0x7FFFFFFF, one short of carrying into the writer
        // bit.
        if ((seen & kWriterInside) != 0 || seen > kMaxReaders)
        {
            VYK_CACHE_PAUSE();
            continue;
        }
        if (m_lock.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        VYK_CACHE_PAUSE();
    }
}

void ShaderCache::UnlockRead()
{
    m_lock.fetch_sub(1, std::memory_order_release);
}

// Succeeds only from 0, with no reader and no writer inside. A thread that already holds the read
// lock would therefore wait here forever.
void ShaderCache::LockWrite()
{
    uint32_t expected = 0;
    while (!m_lock.compare_exchange_weak(expected, kWriterInside, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // A failed exchange stores the value it saw in expected. Without the reset, the next try
        // could succeed over active readers and wipe their count.
        expected = 0;
        VYK_CACHE_PAUSE();
    }
}

void ShaderCache::UnlockWrite()
{
    // A plain store loses nothing, because readers do not change the word while the writer bit is
    // set.
    m_lock.store(0, std::memory_order_release);
}

// Covers the source and the compile settings that Compile passes on. A new argument that affects
// the bytecode must be hashed here too, or Find would return code built with another setting.
// Changing the order of the updates makes saved entries unreachable.
void ShaderCache::MakeKey(const void* source, size_t size, const D3D_SHADER_MACRO* defines, const char* entryPoint,
                          const char* profile, uint32_t flags1, uint32_t flags2, uint8_t digest[16])
{
    Hash::MD5 md5;
    md5.Init();
    for (const D3D_SHADER_MACRO* define = defines; define && define->Name; ++define)
    {
        md5.Update(define->Name, std::strlen(define->Name));
        if (define->Definition)
            md5.Update(define->Definition, std::strlen(define->Definition));
    }
    if (entryPoint)
        md5.Update(entryPoint, std::strlen(entryPoint));
    if (profile)
        md5.Update(profile, std::strlen(profile));
    md5.Update(&flags1, 4);
    md5.Update(&flags2, 4);
    md5.Update(source, size);
    md5.Final();
    std::memcpy(digest, md5.GetDigest(), 16);
}

// Returns null on a miss. The blob gets no extra reference: it stays the cache's and lives until
// Shutdown.
ID3DBlob* ShaderCache::Find(const uint8_t digest[16])
{
    ID3DBlob* found = nullptr;
    LockRead();
    for (uint32_t i = m_entries.Count(); i > 0; --i)
    {
        ShaderCacheEntry& entry = m_entries[i - 1];
        if (SameDigest(entry.digest, digest))
        {
            // Readers resetting the same entry at once store the same value.
            std::atomic_ref<uint32_t>(entry.age).store(0, std::memory_order_relaxed);
            // Copied out under the lock, since a later Add may move the array; the blob itself
            // stays where it is.
            found = entry.blob;
            break;
        }
    }
    UnlockRead();
    return found;
}

// Takes over the caller's reference. Two threads that miss on the same digest both add an entry;
// the duplicate is kept, and Find meets the later one first.
void ShaderCache::Add(const uint8_t digest[16], ID3DBlob* blob)
{
    ShaderCacheEntry entry{};
    std::memcpy(entry.digest, digest, 16);
    entry.blob = blob;
    entry.age = 0;
    LockWrite();
    if (m_entries.Capacity() == 0)
        m_entries.Reserve(kFirstCapacity);
    m_entries.Append(entry);
    UnlockWrite();
}

// Returns true on failure. With a cache, the blob in *code belongs to the cache and the caller
// must not release it; with a null cache the caller owns it. *errors is written only on failure,
// and failed compiles are not remembered.
bool ShaderCache::Compile(ShaderCache* cache, const void* source, size_t size, const D3D_SHADER_MACRO* defines,
                          const char* entryPoint, const char* profile, uint32_t flags1, uint32_t flags2,
                          ID3DBlob** code, ID3DBlob** errors)
{
    uint8_t digest[16];
    MakeKey(source, size, defines, entryPoint, profile, flags1, flags2, digest);
    if (cache)
        if (ID3DBlob* hit = cache->Find(digest))
        {
            *code = hit;
            return false;
        }
    ID3DBlob* errorBlob = nullptr;
    const HRESULT result =
        D3DCompile(source, size, nullptr, defines, nullptr, entryPoint, profile, flags1, flags2, code, &errorBlob);
    if (FAILED(result))
    {
        if (errors)
            *errors = errorBlob;
        else if (errorBlob)
            errorBlob->Release();
        return true;
    }
    if (errorBlob)
        errorBlob->Release(); // warnings
    if (cache)
        cache->Add(digest, *code);
    return false;
}

void ShaderCache::Init(const char* path)
{
    m_entries.Free();
    m_entries.Reserve(kFirstCapacity);
    m_lock.store(0);
    Load(path);
}

// Reads version and count, then per entry 16 bytes of digest, 4 of age, 4 of code size and the
// code. A missing file or another version leaves the cache empty without a message.
void ShaderCache::Load(const char* path)
{
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFileA(path, file) != Platform::IO_OK)
        return;
    uint8_t header[8];
    uint64_t read = 0;
    uint64_t offset = 0;
    if (file.Read(0, 8, header, &read) != Platform::IO_OK || read != 8 || ReadU32(header) != kShaderCacheVersion)
    {
        file.Close();
        return;
    }
    offset = 8;
    const uint32_t count = ReadU32(header + 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t entryHeader[kEntryHeaderBytes];
        // A short read ends the file: what was whole stays.
        if (file.Read(offset, kEntryHeaderBytes, entryHeader, &read) != Platform::IO_OK || read != kEntryHeaderBytes)
            break;
        offset += kEntryHeaderBytes;
        const uint32_t codeSize = ReadU32(entryHeader + 20);
        ID3DBlob* blob = nullptr;
        // The size is checked against the rest of the file before it is used to allocate. The
        // subtraction cannot wrap, because the entry header before offset was read in full.
        if (codeSize > file.m_uiSize - offset || FAILED(D3DCreateBlob(codeSize, &blob)))
        {
            PrintInvalidEntry();
            break;
        }
        if (file.Read(offset, codeSize, blob->GetBufferPointer(), &read) != Platform::IO_OK || read != codeSize)
        {
            blob->Release();
            break;
        }
        offset += codeSize;
        ShaderCacheEntry entry{};
        std::memcpy(entry.digest, entryHeader, 16);
        entry.blob = blob;
        const uint32_t age = ReadU32(entryHeader + 16);
        // Each load adds one run, and a hit in Find sets the age back to 0: an entry saved at 0
        // loads as 1 and, if unused, as 2 next time. The maximum stays put instead of wrapping to
        // 0.
        entry.age = age < UINT32_MAX ? age + 1 : age;
        m_entries.Append(entry);
    }
    file.Close();
}

// The first pass sizes the image and the second fills it, so both must apply the same age test.
// One kept entry with 100 bytes of code needs 8 + 24 + 100 = 132.
void ShaderCache::Save(const char* path) const
{
    uint32_t kept = 0;
    uint64_t bytes = 8;
    for (const ShaderCacheEntry& entry : m_entries)
        if (entry.age < kShaderCacheMaxAge)
        {
            ++kept;
            bytes += kEntryHeaderBytes + entry.blob->GetBufferSize();
        }
    Platform::MemoryBuffer image(Platform::GetDefaultAllocator(), bytes);
    // The buffer could not be allocated, so no file is written.
    if (image.Capacity() < bytes)
        return;
    AppendU32(image, kShaderCacheVersion);
    AppendU32(image, kept);
    for (uint32_t i = m_entries.Count(); i > 0; --i)
    {
        const ShaderCacheEntry& entry = m_entries[i - 1];
        if (entry.age >= kShaderCacheMaxAge)
            continue;
        image.Append(entry.digest, 16);
        AppendU32(image, entry.age);
        AppendU32(image, uint32_t(entry.blob->GetBufferSize()));
        image.Append(entry.blob->GetBufferPointer(), entry.blob->GetBufferSize());
    }
    (void)Platform::WriteCompleteFile(path, image); // the cache is derived data
}

// A null path skips saving but still releases the blobs. Saving comes first because it reads their
// contents; pointers handed out by Compile are dead afterwards.
void ShaderCache::Shutdown(const char* path)
{
    if (path)
        Save(path);
    for (uint32_t i = m_entries.Count(); i > 0; --i)
        m_entries[i - 1].blob->Release();
    m_entries.Free();
    m_lock.store(0);
}

ShaderCache& GetShaderCache()
{
    static ShaderCache cache;
    return cache;
}

// False means success, as in Compile; an unreadable cache file is not reported as an error.
bool InitShaderCache()
{
    GetShaderCache().Init();
    return false;
}

void ShutdownShaderCache()
{
    GetShaderCache().Shutdown();
}

} // namespace VYK
