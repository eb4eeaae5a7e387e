#pragma once
// Allocates the memory of variant arrays, turns key names into keys and remembers the
// names of keys for diagnostics. Two process-wide managers exist: the default one (given to
// every new container) and the fallback one (for containers told to use none). Managers are
// not locked: a manager and the containers using it belong to one thread at a time.
#include <cstdint>
#include <map>

#include "DataVariant/Data_TypedVariant.h"

namespace Data
{
// CRC-32 of the name (polynomial 0xEDB88320) from 0xFFFFFFFF without the final complement.
uint32_t HashVariantKeyName(const char* name);
using HashVariantKeyNameFn = uint32_t (*)(const char* name);
// Every manager hashes names through this pointer; it never changes.
extern HashVariantKeyNameFn const s_pfnHashVariantKeyName;

struct VariantKeyInfo
{
    uint16_t m_eType;
    uint16_t m_uiFlags;
};

class TypedVariantManager
{
public:
    TypedVariantManager();
    TypedVariantManager(const TypedVariantManager&) = delete;
    TypedVariantManager& operator=(const TypedVariantManager&) = delete;
    virtual ~TypedVariantManager();

    virtual uint32_t HashKeyName(const char* name);
    // element size x count bytes from the platform heap; the cell becomes an owned array.
    // False when the memory is not available or count does not fit in 24 bits.
    virtual bool Allocate(uint32_t elementSize, uint32_t count, Variant& cell);
    // False when the cell points at memory it does not own, or the allocation fails (the
    // cell is then unchanged).
    virtual bool Reallocate(uint32_t elementSize, uint32_t count, Variant& cell);
    // Frees an owned payload; the word is left as it is.
    virtual bool Free(Variant& cell);

    static TypedVariantManager* GetDefault();
    static TypedVariantManager* GetFallback();

    uint32_t RegisterKey(const char* name);
    void DeclareKey(uint32_t key, const char* name, uint16_t type, uint16_t flags);
    bool LookupKey(uint32_t key, const VariantKeyInfo** info, const char** name) const;
    const char* GetKeyName(uint32_t key) const;
    void Clear();

    // Value factories; each releases the output value first.
    void CreateTypedVariantMap(TypedVariant& value);
    void CreateTypedVariantVector(TypedVariant& value);
    void CreateTypedVariantVectorMap(TypedVariant& value);
    bool MakeString(TypedVariant& value, const char* text);
    bool MakeUInt32Array(TypedVariant& value, const uint32_t* data, uint32_t count);
    bool MakeFloatArray(TypedVariant& value, const float* data, uint32_t count);
    bool MakeBoolArray(TypedVariant& value, const bool* data, uint32_t length);
    // An empty array when elementSize x count is 0; an owned copy with VF_Owned in flags;
    // otherwise a borrowed array pointing at data. False when an owned copy cannot be made.
    bool MakeData(TypedVariant& value, uint16_t type, const void* data, uint32_t elementSize, uint32_t count,
                  uint32_t flags);
    void Clone(TypedVariant& value, const TypedVariant& source);
    void ReleaseValue(TypedVariant& value);

private:
    struct ArenaBlock;
    char* ArenaAllocate(size_t bytes, size_t alignment);

    std::map<uint32_t, VariantKeyInfo> m_Keys;
    std::map<uint32_t, const char*> m_Names;
    ArenaBlock* m_pArena = nullptr;
};
} // namespace Data
