#pragma once
// A started font system over the recording renderer, the system's DejaVu Sans (its family
// checked by fontconfig), FreeType called directly with the system's flags, and frame steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Font/FontSystem.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"

namespace FontTest
{
inline const char* const kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The family fontconfig reads from the file, or "" when it cannot be asked.
inline std::string QueryFamily(const char* path)
{
    const std::string command = std::string("fc-query -f '%{family[0]}' '") + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    char buffer[256] = {};
    const size_t read = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    pclose(pipe);
    return std::string(buffer, read);
}

// A glyph as FreeType renders it for the given pixel size, with the font system's flags.
struct DirectGlyph
{
    long horiBearingX = 0;
    long horiBearingY = 0;
    long advanceX = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> pixels; // rows x width
};

class DirectFreeType
{
public:
    DirectFreeType()
    {
        if (FT_Init_FreeType(&m_Library) == 0 && FT_New_Face(m_Library, kSansPath, 0, &m_Face) != 0)
            m_Face = nullptr;
    }
    ~DirectFreeType()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
    bool Load(int pixelSize, uint32_t codePoint, DirectGlyph& out, bool render)
    {
        if (!m_Face || FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixelSize)) != 0 ||
            FT_Load_Glyph(m_Face, FT_Get_Char_Index(m_Face, codePoint), FT_LOAD_FORCE_AUTOHINT) != 0)
            return false;
        FT_GlyphSlot slot = m_Face->glyph;
        out.horiBearingX = slot->metrics.horiBearingX;
        out.horiBearingY = slot->metrics.horiBearingY;
        out.advanceX = slot->advance.x;
        if (!render)
            return true;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
            return false;
        out.width = int(slot->bitmap.width);
        out.rows = int(slot->bitmap.rows);
        out.pixels.resize(size_t(out.width) * out.rows);
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels[size_t(y) * out.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        return true;
    }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

class FontSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QueryFamily(kSansPath), "DejaVu Sans")
            << "the tests need DejaVu Sans at " << kSansPath << " (scripts/setup installs fonts-dejavu-core)";
        Graphics::EndCommandFrame();
        ASSERT_TRUE(m_Fonts.Initialize());
        m_Fonts.Lock(0);
    }
    void TearDown() override
    {
        m_Fonts.Unlock(0);
        m_Fonts.Shutdown();
        Graphics::EndCommandFrame();
    }
    // The renderer's frame end: the frame number goes up and the upload stream is reset.
    static void NextFrame() { Graphics::Renderer::IncFrame(); }

    // One cell of a map, read back from the renderer's copy.
    static std::vector<uint8_t> ReadCell(uint16_t texture, const Font::AtlasCell& cell)
    {
        std::vector<uint8_t> out;
        const uint8_t* bytes = Graphics::Renderer::GetTextureBytes(texture);
        if (bytes == nullptr)
            return out;
        for (int y = 0; y < cell.block; ++y)
            for (int x = 0; x < cell.block; ++x)
                out.push_back(bytes[size_t(cell.y + y) * Font::FontSystem::kMapSide + size_t(cell.x + x)]);
        return out;
    }
    static bool AllZero(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }

    Font::FontSystem m_Fonts;
};
} // namespace FontTest
