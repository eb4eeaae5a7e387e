#pragma once
// The framework of every asset library: the loader's part (BLP::PackageLibrary, which
// declares the ten operations in their fixed order), the entry pool and the defaults.
// A library entry starts with the 24-byte header BLP::PackageEntryRef {count, name hash,
// name, package record}; libraries with larger entries give their slot size.
#include <cstdint>
#include <string>

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageLibrary.h"

// Fixed-size slots carved from 4096-byte blocks: floor(4088 / slot size) slots a block, the
// link to the previous block right after the last slot. Blocks are freed only by Clear.
class AssetEntryPool
{
public:
    static constexpr uint32_t kBlockBytes = 4096;
    using BlockAllocate = void* (*)(size_t size, size_t alignment);

    explicit AssetEntryPool(uint32_t slotSize, uint32_t alignment = 8);
    ~AssetEntryPool() { Clear(); }
    AssetEntryPool(const AssetEntryPool&) = delete;
    AssetEntryPool& operator=(const AssetEntryPool&) = delete;

    // A slot, the first of a new block first; null when no block can be had.
    void* Allocate();
    void Release(void* slot);
    // Frees every block; entries are not released.
    void Clear();

    // Whether the slot lies in one of the pool's blocks.
    bool Owns(const void* slot) const;

    uint32_t GetSlotsPerBlock() const { return m_nSlotsPerBlock; }
    uint32_t GetLiveCount() const { return m_nLive; }
    uint32_t GetBlockCount() const { return m_nBlocks; }
    // Tests put a failing allocator in.
    void SetBlockAllocator(BlockAllocate allocate) { m_pfnAllocate = allocate; }

private:
    bool Grow();

    uint32_t m_nSlotSize;
    uint32_t m_nAlignment;
    uint32_t m_nSlotsPerBlock;
    uint32_t m_nLive = 0;
    uint32_t m_nBlocks = 0;
    void* m_pBlocks = nullptr; // last allocated block
    void* m_pFree = nullptr;
    BlockAllocate m_pfnAllocate;
};

class AssetLibrary : public BLP::PackageLibrary
{
public:
    explicit AssetLibrary(const char* name, uint32_t entrySize = sizeof(BLP::PackageEntryRef), uint32_t alignment = 8);
    ~AssetLibrary() override;

    // Defaults: every package is taken; entries are plain headers from the pool.
    bool AcceptPackage(const uint8_t* header) override;
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void Clear() override;

    const char* GetName() const { return m_Name.c_str(); }
    AssetEntryPool& GetEntryPool() { return m_EntryPool; }

protected:
    AssetEntryPool m_EntryPool;

private:
    std::string m_Name;
    bool m_bReportedPoolFailure = false;
};
