#pragma once
// Stand-in for the UI framework's texture sources and provider interfaces, replaced by the
// framework's own texture loading (Textures/UITextureFileLoader.h, Textures/TexturePackage.h),
// which the UI manager uses. The loose-file source serves files by their path and lists what
// it served; the package source finds a name through the mounted catalogs (the path unchanged
// when no catalog holds it). Neither decodes anything: a texture is an id, a path and a size.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KilnUI
{
// A texture id is the case-folded FNV-1a of the requested path; 0 means none.
uint32_t TextureIdOf(const char16_t* path);

class TextureSource
{
public:
    struct Entry
    {
        std::u16string path; // the file that was read
        uint64_t size = 0;
        uint32_t references = 0;
    };

    virtual ~TextureSource() = default;
    // The id of the texture at path, taking a reference; 0 when this source has none.
    uint32_t GetTexture(const char16_t* path);
    // Drops one reference; with unload the entry goes as well.
    void ReleaseTexture(uint32_t id, bool unload);
    void Clear();
    const std::map<uint32_t, Entry>& Entries() const { return m_entries; }

protected:
    // The file a request names for this source; empty when it has none.
    virtual std::u16string Resolve(const char16_t* path) = 0;
    std::map<uint32_t, Entry>& MutableEntries() { return m_entries; }

private:
    std::map<uint32_t, Entry> m_entries;
};

class LooseFileTextureSource final : public TextureSource
{
public:
    // Checks the served files again: an entry whose file is gone or changed size is updated
    // (size 0 when gone). Returns how many changed.
    uint32_t CheckFiles();

protected:
    std::u16string Resolve(const char16_t* path) override;
};

class PackageTextureSource final : public TextureSource
{
protected:
    std::u16string Resolve(const char16_t* path) override;
};

// The provider interfaces the UI manager calls.
class ITextureProvider
{
public:
    virtual ~ITextureProvider() = default;
    virtual uint32_t GetTexture(const char16_t* path) = 0;
    virtual void ReleaseTexture(uint32_t id) = 0;
    virtual void ReleaseAndUnloadTexture(uint32_t id) = 0;
    virtual void Clear() = 0;
};

class ITextureQuery
{
public:
    virtual ~ITextureQuery() = default;
    virtual bool IsTextureStreaming(uint32_t id) = 0;
};

// Rendering switched on or off around texture work; each returns the previous state.
class IRenderOn
{
public:
    virtual ~IRenderOn() = default;
    virtual bool RenderOn() = 0;
};

class IRenderOff
{
public:
    virtual ~IRenderOff() = default;
    virtual bool RenderOff() = 0;
};
} // namespace KilnUI
