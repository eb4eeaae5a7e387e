#pragma once
// UI textures served from shared atlas pages of the asset packages. An entry describes its
// rectangle on a page; a page holds renderer textures only while one of its entries is used.
// Pages take a page-load item from the item pool while they are loaded.
#include "KilnUI/Textures/UITextureInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace BLP
{
class UITextureAtlasPackage;
struct AtlasPageRecord;
struct AtlasTextureRecord;
struct RegisteredAtlasTexture;
} // namespace BLP

namespace KilnUI
{
// The items page loads take (32 bytes each). The application owns the real pool.
class IPageLoadItemPool
{
public:
    virtual ~IPageLoadItemPool() = default;
    // Null when none is left.
    virtual uint32_t* TakeItem() = 0;
    virtual void ClearItemFlags(uint32_t* item) = 0;
};

// The default pool: 32-byte items kept in 4096-byte pages of 127 and a free list.
class PlainPageLoadItemPool final : public IPageLoadItemPool
{
public:
    ~PlainPageLoadItemPool() override;
    uint32_t* TakeItem() override;
    void ClearItemFlags(uint32_t* item) override { item[0] = 0; }
    bool IsEmpty() const { return m_Pages.empty(); }
    uint32_t GetTaken() const { return m_uTaken; }

private:
    std::vector<void*> m_Pages;
    std::vector<uint32_t*> m_Free;
    uint32_t m_uTaken = 0;
};

class UIAtlasEntry : public UITextureInfo
{
public:
    const BLP::AtlasPageRecord* page = nullptr;
    uint32_t pageIndex = 0;
    const BLP::AtlasTextureRecord* dataTexture = nullptr;
    const BLP::AtlasTextureRecord* indexTexture = nullptr; // null for flat pages
    const BLP::RegisteredAtlasTexture* atlasTexture = nullptr;
    bool used = false;
};

class UITextureAtlas
{
public:
    // The package stays the caller's; a null pool means the atlas's own plain pool.
    explicit UITextureAtlas(BLP::UITextureAtlasPackage* package, IPageLoadItemPool* pool = nullptr);
    ~UITextureAtlas();
    UITextureAtlas(const UITextureAtlas&) = delete;
    UITextureAtlas& operator=(const UITextureAtlas&) = delete;

    // The entry of the path's file name with its page bound, or null.
    UITextureInfo* Find(const char16_t* path);
    // Unused again; the page's textures go with its last user.
    void Release(UITextureInfo* entry);
    void ResetUsage();
    // Entries from the package's registered atlas textures; entries in use on flat pages stay bound.
    void Rebuild();
    // Releases every page texture and removes every entry (the package's data stays the caller's).
    void Clear();
    // The report's text, also written to "UserInterface.log".
    std::string WriteMemoryReport() const;

    size_t GetEntryCount() const { return m_Entries.size(); }
    uint32_t GetPageUsers(uint32_t page) const { return page < m_Pages.size() ? m_Pages[page].users : 0; }
    uint16_t GetPageDataHandle(uint32_t page) const { return page < m_Pages.size() ? m_Pages[page].data : 0; }

private:
    struct Page
    {
        uint32_t users = 0;
        uint16_t data = 0;
        uint16_t index = 0;
        uint32_t* item = nullptr;
    };
    void BindPage(UIAtlasEntry& entry);
    void ReleasePage(uint32_t page);

    BLP::UITextureAtlasPackage* m_pPackage;
    IPageLoadItemPool* m_pPool;
    std::unique_ptr<PlainPageLoadItemPool> m_OwnPool;
    std::unordered_map<uint32_t, std::unique_ptr<UIAtlasEntry>> m_Entries;
    std::vector<Page> m_Pages;
};
} // namespace KilnUI
