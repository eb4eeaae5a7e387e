// The glyph maps read back from the renderer's copies: the plain cell against FreeType, the
// glow against an independent script, empty cells, atlas blocks and eviction.
#include "FontTestSupport.h"

#include <unistd.h>

namespace
{
using FontTest::DirectFreeType;
using FontTest::DirectGlyph;
using FontTest::kSansPath;

class GlyphMapTest : public FontTest::FontSystemFixture
{
protected:
    uint32_t Face(uint8_t size = 18) { return m_Fonts.FindOrLoadFace(kSansPath, size, 1.0f); }
};

TEST_F(GlyphMapTest, PlainCellIsFreeTypesBitmapAtTheMarginAndGlowMatchesTheScript)
{
    const uint32_t face = Face();
    Font::GlyphMetrics glyph;
    ASSERT_TRUE(m_Fonts.GetGlyph(face, 'A', glyph));
    const Font::AtlasCell cell = *m_Fonts.FindGlyphCell(face, 'A');
    const int margin = m_Fonts.GetFaceMargin(face);
    DirectFreeType direct;
    DirectGlyph expected;
    ASSERT_TRUE(direct.Load(18, 'A', expected, true));
    EXPECT_EQ(cell.requested, std::max(expected.width, expected.rows) + 2 * margin);
    EXPECT_EQ(glyph.quadSize, float(cell.block));
    EXPECT_EQ(glyph.left, float(cell.x) / 2048.0f);
    EXPECT_EQ(glyph.bottom, float(cell.y + cell.block) / 2048.0f);
    EXPECT_EQ(glyph.fill, float(cell.requested) / float(cell.block));

    std::vector<uint8_t> plain(size_t(cell.block) * cell.block, 0);
    for (int y = 0; y < expected.rows; ++y)
        for (int x = 0; x < expected.width; ++x)
            plain[size_t(y + margin) * cell.block + size_t(x + margin)] =
                expected.pixels[size_t(y) * expected.width + x];
    const Font::GlyphTextures maps = m_Fonts.GetTextures();
    EXPECT_EQ(ReadCell(maps.glyph, cell), plain);
    EXPECT_FALSE(AllZero(ReadCell(maps.stroke, cell)));

    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    char input[] = "/tmp/font-glow-in-XXXXXX";
    const int fd = mkstemp(input);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string output = std::string(input) + ".out";
    {
        std::ofstream file(input, std::ios::binary);
        const int32_t header[2] = {cell.block, margin};
        file.write(reinterpret_cast<const char*>(header), sizeof(header));
        file.write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    }
    const std::string command = std::string("python3 ") + FONT_TESTS_DIR + "/glow_reference.py " + input + " " + output;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream result(output, std::ios::binary);
    const std::vector<uint8_t> glow((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    std::remove(input);
    std::remove(output.c_str());
    EXPECT_EQ(ReadCell(maps.glow, cell), glow);
}

TEST_F(GlyphMapTest, SpaceGetsAnEmptyCellZeroQuadAndItsAdvance)
{
    const uint32_t face = Face();
    Font::GlyphMetrics glyph;
    ASSERT_TRUE(m_Fonts.GetGlyph(face, ' ', glyph));
    EXPECT_EQ(glyph.advance, m_Fonts.GetAdvance(face, ' '));
    EXPECT_GT(glyph.advance, 0.0f);
    const float quad[] = {glyph.bearingX, glyph.topOffset, glyph.quadSize, glyph.left,
                          glyph.top,      glyph.right,     glyph.bottom,   glyph.fill};
    for (float value : quad)
        EXPECT_EQ(value, 0.0f);
    const Font::AtlasCell* cell = m_Fonts.FindGlyphCell(face, ' ');
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->node, -1);
    EXPECT_EQ(cell->block, 0);
}

TEST_F(GlyphMapTest, AtlasBlocksAndOversizedCells)
{
    Font::GlyphAtlas atlas;
    atlas.Initialize();
    const struct
    {
        int32_t size;
        int32_t block;
    } rows[] = {{4, 4}, {5, 8}, {32, 32}, {33, 64}, {256, 256}, {1, 4}, {2048, 2048}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        Font::AtlasCell* cell = atlas.Allocate(row.size);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->block, row.block);
        EXPECT_EQ(cell->requested, row.size);
        atlas.Release(cell);
    }
    EXPECT_EQ(atlas.Allocate(2049), nullptr);
    // Siblings fill a parent left to right, top to bottom; a taken block shuts out its parent.
    Font::AtlasCell* a = atlas.Allocate(1024);
    Font::AtlasCell* b = atlas.Allocate(1024);
    Font::AtlasCell* c = atlas.Allocate(1024);
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(1024, 0));
    EXPECT_EQ(std::make_pair(c->x, c->y), std::make_pair(0, 1024));
    EXPECT_EQ(atlas.Allocate(2048), nullptr);
    Font::AtlasCell* small = atlas.Allocate(4);
    EXPECT_EQ(std::make_pair(small->x, small->y), std::make_pair(1024, 1024));
    EXPECT_EQ(atlas.Allocate(1024), nullptr);
    for (Font::AtlasCell* cell : {a, b, c, small})
        atlas.Release(cell);
    EXPECT_EQ(atlas.GetLiveCellCount(), 0u);
    EXPECT_NE(atlas.Allocate(2048), nullptr);
    atlas.Shutdown();

    // A face whose glyphs need cells above the staging size: the glyph has no cell, draws
    // nothing and still advances (ASan checks that nothing was written past the buffers).
    const uint32_t huge = Face(255);
    const uint32_t hugeScaled = m_Fonts.FindOrLoadFace(kSansPath, 200, 1.5f);
    for (uint32_t face : {huge, hugeScaled})
    {
        Font::GlyphMetrics glyph;
        ASSERT_TRUE(m_Fonts.GetGlyph(face, 'W', glyph));
        EXPECT_EQ(glyph.quadSize, 0.0f);
        EXPECT_GT(glyph.advance, 0.0f);
        EXPECT_EQ(m_Fonts.FindGlyphCell(face, 'W')->block, 0);
    }
}

TEST_F(GlyphMapTest, UndrawnGlyphsAreEvictedAtMost72PerFrame)
{
    // 100 pixel-bearing glyphs: Latin letters, digits and Cyrillic capitals.
    std::vector<uint32_t> codePoints;
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        codePoints.push_back(c);
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        codePoints.push_back(c);
    for (uint32_t c = 0x410; codePoints.size() < 100; ++c)
        codePoints.push_back(c);
    const uint32_t face = Face();
    NextFrame();
    std::vector<Font::AtlasCell> cells;
    for (uint32_t c : codePoints)
    {
        Font::GlyphMetrics glyph;
        ASSERT_TRUE(m_Fonts.GetGlyph(face, c, glyph));
        cells.push_back(*m_Fonts.FindGlyphCell(face, c));
        ASSERT_GT(cells.back().block, 0);
    }
    m_Fonts.PurgeUnused(); // drawn this frame: nothing goes
    EXPECT_EQ(m_Fonts.GetLastEvictionCount(), 0u);
    m_Fonts.PurgeUnused(); // once per frame
    NextFrame();
    m_Fonts.PurgeUnused();
    EXPECT_EQ(m_Fonts.GetLastEvictionCount(), 72u);
    NextFrame();
    m_Fonts.PurgeUnused();
    EXPECT_EQ(m_Fonts.GetLastEvictionCount(), 28u);
    EXPECT_EQ(m_Fonts.GetAtlas().GetLiveCellCount(), 0u);
    const Font::GlyphTextures maps = m_Fonts.GetTextures();
    for (const Font::AtlasCell& cell : cells)
    {
        EXPECT_TRUE(AllZero(ReadCell(maps.glyph, cell)));
        EXPECT_TRUE(AllZero(ReadCell(maps.glow, cell)));
        EXPECT_TRUE(AllZero(ReadCell(maps.stroke, cell)));
    }
    // Drawn again after eviction: rasterised again.
    const uint32_t rasterised = m_Fonts.GetRasterCount();
    Font::GlyphMetrics glyph;
    ASSERT_TRUE(m_Fonts.GetGlyph(face, 'A', glyph));
    EXPECT_EQ(m_Fonts.GetRasterCount(), rasterised + 1);
    EXPECT_FALSE(AllZero(ReadCell(maps.glyph, *m_Fonts.FindGlyphCell(face, 'A'))));
    // Measured this frame only: the advance cache keeps it through this frame's purge.
    m_Fonts.GetAdvance(face, 'B');
}

TEST_F(GlyphMapTest, AFullAtlasPurgesOncePerFrame)
{
    // Three quarters of the map taken by hand; capitals at 200 pixels fill the last one with 16
    // blocks of 256.
    Font::GlyphAtlas& atlas = m_Fonts.GetAtlas();
    std::vector<Font::AtlasCell*> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(atlas.Allocate(1024));
    const uint32_t face = Face(200);
    NextFrame();
    for (uint32_t c = 'A'; c < 'A' + 16; ++c)
    {
        Font::GlyphMetrics glyph;
        ASSERT_TRUE(m_Fonts.GetGlyph(face, c, glyph));
        ASSERT_EQ(m_Fonts.FindGlyphCell(face, c)->block, 256);
    }
    const uint32_t purges = m_Fonts.GetPurgeCount();
    Font::GlyphMetrics glyph;
    // All drawn this frame: the purge frees nothing, and a second miss does not purge again.
    EXPECT_FALSE(m_Fonts.GetGlyph(face, 'Q', glyph));
    EXPECT_EQ(m_Fonts.GetPurgeCount(), purges + 1);
    EXPECT_FALSE(m_Fonts.GetGlyph(face, 'R', glyph));
    EXPECT_EQ(m_Fonts.GetPurgeCount(), purges + 1);
    EXPECT_EQ(glyph.advance, 0.0f);
    // Next frame the purge drops the glyphs not drawn since, and the miss finds room.
    NextFrame();
    EXPECT_TRUE(m_Fonts.GetGlyph(face, 'Q', glyph));
    EXPECT_EQ(m_Fonts.GetPurgeCount(), purges + 2);
    EXPECT_EQ(m_Fonts.FindGlyphCell(face, 'A'), nullptr);
    for (Font::AtlasCell* cell : taken)
        atlas.Release(cell);
}
} // namespace
