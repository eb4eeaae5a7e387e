/*
 * Supplies the memory behind variant arrays and containers, and keeps a registry from key hashes
 * to type information and names. The factories release the output cell, then fill in its type
 * code, payload and count-and-flags word together, and the owned bit in that word decides whether
 * Free will later give the memory back. Key names are copied into a chain of arena blocks that is
 * freed only as a whole, by Clear or the destructor. Name pointers handed out by the registry
 * therefore stay valid until then.
 */
#include "DataVariant/Data_TypedVariantManager.h"

#include <cstring>
#include <mutex>

#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Hash/CRC32.h"
#include "Platform/Memory.h"

namespace Data
{
uint32_t HashVariantKeyName(const char* name)
{
    static Hash::CRC32::Table s_Table;
    static std::once_flag s_Once;
    // The table is filled on the first call; call_once lets several threads make that first call
    // without seeing a half-built table.
    std::call_once(s_Once, [] { Hash::CRC32::Init(s_Table, 0xEDB88320u); });
    if (!name)
        return 0xFFFFFFFFu;
    return Hash::CRC32::UpdateString(s_Table, name, 0xFFFFFFFFu);
}

// Initialized with a constant address, so it is already usable while other static objects are
// being constructed.
HashVariantKeyNameFn const s_pfnHashVariantKeyName = &HashVariantKeyName;

// Name arena: blocks of a 16-byte header and 16,384 data bytes; big requests get their own.
struct TypedVariantManager::ArenaBlock
{
    ArenaBlock* m_pNext;
    uint32_t m_uiAlignment;
    uint32_t m_uiUsed;
    uint32_t m_uiCapacity;
    uint32_t m_uiPad;
    char* Data() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    // A multiple of the 16-byte block alignment, so the first data byte is 16-byte aligned too.
    static constexpr size_t kHeaderSize = 32;
};

namespace
{
constexpr size_t kArenaBlockData = 16384;
constexpr size_t kArenaOwnBlockFrom = 16352;
} // namespace

TypedVariantManager::TypedVariantManager() = default;

TypedVariantManager::~TypedVariantManager()
{
    Clear();
}

TypedVariantManager* TypedVariantManager::GetDefault()
{
    static TypedVariantManager s_Default;
    return &s_Default;
}

TypedVariantManager* TypedVariantManager::GetFallback()
{
    static TypedVariantManager s_Fallback;
    return &s_Fallback;
}

uint32_t TypedVariantManager::HashKeyName(const char* name)
{
    return s_pfnHashVariantKeyName(name);
}

// Overwrites the cell without freeing what it held, so callers release it first, as MakeData and
// TypedVariant::CopyFrom do.
bool TypedVariantManager::Allocate(uint32_t elementSize, uint32_t count, Variant& cell)
{
    // Count and flag bits share one word; a larger count would spill into the flags.
    if (count > kMaxVariantCount)
        return false;
    // The product is taken in 64 bits because 32 could wrap: 1024 x 8,388,608 is 2^33, which would
    // become 0. An empty array still requests one byte.
    const uint64_t bytes = uint64_t(elementSize) * count;
    void* memory = Platform::Allocate(size_t(bytes ? bytes : 1));
    if (!memory)
        return false;
    cell.m_Payload.m_pData = memory;
    cell.m_uiElementSize = elementSize;
    cell.m_uiCountAndFlags = count | VF_Owned | VF_Array;
    return true;
}

bool TypedVariantManager::Reallocate(uint32_t elementSize, uint32_t count, Variant& cell)
{
    // Borrowed memory belongs to someone else and must not be freed here. A cell with a null
    // payload passes, and the call then acts like Allocate.
    if (cell.m_Payload.m_pData && !cell.IsOwned())
        return false;
    if (count > kMaxVariantCount)
        return false;
    const uint64_t bytes = uint64_t(elementSize) * count;
    void* memory = Platform::Allocate(size_t(bytes ? bytes : 1));
    if (!memory)
        return false;
    if (cell.m_Payload.m_pData && cell.IsArray())
    {
        const uint64_t old = cell.GetArrayBytes();
        // Copies the smaller of the two byte sizes: going from 10 to 6 elements of 4 bytes copies
        // 24 of the 40. When growing, the bytes past the old content are not filled in here.
        Platform::memcpy(memory, cell.m_Payload.m_pData, size_t(old < bytes ? old : bytes));
        Platform::Free(cell.m_Payload.m_pData);
    }
    cell.m_Payload.m_pData = memory;
    cell.m_uiElementSize = elementSize;
    cell.m_uiCountAndFlags = count | VF_Owned | VF_Array;
    return true;
}

bool TypedVariantManager::Free(Variant& cell)
{
    if (!cell.IsOwned() || !cell.m_Payload.m_pData)
        return false;
    Platform::Free(cell.m_Payload.m_pData);
    // The owned bit stays set, so the null pointer is what makes a second Free return false.
    cell.m_Payload.m_pData = nullptr;
    return true;
}

// Hashes the name and declares it only if the key is new, so type and flags set earlier through
// DeclareKey survive. If two names hash alike, they share one key.
uint32_t TypedVariantManager::RegisterKey(const char* name)
{
    const uint32_t key = HashKeyName(name);
    if (m_Keys.find(key) == m_Keys.end())
        DeclareKey(key, name, dvt_None, 0);
    return key;
}

void TypedVariantManager::DeclareKey(uint32_t key, const char* name, uint16_t type, uint16_t flags)
{
    // Type and flags are replaced on every call, while the first stored name is kept.
    m_Keys[key] = VariantKeyInfo{type, flags};
    if (!name || !*name || m_Names.find(key) != m_Names.end())
        return;
    const size_t length = std::strlen(name);
    // The name is copied, so the caller's text may be temporary. If the arena has no memory, the
    // key stays registered without a name.
    char* copy = ArenaAllocate(length + 1, 1);
    if (!copy)
        return;
    std::memcpy(copy, name, length + 1);
    m_Names.emplace(key, copy);
}

// The info pointer refers to the map node itself: later declarations of other keys do not move it,
// but Clear invalidates it. A known key without a name returns true and sets name to null.
bool TypedVariantManager::LookupKey(uint32_t key, const VariantKeyInfo** info, const char** name) const
{
    auto found = m_Keys.find(key);
    if (found == m_Keys.end())
        return false;
    if (info)
        *info = &found->second;
    if (name)
        *name = GetKeyName(key);
    return true;
}

const char* TypedVariantManager::GetKeyName(uint32_t key) const
{
    auto found = m_Names.find(key);
    return found == m_Names.end() ? nullptr : found->second;
}

void TypedVariantManager::Clear()
{
    m_Keys.clear();
    // The names point into the arena, so they are dropped before its blocks are freed.
    m_Names.clear();
    for (ArenaBlock* block = m_pArena; block;)
    {
        ArenaBlock* next = block->m_pNext;
        Platform::Free(block);
        block = next;
    }
    m_pArena = nullptr;
}

// Places small requests first-fit into blocks of the same alignment, newest block first, and adds
// a block when none has room. Single requests cannot be freed. The alignment must be a power of
// two for the rounding mask to work.
char* TypedVariantManager::ArenaAllocate(size_t bytes, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // A large request gets a block of exactly its size, marked full from the start, so later
    // requests pass it by and the shared blocks are not used up.
    if (bytes >= kArenaOwnBlockFrom)
    {
        auto* block = static_cast<ArenaBlock*>(Platform::AllocateAligned(ArenaBlock::kHeaderSize + bytes, 16));
        if (!block)
            return nullptr;
        *block = ArenaBlock{m_pArena, uint32_t(alignment), uint32_t(bytes), uint32_t(bytes), 0};
        m_pArena = block;
        return block->Data();
    }
    for (ArenaBlock* block = m_pArena; block; block = block->m_pNext)
    {
        if (block->m_uiAlignment != alignment)
            continue;
        // Rounds the used size up to the alignment: 5 used bytes with alignment 4 start at (5 + 3)
        // & ~3 = 8.
        const size_t start = (block->m_uiUsed + alignment - 1) & ~(alignment - 1);
        if (start + bytes <= block->m_uiCapacity)
        {
            block->m_uiUsed = uint32_t(start + bytes);
            return block->Data() + start;
        }
    }
    auto* block = static_cast<ArenaBlock*>(Platform::AllocateAligned(ArenaBlock::kHeaderSize + kArenaBlockData, 16));
    if (!block)
        return nullptr;
    *block = ArenaBlock{m_pArena, uint32_t(alignment), uint32_t(bytes), uint32_t(kArenaBlockData), 0};
    m_pArena = block;
    return block->Data();
}

// The new map gets this manager for its own values. Type code and object flag must be set as a
// pair, since AsTypedVariantMap checks both; the owned bit hands the map to the cell.
void TypedVariantManager::CreateTypedVariantMap(TypedVariant& value)
{
    ReleaseValue(value);
    value.m_eType = dvt_TypedVariantMap;
    value.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(new TypedVariantMap(this));
    value.m_Value.m_uiCountAndFlags = VF_TypedMapObject | VF_Owned;
}

void TypedVariantManager::CreateTypedVariantVector(TypedVariant& value)
{
    ReleaseValue(value);
    value.m_eType = dvt_TypedVariantVector;
    value.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(new TypedVariantVector(this));
    value.m_Value.m_uiCountAndFlags = VF_TypedVectorObject | VF_Owned;
}

void TypedVariantManager::CreateTypedVariantVectorMap(TypedVariant& value)
{
    ReleaseValue(value);
    value.m_eType = dvt_TypedVariantVectorMap;
    value.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(new TypedVariantVectorMap(this));
    value.m_Value.m_uiCountAndFlags = VF_TypedVectorMapObject | VF_Owned;
}

bool TypedVariantManager::MakeString(TypedVariant& value, const char* text)
{
    // Null and empty text both become a char array of count 0 with no allocation, not a one-byte
    // array holding a terminator.
    if (!text || !*text)
    {
        ReleaseValue(value);
        value.m_eType = dvt_char8;
        value.m_Value.m_uiCountAndFlags = VF_Array;
        return true;
    }
    const size_t length = std::strlen(text);
    if (length + 1 > kMaxVariantCount)
    {
        ReleaseValue(value);
        return false;
    }
    // The terminator is counted and copied, so "Rome" is stored with count 5.
    return MakeData(value, dvt_char8, text, 1, uint32_t(length + 1), VF_Owned);
}

bool TypedVariantManager::MakeUInt32Array(TypedVariant& value, const uint32_t* data, uint32_t count)
{
    return MakeData(value, dvt_UInt32, data, 4, count, VF_Owned);
}

bool TypedVariantManager::MakeFloatArray(TypedVariant& value, const float* data, uint32_t count)
{
    return MakeData(value, dvt_Float, data, 4, count, VF_Owned);
}

bool TypedVariantManager::MakeBoolArray(TypedVariant& value, const bool* data, uint32_t length)
{
    return MakeData(value, dvt_Bool, data, 1, length, VF_Owned);
}

bool TypedVariantManager::MakeData(TypedVariant& value, uint16_t type, const void* data, uint32_t elementSize,
                                   uint32_t count, uint32_t flags)
{
    // The old value goes before data is read, so data must not point into memory owned by value.
    ReleaseValue(value);
    if (count > kMaxVariantCount)
        return false;
    value.m_eType = type;
    // Type and element size are kept, so an empty array still tells what it is an array of.
    if (uint64_t(elementSize) * count == 0)
    {
        value.m_Value.m_uiElementSize = elementSize;
        value.m_Value.m_uiCountAndFlags = VF_Array;
        return true;
    }
    if (flags & VF_Owned)
    {
        if (!Allocate(elementSize, count, value.m_Value))
        {
            value.m_eType = dvt_None;
            return false;
        }
        // Null data asks for a zero-filled array of the given count.
        if (data)
            Platform::memcpy(value.m_Value.m_Payload.m_pData, data, size_t(value.m_Value.GetArrayBytes()));
        else
            Platform::MemZero(value.m_Value.m_Payload.m_pData, size_t(value.m_Value.GetArrayBytes()));
        return true;
    }
    // Borrowed case: without the owned bit Free leaves this memory alone, and the caller must keep
    // data alive as long as the cell uses it. The cast only fits the payload's pointer type.
    value.m_Value.m_Payload.m_pData = const_cast<void*>(data);
    value.m_Value.m_uiElementSize = elementSize;
    value.m_Value.m_uiCountAndFlags = count | VF_Array;
    return true;
}

void TypedVariantManager::Clone(TypedVariant& value, const TypedVariant& source)
{
    value.CopyFrom(source, this);
}

void TypedVariantManager::ReleaseValue(TypedVariant& value)
{
    value.Release(this);
}
} // namespace Data
