#include "Font/FontSystem.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_STROKER_H

#include "Font/GlowBlur.h"
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "Texture/Texture.h"

namespace Font
{
namespace
{
constexpr uint32_t kGlyphMapFormat = 61; // single channel, 8-bit unsigned normalised
constexpr int32_t kStaging = FontSystem::kMaxCell;
constexpr FT_Fixed kStrokeRadius = 100; // 26.6: 1.5625 pixels

uint64_t CacheKey(uint32_t face, uint32_t codePoint)
{
    return (uint64_t(face) << 32) | codePoint;
}

struct FaceFile
{
    std::string path;
    uint32_t hash = 0;
    FT_Face face = nullptr;
};
} // namespace

namespace
{
// FreeType's own words for the errors a broken font file gives.
const char* FaceErrorText(FT_Error error)
{
    switch (error)
    {
    case FT_Err_Unknown_File_Format:
        return "not a font file";
    case FT_Err_Invalid_File_Format:
        return "the file is damaged";
    case FT_Err_Invalid_Table:
    case FT_Err_Table_Missing:
        return "a table of the font is missing or damaged";
    case FT_Err_Invalid_Offset:
        return "the font's table directory points outside the file";
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Stream_Seek:
        return "the file is cut short";
    default:
        return "the face cannot be read";
    }
}

// FreeType opens some broken files as faces that would draw nothing or only boxes: no glyphs,
// no character map (every code point gives the missing glyph), glyph data that cannot be read.
const char* UnusableFaceText(FT_Face face)
{
    if (face->num_glyphs <= 0)
        return "its face has no glyphs";
    if (face->charmap == nullptr)
        return "its face has no character map, so no text reaches its glyphs";
    if (FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return "its glyph data cannot be read";
    return nullptr;
}
} // namespace

struct FontSystem::Impl
{
    struct FaceEntry
    {
        char name[256];
        uint32_t pathHash;
        int32_t pixelSize;
        int32_t margin;
        float scale;
        uint32_t file; // into files: faces of one path share one open file
        FT_Size size;  // this entry's size object on the shared face
    };

    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    std::vector<FaceEntry> faces;
    std::vector<FaceFile> files;
    std::set<std::string> refused; // paths that did not open, logged once each
    // Staging: plain, glow, stroke; then the blur's scratch and the zeros of evictions.
    std::vector<uint8_t> staging[3];
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> zeros;

    const FaceEntry* Entry(uint32_t face) const { return face < faces.size() ? &faces[face] : nullptr; }
    // Activates the entry's size on its shared face; null when the face cannot be used.
    FT_Face Activate(uint32_t face)
    {
        const FaceEntry* entry = Entry(face);
        if (entry == nullptr || FT_Activate_Size(entry->size) != 0)
            return nullptr;
        return files[entry->file].face;
    }
};

FontSystem::FontSystem() = default;

FontSystem::~FontSystem()
{
    Shutdown();
}

bool FontSystem::Initialize()
{
    Shutdown();
    m_Impl = std::make_unique<Impl>();
    m_Glyphs.Reserve(128);
    m_Advances.Reserve(128);
    m_Atlas.Initialize();

    static const char* const kNames[3] = {"Glyph", "Glyph Glow", "Glyph Stroke"};
    uint16_t* handles[3] = {&m_Textures.glyph, &m_Textures.glow, &m_Textures.stroke};
    const uint64_t bytes = Texture::GetSurfaceSize(kGlyphMapFormat, kMapSide, kMapSide, 1, 1);
    std::vector<uint8_t> zero(bytes, 0);
    for (int i = 0; i < 3; ++i)
    {
        Texture::ImageDesc image;
        image.Init(zero.data(), 0, kGlyphMapFormat, kMapSide, kMapSide, 1, 1);
        *handles[i] = Graphics::Renderer::CreateTextureFromImage(image, kNames[i]);
    }

    Graphics::CommandStreamDesc desc{};
    desc.commandSets = 4096;
    desc.uploadSpace = 1024 * 1024;
    m_Upload = Graphics::CommandStream::Create(desc, 0);

    for (auto& buffer : m_Impl->staging)
        buffer.assign(size_t(kStaging) * kStaging, 0);
    m_Impl->scratch.assign(size_t(kStaging) * kStaging, 0);
    m_Impl->zeros.assign(size_t(kStaging) * kStaging, 0);

    if (FT_Init_FreeType(&m_Impl->library) != 0)
        m_Impl->library = nullptr;
    else if (FT_Stroker_New(m_Impl->library, &m_Impl->stroker) != 0)
        m_Impl->stroker = nullptr;
    m_LastPurgeFrame = 0;
    return m_Impl->library && m_Impl->stroker && m_Textures.glyph && m_Textures.glow && m_Textures.stroke && m_Upload;
}

void FontSystem::Shutdown()
{
    for (uint16_t* handle : {&m_Textures.glyph, &m_Textures.glow, &m_Textures.stroke})
    {
        if (*handle)
            Graphics::Renderer::ReleaseTexture(*handle);
        *handle = 0;
    }
    if (m_Upload)
    {
        // Submitted uploads point into the stream until the frame ends: end it first.
        if (m_Upload->GetSetCount() != 0)
            Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(m_Upload);
    }
    m_Upload = nullptr;
    m_LastPurgeFrame = 0;
    for (uint32_t i = m_Glyphs.GetCount(); i-- > 0;)
    {
        if (!m_Glyphs.IsDeletedAt(i))
            m_Atlas.Release(m_Glyphs.ValueAt(i).cell);
    }
    m_Glyphs.Free();
    m_Advances.Free();
    m_Atlas.Shutdown();
    if (!m_Impl)
        return;
    // Sizes go with their face; each file's face is closed once, last first.
    for (size_t i = m_Impl->files.size(); i-- > 0;)
        FT_Done_Face(m_Impl->files[i].face);
    m_Impl->files.clear();
    m_Impl->faces.clear();
    if (m_Impl->stroker)
        FT_Stroker_Done(m_Impl->stroker);
    if (m_Impl->library)
        FT_Done_FreeType(m_Impl->library);
    m_Impl.reset();
}

uint32_t FontSystem::FindOrLoadFace(const char* path, uint8_t size, float scale)
{
    if (!m_Impl || !m_Impl->library || path == nullptr || path[0] == '\0')
        return kNoFace;
    const int32_t pixelSize = int32_t(std::roundf(float(size) * scale));
    const uint32_t hash = Platform::HashString(path);
    for (size_t i = 0; i < m_Impl->faces.size(); ++i)
    {
        const Impl::FaceEntry& entry = m_Impl->faces[i];
        if (entry.pixelSize == pixelSize && entry.pathHash == hash && entry.scale == scale)
            return uint32_t(i);
    }
    if (pixelSize <= 0)
        return kNoFace; // FreeType would refuse a zero size anyway
    // One open file per path; each further size is a size object of that face.
    uint32_t file = ~0u;
    for (size_t i = 0; i < m_Impl->files.size(); ++i)
    {
        if (m_Impl->files[i].hash == hash && m_Impl->files[i].path == path)
            file = uint32_t(i);
    }
    if (file == ~0u)
    {
        FT_Face face = nullptr;
        if (const FT_Error error = FT_New_Face(m_Impl->library, path, 0, &face); error != 0)
        {
            // The caller may try its other paths; the modder learns once which file failed. A
            // path with no file is one of those tries, no bad file.
            if (error != FT_Err_Cannot_Open_Resource && m_Impl->refused.insert(path).second)
                Platform::LogPrintf(u"UserInterface.log",
                                    "Font %s was not used: FreeType cannot open it as a font face (error %d: %s)\r\n",
                                    path, int(error), FaceErrorText(error));
            return kNoFace;
        }
        if (const char* unusable = UnusableFaceText(face))
        {
            FT_Done_Face(face);
            if (m_Impl->refused.insert(path).second)
                Platform::LogPrintf(u"UserInterface.log", "Font %s was not used: %s\r\n", path, unusable);
            return kNoFace;
        }
        m_Impl->files.push_back(FaceFile{path, hash, face});
        file = uint32_t(m_Impl->files.size() - 1);
    }
    FT_Face face = m_Impl->files[file].face;
    FT_Size sizeObject = nullptr;
    if (FT_New_Size(face, &sizeObject) != 0)
        return kNoFace;
    if (FT_Activate_Size(sizeObject) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
    {
        FT_Done_Size(sizeObject);
        if (m_Impl->refused.insert(std::string(path) + "@" + std::to_string(pixelSize)).second)
            Platform::LogPrintf(u"UserInterface.log", "Font %s was not used at %d pixels: FreeType cannot size it\r\n",
                                path, int(pixelSize));
        return kNoFace;
    }
    Impl::FaceEntry entry{};
    std::strncpy(entry.name, path, sizeof(entry.name) - 1);
    entry.pathHash = hash;
    entry.pixelSize = pixelSize;
    entry.margin = pixelSize / 20 + 3;
    entry.scale = scale;
    entry.file = file;
    entry.size = sizeObject;
    m_Impl->faces.push_back(entry);
    return uint32_t(m_Impl->faces.size() - 1);
}

uint32_t FontSystem::FindOrLoadFace(const char16_t* path, uint8_t size, float scale)
{
    if (path == nullptr)
        return kNoFace;
    size_t units = 0;
    while (path[units] != 0)
        ++units;
    char utf8[1024];
    size_t length = 0;
    if (Platform::ConvertString(utf8, sizeof(utf8), path, units, &length) != Platform::kConvertOk)
        return kNoFace;
    return FindOrLoadFace(utf8, size, scale);
}

uint32_t FontSystem::ResizeFace(uint32_t face, uint8_t size, float scale)
{
    const Impl::FaceEntry* entry = m_Impl ? m_Impl->Entry(face) : nullptr;
    if (entry == nullptr)
        return kNoFace;
    char name[256];
    std::memcpy(name, entry->name, sizeof(name)); // the list may grow under the call
    return FindOrLoadFace(name, size, scale);
}

FaceMetrics FontSystem::GetFaceMetrics(uint32_t face) const
{
    FaceMetrics metrics;
    const Impl::FaceEntry* entry = m_Impl ? m_Impl->Entry(face) : nullptr;
    if (entry == nullptr || !(entry->scale > 0.0f))
        return metrics;
    const float margin = float(entry->margin) / entry->scale;
    const float leading = float(entry->pixelSize / 10) / entry->scale;
    metrics.marginOffset = uint8_t(margin > 255.0f ? 255u : uint32_t(margin));
    metrics.extraLeading = uint8_t(leading > 255.0f ? 255u : uint32_t(leading));
    metrics.scale = entry->scale;
    return metrics;
}

uint32_t FontSystem::CurrentFrame() const
{
    return uint32_t(Graphics::Renderer::GetFrameCounter());
}

float FontSystem::GetAdvance(uint32_t face, uint32_t codePoint)
{
    const uint32_t frame = CurrentFrame();
    const uint64_t key = CacheKey(face, codePoint);
    if (uint64_t* hit = m_Advances.Lookup(key))
    {
        *hit = (uint64_t(frame) << 32) | (*hit & 0xFFFFFFFFu);
        float advance;
        const uint32_t bits = uint32_t(*hit);
        std::memcpy(&advance, &bits, 4);
        return advance;
    }
    float advance = 0.0f;
    if (FT_Face ftFace = m_Impl ? m_Impl->Activate(face) : nullptr)
    {
        const float scale = m_Impl->faces[face].scale;
        if (FT_Load_Glyph(ftFace, FT_Get_Char_Index(ftFace, codePoint), FT_LOAD_FORCE_AUTOHINT) == 0)
            advance = float(ftFace->glyph->advance.x) / scale / 64.0f;
    }
    uint32_t bits;
    std::memcpy(&bits, &advance, 4);
    m_Advances.Insert(key, (uint64_t(frame) << 32) | bits);
    return advance;
}

bool FontSystem::GetGlyph(uint32_t face, uint32_t codePoint, GlyphMetrics& out)
{
    std::memset(&out, 0, sizeof(out));
    const uint32_t frame = CurrentFrame();
    const uint64_t key = CacheKey(face, codePoint);
    if (GlyphEntry* hit = m_Glyphs.Lookup(key))
    {
        hit->stamp = frame;
        out = hit->metrics;
        return true;
    }
    GlyphEntry entry{};
    if (!Rasterise(face, codePoint, entry))
    {
        PurgeUnused();
        if (!Rasterise(face, codePoint, entry))
            return false;
    }
    entry.stamp = frame;
    m_Glyphs.Insert(key, entry);
    out = entry.metrics;
    return true;
}

namespace
{
// Copies a FreeType bitmap into a cell buffer at (x, y), clipped to the block.
void CopyClipped(const FT_Bitmap& bitmap, uint8_t* cell, int32_t block, int32_t x, int32_t y)
{
    if (bitmap.buffer == nullptr || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const int32_t width = int32_t(bitmap.width);
    const int32_t rows = int32_t(bitmap.rows);
    const int32_t pitch = bitmap.pitch;
    for (int32_t row = 0; row < rows; ++row)
    {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= block)
            continue;
        const uint8_t* source = pitch >= 0 ? bitmap.buffer + row * pitch : bitmap.buffer + (rows - 1 - row) * -pitch;
        int32_t from = 0;
        int32_t to = width;
        if (x < 0)
            from = -x;
        if (x + to > block)
            to = block - x;
        if (from >= to)
            continue;
        std::memcpy(cell + ty * block + x + from, source + from, size_t(to - from));
    }
}
} // namespace

bool FontSystem::Rasterise(uint32_t face, uint32_t codePoint, GlyphEntry& entry)
{
    FT_Face ftFace = m_Impl ? m_Impl->Activate(face) : nullptr;
    if (ftFace == nullptr || m_Impl->stroker == nullptr)
        return false;
    const Impl::FaceEntry& faceEntry = m_Impl->faces[face];
    const float scale = faceEntry.scale;
    const int32_t margin = faceEntry.margin;
    if (FT_Load_Glyph(ftFace, FT_Get_Char_Index(ftFace, codePoint), FT_LOAD_FORCE_AUTOHINT) != 0)
        return false;
    FT_GlyphSlot slot = ftFace->glyph;
    FT_Glyph copy = nullptr;
    if (FT_Get_Glyph(slot, &copy) != 0)
        return false;
    FT_Stroker_Set(m_Impl->stroker, kStrokeRadius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0 || FT_Glyph_Stroke(&copy, m_Impl->stroker, 1) != 0 ||
        FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_LIGHT, nullptr, 1) != 0)
    {
        FT_Done_Glyph(copy);
        return false;
    }
    ++m_RasterCount;
    const FT_Bitmap& plain = slot->bitmap;
    const auto* stroke = reinterpret_cast<FT_BitmapGlyph>(copy);
    const int32_t largest = int32_t(plain.width > plain.rows ? plain.width : plain.rows);
    int32_t cellSize = plain.width == 0 || plain.rows == 0 ? 0 : largest + 2 * margin;
    const float advance = float(slot->advance.x) / scale / 64.0f;
    if (cellSize > kMaxCell)
    {
        // Larger than the staging buffers: no cell, nothing drawn, but the pen still moves.
        cellSize = 0;
    }
    AtlasCell* cell = m_Atlas.Allocate(cellSize);
    if (cell == nullptr)
    {
        FT_Done_Glyph(copy);
        return false;
    }
    entry.cell = cell;
    GlyphMetrics& metrics = entry.metrics;
    std::memset(&metrics, 0, sizeof(metrics));
    metrics.advance = advance;
    if (cell->block != 0)
    {
        const int32_t block = cell->block;
        metrics.bearingX = float(slot->metrics.horiBearingX) / scale / 64.0f;
        metrics.topOffset = -float(slot->metrics.horiBearingY) / scale / 64.0f;
        metrics.quadSize = float(block) / scale;
        metrics.left = float(cell->x) / float(kMapSide);
        metrics.top = float(cell->y) / float(kMapSide);
        metrics.right = float(cell->x + block) / float(kMapSide);
        metrics.bottom = float(cell->y + block) / float(kMapSide);
        metrics.fill = float(cell->requested) / float(block);

        const size_t bytes = size_t(block) * block;
        for (auto& buffer : m_Impl->staging)
            std::memset(buffer.data(), 0, bytes);
        CopyClipped(plain, m_Impl->staging[0].data(), block, margin, margin);
        CopyClipped(plain, m_Impl->staging[1].data(), block, margin, margin);
        CopyClipped(stroke->bitmap, m_Impl->staging[2].data(), block, margin + stroke->left - slot->bitmap_left,
                    margin + slot->bitmap_top - stroke->top);
        GlowBlur(m_Impl->staging[1].data(), m_Impl->scratch.data(), block, margin);
        const uint8_t* buffers[3] = {m_Impl->staging[0].data(), m_Impl->staging[1].data(), m_Impl->staging[2].data()};
        Upload(*cell, buffers);
    }
    FT_Done_Glyph(copy);
    return true;
}

void FontSystem::Upload(const AtlasCell& cell, const uint8_t* const buffers[3])
{
    if (m_Upload == nullptr)
        return;
    const uint16_t targets[3] = {m_Textures.glyph, m_Textures.glow, m_Textures.stroke};
    const uint32_t x = uint32_t(cell.x);
    const uint32_t y = uint32_t(cell.y);
    const uint32_t block = uint32_t(cell.block);
    for (int i = 0; i < 3; ++i)
    {
        // The record's index is the set count before it (0 is also the answer of a refusal).
        const uint32_t before = m_Upload->GetSetCount();
        m_Upload->UpdateSubresource(targets[i], 0, x, y, x + block, y + block, buffers[i], block, 1);
        if (m_Upload->GetSetCount() == before + 1)
            m_Upload->Submit(before);
    }
}

void FontSystem::PurgeUnused()
{
    Purge(false);
}

void FontSystem::PurgeAll()
{
    Purge(true);
}

void FontSystem::Purge(bool everything)
{
    const uint32_t frame = CurrentFrame();
    if (!everything && m_LastPurgeFrame == frame)
        return;
    ++m_PurgeCount;
    uint32_t cleared = 0;
    const uint8_t* zeros = m_Impl ? m_Impl->zeros.data() : nullptr;
    for (uint32_t i = m_Glyphs.GetCount(); i-- > 0;)
    {
        if (!everything && cleared >= kEvictionsPerPurge)
            break;
        if (m_Glyphs.IsDeletedAt(i))
            continue;
        GlyphEntry& entry = m_Glyphs.ValueAt(i);
        if (!everything && entry.stamp >= frame)
            continue;
        if (entry.cell != nullptr && entry.cell->block != 0)
        {
            if (zeros != nullptr)
            {
                const uint8_t* buffers[3] = {zeros, zeros, zeros};
                Upload(*entry.cell, buffers);
            }
            ++cleared;
        }
        m_Atlas.Release(entry.cell);
        entry.cell = nullptr;
        m_Glyphs.DeleteAt(i);
    }
    for (uint32_t i = 0; i < m_Advances.GetCount(); ++i)
    {
        if (!m_Advances.IsDeletedAt(i) && (everything || uint32_t(m_Advances.ValueAt(i) >> 32) < frame))
            m_Advances.DeleteAt(i);
    }
    m_LastEvictions = cleared;
    m_LastPurgeFrame = frame;
}

uint32_t FontSystem::GetFaceCount() const
{
    return m_Impl ? uint32_t(m_Impl->faces.size()) : 0;
}

int32_t FontSystem::GetFacePixelSize(uint32_t face) const
{
    const Impl::FaceEntry* entry = m_Impl ? m_Impl->Entry(face) : nullptr;
    return entry ? entry->pixelSize : 0;
}

int32_t FontSystem::GetFaceMargin(uint32_t face) const
{
    const Impl::FaceEntry* entry = m_Impl ? m_Impl->Entry(face) : nullptr;
    return entry ? entry->margin : 0;
}

uint32_t FontSystem::GetOpenFileCount() const
{
    return m_Impl ? uint32_t(m_Impl->files.size()) : 0;
}

const AtlasCell* FontSystem::FindGlyphCell(uint32_t face, uint32_t codePoint)
{
    const GlyphEntry* entry = m_Glyphs.Lookup(CacheKey(face, codePoint));
    return entry ? entry->cell : nullptr;
}
} // namespace Font
