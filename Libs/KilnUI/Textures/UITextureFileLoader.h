#pragma once
// The framework's texture loader: reads DDS files under "../../Assets/" and makes renderer
// textures from them. Records come from a pool of 4096-byte blocks of six and are reused after
// Shutdown; unloading releases only the renderer textures.
//
// Names come from scripts and layouts, so the full name must stay inside a content root (the
// assets folder, and any root added: mods, test trees); anything else loads nothing.
#include "KilnUI/Manager/UITextureLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KilnUI
{
class UITextureFileLoader : public IUITextureLoader
{
public:
    static constexpr size_t kRecordsPerBlock = 6;
    static constexpr size_t kBlockBytes = 4096;

    UITextureFileLoader();
    ~UITextureFileLoader() override;
    UITextureFileLoader(const UITextureFileLoader&) = delete;
    UITextureFileLoader& operator=(const UITextureFileLoader&) = delete;

    UITextureInfo* Load(const char16_t* path) override;
    // Reads the file again when its write time is later than the stored one. The new image is
    // read and made first; a file that fails keeps the old textures (logged) and its new time.
    void Reload(UITextureInfo* texture, const char16_t* path) override;
    // Releases the renderer textures; both handles become 0.
    void Unload(UITextureInfo* texture) override;
    void Shutdown() override;
    void RedirectPath(const char16_t* path, char16_t* out, size_t size) override;

    // A further folder names may lie in (made absolute now). The assets folder always counts.
    void AddContentRoot(const char* folder);
    void ClearContentRoots() { m_Roots.clear(); }

    uint32_t GetRecordsInUse() const { return m_uInUse; }
    uint32_t GetBlockCount() const { return uint32_t(m_Blocks.size()); }
    size_t GetFreeCount() const { return m_Free.size(); }

private:
    // The full name of a texture path after redirection; false (logged) when it does not fit
    // or lies outside every content root.
    bool BuildFullName(const char16_t* path, char16_t (&out)[260]);
    bool IsInsideContentRoot(const char16_t* fullName) const;
    // Reads and makes the texture of fullName into `fresh`; false when it cannot.
    bool ReadTexture(const char16_t* fullName, UITextureInfo& fresh, bool logFailure);
    UITextureInfo* TakeRecord();
    void GiveRecord(UITextureInfo* record);

    std::vector<void*> m_Blocks;
    std::vector<UITextureInfo*> m_Free;
    uint32_t m_uInUse = 0;
    std::vector<std::string> m_Roots;
};
} // namespace KilnUI
