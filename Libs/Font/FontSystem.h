#pragma once
// The one owner of the UI's font faces, of the advance cache used for measuring and of the
// three shared glyph maps ("Glyph", "Glyph Glow", "Glyph Stroke") that the text renderer draws
// from. Faces are rasterised at round(size x pixel scale) pixels; every length handed out is in
// UI units (pixels / scale). Everything but Lock/Unlock expects the caller to hold the lock.
#include <cstdint>
#include <memory>

#include "Font/FontLock.h"
#include "Font/FontMap.h"
#include "Font/GlyphAtlas.h"

namespace Graphics
{
class CommandStream;
}

namespace Font
{
constexpr uint32_t kNoFace = ~uint32_t(0);

struct FaceMetrics
{
    uint8_t marginOffset = 0; // margin / scale, truncated
    uint8_t extraLeading = 0; // (pixel size / 10) / scale, truncated
    float scale = 0.0f;
};

// The glyph record the text renderer draws from, in UI units and map coordinates.
struct GlyphMetrics
{
    float bearingX;
    float topOffset; // negative: above the baseline
    float quadSize;
    float advance;
    float left;
    float top;
    float right;
    float bottom;
    float fill; // requested cell size / block
};

struct GlyphTextures
{
    uint16_t glyph = 0;
    uint16_t glow = 0;
    uint16_t stroke = 0;
};

class FontSystem
{
public:
    static constexpr int32_t kMapSide = 2048;
    static constexpr int32_t kMaxCell = 256; // the staging buffers' side
    static constexpr uint32_t kEvictionsPerPurge = 72;

    FontSystem();
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // False when FreeType or the maps cannot be set up (the system stays unusable, Shutdown
    // is still safe).
    bool Initialize();
    void Shutdown();

    void Lock(uint32_t slot) { m_Lock.Lock(slot); }
    void Unlock(uint32_t slot) { m_Lock.Unlock(slot); }
    bool IsLockedByCaller() const { return m_Lock.HeldByCaller(); }

    uint32_t FindOrLoadFace(const char* path, uint8_t size, float scale);
    uint32_t FindOrLoadFace(const char16_t* path, uint8_t size, float scale);
    uint32_t ResizeFace(uint32_t face, uint8_t size, float scale);
    FaceMetrics GetFaceMetrics(uint32_t face) const;
    float GetAdvance(uint32_t face, uint32_t codePoint);
    bool GetGlyph(uint32_t face, uint32_t codePoint, GlyphMetrics& out);
    GlyphTextures GetTextures() const { return m_Textures; }

    void PurgeUnused();
    void PurgeAll();

    // ---- For tests and benchmarks.
    uint32_t GetFaceCount() const;
    // The face's FreeType pixel size, margin and open file count (faces share files).
    int32_t GetFacePixelSize(uint32_t face) const;
    int32_t GetFaceMargin(uint32_t face) const;
    uint32_t GetOpenFileCount() const;
    // The cell of a cached glyph (null when not cached), and the counts of the last purge.
    const AtlasCell* FindGlyphCell(uint32_t face, uint32_t codePoint);
    uint32_t GetLastEvictionCount() const { return m_LastEvictions; }
    uint32_t GetPurgeCount() const { return m_PurgeCount; }
    uint32_t GetRasterCount() const { return m_RasterCount; }
    GlyphAtlas& GetAtlas() { return m_Atlas; }

    struct Impl;

private:
    struct GlyphEntry
    {
        GlyphMetrics metrics;
        AtlasCell* cell;
        uint32_t stamp;
    };

    bool Rasterise(uint32_t face, uint32_t codePoint, GlyphEntry& entry);
    void Purge(bool everything);
    uint32_t CurrentFrame() const;
    void Upload(const AtlasCell& cell, const uint8_t* const buffers[3]);

    SlotLock m_Lock;
    std::unique_ptr<Impl> m_Impl; // FreeType objects, faces and staging buffers
    GlyphTextures m_Textures;
    Graphics::CommandStream* m_Upload = nullptr;
    Map<GlyphEntry> m_Glyphs;
    Map<uint64_t> m_Advances;
    GlyphAtlas m_Atlas;
    uint32_t m_LastPurgeFrame = 0;
    uint32_t m_LastEvictions = 0;
    uint32_t m_PurgeCount = 0;
    uint32_t m_RasterCount = 0;
};
} // namespace Font
