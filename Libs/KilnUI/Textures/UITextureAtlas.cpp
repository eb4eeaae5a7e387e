/*
 * Serves UI images as rectangles on shared atlas pages and loads a page's renderer textures when
 * an image on it is first needed. Rebuild turns the package's registered textures into entries
 * keyed by file name hash, so it has to run before Find can return anything. Find binds the
 * entry's page, and Release lets the page's textures go when its user count falls to zero. Entries
 * keep pointers into the package's lists, so the package must outlive their use. The memory report
 * reads the same entries and sums the bytes of the pages in use.
 */
#include "KilnUI/Textures/UITextureAtlas.h"

#include "BLP/UITextureAtlasPackage.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/TexturePackage.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace KilnUI
{
namespace
{
constexpr size_t kItemBytes = 32;
constexpr size_t kItemPageBytes = 4096;
constexpr size_t kItemsPerPage = 127; // the page's last 32 bytes hold the link to the next

// The user pointer is the address of a Page's data or index field, passed by BindPage, so that
// Page must stay where it is until the callback has run.
void StoreHandle(void* user, uint16_t handle)
{
    *static_cast<uint16_t*>(user) = handle;
}
} // namespace

// Items are plain addresses inside these pages, so none may be used once the pool is gone.
PlainPageLoadItemPool::~PlainPageLoadItemPool()
{
    for (void* page : m_Pages)
        std::free(page);
}

uint32_t* PlainPageLoadItemPool::TakeItem()
{
    if (m_Free.empty())
    {
        void* page = std::aligned_alloc(16, kItemPageBytes);
        // A failed allocation leaves the free list and the count as they were; BindPage then loads
        // the page without an item.
        if (!page)
            return nullptr;
        m_Pages.push_back(page);
        auto* bytes = static_cast<uint8_t*>(page);
        // Pushed from last to first, so pop_back hands out offset 0 first, then 32, and so on up
        // to 126 * 32 = 4032.
        for (size_t i = kItemsPerPage; i-- > 0;)
            m_Free.push_back(reinterpret_cast<uint32_t*>(bytes + i * kItemBytes));
    }
    uint32_t* item = m_Free.back();
    m_Free.pop_back();
    ++m_uTaken;
    return item;
}

UITextureAtlas::UITextureAtlas(BLP::UITextureAtlasPackage* package, IPageLoadItemPool* pool)
    : m_pPackage(package), m_pPool(pool)
{
    RegisterTexturePackageTypes(); // loaders find the package records by name
    if (!m_pPool)
    {
        m_OwnPool = std::make_unique<PlainPageLoadItemPool>();
        m_pPool = m_OwnPool.get();
    }
}

// Clear still calls the pool for pages that hold an item, so a pool passed in by the caller must
// outlive the atlas. The atlas's own pool is a member and is destroyed only after this body.
UITextureAtlas::~UITextureAtlas()
{
    Clear();
}

void UITextureAtlas::Rebuild()
{
    if (!m_pPackage)
        return;
    // Pages that remain keep their user counts and handles through the resize; the rebinding at
    // the end of the loop relies on that.
    m_Pages.resize(m_pPackage->pages.size());
    for (const BLP::RegisteredAtlasTexture& texture : m_pPackage->atlasTextures)
    {
        // Checked before the map is touched, because indexing m_Entries would leave a null entry
        // that the other methods dereference.
        if (texture.page >= m_pPackage->pages.size())
            continue;
        // An existing entry is refilled in place, so pointers handed out by Find survive a
        // Rebuild. Two textures with the same hash share one entry, and the later one sets its
        // rectangle.
        std::unique_ptr<UIAtlasEntry>& slot = m_Entries[texture.hash];
        if (!slot)
        {
            slot = std::make_unique<UIAtlasEntry>();
            const std::u16string name = Platform::Utf8ToUtf16(texture.name);
            // A longer name is cut, leaving the last element for the terminator.
            const size_t length = std::min(name.size(), size_t(UITextureInfo::kPathCapacity - 1));
            std::copy(name.begin(), name.begin() + std::ptrdiff_t(length), slot->path);
        }
        UIAtlasEntry& entry = *slot;
        const BLP::AtlasPageRecord& page = m_pPackage->pages[texture.page];
        entry.page = &page;
        entry.pageIndex = texture.page;
        entry.atlasTexture = &texture;
        entry.dataTexture =
            page.dataTexture < m_pPackage->textures.size() ? &m_pPackage->textures[page.dataTexture] : nullptr;
        entry.compressed = page.compressed;
        entry.indexTexture = page.compressed && page.indexTexture < m_pPackage->textures.size()
                                 ? &m_pPackage->textures[page.indexTexture]
                                 : nullptr;
        entry.extra = page.format;
        entry.drawHandle = entry.ownHandle = 0;
        // A page with a zero dimension is divided by 1, which keeps the coordinates finite.
        const float width = page.width ? float(page.width) : 1.0f;
        const float height = page.height ? float(page.height) : 1.0f;
        // A 64x32 image at (128, 256) on a 512x512 page gets a uvSize of 0.125 by 0.0625 and a
        // uvOffset of 0.25, 0.5.
        entry.uvSize[0] = float(texture.width) / width;
        entry.uvSize[1] = float(texture.height) / height;
        entry.uvOffset[0] = float(texture.x) / width;
        entry.uvOffset[1] = float(texture.y) / height;
        entry.width = texture.width;
        entry.height = texture.height;
        entry.memory = 0;
        if (entry.used && !page.compressed)
        {
            // Bound again: the page still has this user.
            entry.ownHandle = entry.drawHandle = m_Pages[texture.page].data;
        }
    }
}

// Only the first user loads the page; later users copy the handles it already has. Precondition:
// pageIndex lies within m_Pages, which Rebuild sees to.
void UITextureAtlas::BindPage(UIAtlasEntry& entry)
{
    Page& page = m_Pages[entry.pageIndex];
    if (page.users++ == 0)
    {
        page.item = m_pPool->TakeItem();
        if (page.item)
            m_pPool->ClearItemFlags(page.item);
        m_pPackage->LoadTexture(entry.page->dataTexture, &StoreHandle, &page.data);
        if (entry.page->compressed)
            m_pPackage->LoadTexture(entry.page->indexTexture, &StoreHandle, &page.index);
    }
    entry.ownHandle = page.data;
    // A compressed page is drawn through its index texture while ownHandle keeps the data texture;
    // on a flat page both are the data texture.
    entry.drawHandle = entry.page->compressed ? page.index : page.data;
}

// The atlas keeps ownership of the returned entry, which lasts until Clear. A path without an
// entry changes no page count.
UITextureInfo* UITextureAtlas::Find(const char16_t* path)
{
    if (!path || !m_pPackage)
        return nullptr;
    auto found = m_Entries.find(KilnUI_UIManager::GetFilenameHash(path));
    if (found == m_Entries.end())
        return nullptr;
    UIAtlasEntry& entry = *found->second;
    BindPage(entry);
    entry.used = true;
    return &entry;
}

void UITextureAtlas::ReleasePage(uint32_t index)
{
    Page& page = m_Pages[index];
    Graphics::Renderer::ReleaseTexture(page.data);
    Graphics::Renderer::ReleaseTexture(page.index);
    // Zeroed so that a second call, for example from ResetUsage, does not release the same
    // textures again.
    page.data = page.index = 0;
    if (page.item)
        m_pPool->ClearItemFlags(page.item);
    page.item = nullptr;
}

// The cast is unchecked, so the texture must be an entry of an atlas and not a file loader's
// record. An entry that is not in use is ignored, which makes a repeated Release harmless to the
// page's count.
void UITextureAtlas::Release(UITextureInfo* texture)
{
    auto* entry = static_cast<UIAtlasEntry*>(texture);
    if (!entry || !entry->used || entry->pageIndex >= m_Pages.size())
        return;
    entry->used = false;
    Page& page = m_Pages[entry->pageIndex];
    if (page.users > 0 && --page.users == 0)
        ReleasePage(entry->pageIndex);
    entry->ownHandle = entry->drawHandle = 0;
}

// Drops all users at once, whoever still holds an entry. The entries stay in the map, so held
// pointers remain valid, but their handles are 0 until Find binds them again.
void UITextureAtlas::ResetUsage()
{
    for (uint32_t i = 0; i < m_Pages.size(); ++i)
    {
        m_Pages[i].users = 0;
        ReleasePage(i);
    }
    for (auto& [hash, entry] : m_Entries)
    {
        entry->used = false;
        entry->ownHandle = entry->drawHandle = 0;
    }
}

void UITextureAtlas::Clear()
{
    // Has to come first: it needs the pages to know which handles and items to let go.
    ResetUsage();
    m_Entries.clear();
    m_Pages.clear();
}

std::string UITextureAtlas::WriteMemoryReport() const
{
    if (!m_pPackage)
        return std::string();
    // Entries grouped by their page's data texture, in data-texture order.
    std::map<uint32_t, std::vector<const UIAtlasEntry*>> groups;
    for (const auto& [hash, entry] : m_Entries)
        groups[entry->page->dataTexture].push_back(entry.get());
    std::string report;
    char line[320];
    uint64_t flat = 0, blocks = 0, index = 0;
    for (auto& [data, entries] : groups)
    {
        bool used = false;
        for (const UIAtlasEntry* entry : entries)
            used = used || entry->used;
        // A page is reported once at least one of its entries is used; its unused entries are then
        // listed too, with no mark.
        if (!used)
            continue;
        const BLP::AtlasPageRecord& page = *entries.front()->page;
        const uint64_t dataBytes = m_pPackage->GetTextureBytes(page.dataTexture);
        if (page.compressed)
        {
            const uint64_t indexBytes = m_pPackage->GetTextureBytes(page.indexTexture);
            std::snprintf(line, sizeof(line), "COMPRESSED PAGE:  %ux%u  idx:%u data:%u\r\n", page.width, page.height,
                          unsigned(indexBytes), unsigned(dataBytes));
            blocks += dataBytes;
            index += indexBytes;
        }
        else
        {
            std::snprintf(line, sizeof(line), "FLAT PAGE:  %ux%u  %u\r\n", page.width, page.height,
                          unsigned(dataBytes));
            flat += dataBytes;
        }
        report += line;
        // Sorted by name because the order of an unordered_map is not fixed and would change the
        // report between runs.
        std::sort(entries.begin(), entries.end(), [](const UIAtlasEntry* a, const UIAtlasEntry* b) {
            return a->atlasTexture->name < b->atlasTexture->name;
        });
        for (const UIAtlasEntry* entry : entries)
        {
            // The name is limited to 255 characters, so the longest line is 267 characters and
            // fits the buffer.
            std::snprintf(line, sizeof(line), "    %.255s  %s\r\n", entry->atlasTexture->name.c_str(),
                          entry->used ? "USED" : "");
            report += line;
        }
    }
    // Bytes per megabyte: 1572864 bytes print as 1.50.
    const double mb = 1048576.0;
    std::snprintf(line, sizeof(line),
                  "****TOTALS***\r\nUncompressed: %.2f\r\nBlocks: %.2f\r\nIndex: %.2f\r\nTotal: %.2f\r\n",
                  double(flat) / mb, double(blocks) / mb, double(index) / mb, double(flat + blocks + index) / mb);
    report += line;
    // Passed as an argument because a percent sign in a texture name would otherwise be read as a
    // format.
    LogUI("%s", report.c_str());
    return report;
}
} // namespace KilnUI
