#pragma once
// The application's UI texture provider: textures come from loose files first, else from
// the packages, and each goes back to the source that served it. Switching rendering on or
// off exchanges the application's render flag.
#include "KilnUI/TextureSources.h"

#include <cstdint>
#include <unordered_map>

namespace App
{
class AppUITextureProvider final : public KilnUI::ITextureProvider,
                                   public KilnUI::ITextureQuery,
                                   public KilnUI::IRenderOn,
                                   public KilnUI::IRenderOff
{
public:
    // The one provider, built on first use (registered with the program's statics).
    static AppUITextureProvider* Get();

    AppUITextureProvider();

    uint32_t GetTexture(const char16_t* path) override;
    void ReleaseTexture(uint32_t id) override;
    void ReleaseAndUnloadTexture(uint32_t id) override;
    void Clear() override;
    bool IsTextureStreaming(uint32_t id) override;
    // Checks the loose files again, then turns rendering on; returns the previous state.
    bool RenderOn() override;
    bool RenderOff() override;

    KilnUI::LooseFileTextureSource& GetLooseSource() { return m_loose; }
    KilnUI::PackageTextureSource& GetPackageSource() { return m_package; }
    // Which source serves an id: 1 loose, 2 package, 0 none.
    int32_t GetSourceOf(uint32_t id) const;

private:
    KilnUI::TextureSource* SourceOf(uint32_t id);

    KilnUI::LooseFileTextureSource m_loose;
    KilnUI::PackageTextureSource m_package;
    std::unordered_map<uint32_t, KilnUI::TextureSource*> m_sources;
};
} // namespace App
