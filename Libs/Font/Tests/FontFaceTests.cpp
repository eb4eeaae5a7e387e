// Faces and their metrics against FreeType called directly with the same flags.
#include "FontTestSupport.h"

namespace
{
using FontTest::DirectFreeType;
using FontTest::DirectGlyph;
using FontTest::kSansPath;

class FontFaceTest : public FontTest::FontSystemFixture
{
};

TEST_F(FontFaceTest, AdvancesAndBearingsMatchFreeTypeInUIUnits)
{
    DirectFreeType direct;
    // "中" is not in DejaVu Sans: it measures as the missing glyph.
    const uint32_t codePoints[] = {'A', 'V', 'f', 'i', 0x4E2D};
    for (float scale : {1.0f, 1.5f})
    {
        SCOPED_TRACE(scale);
        const uint32_t face = m_Fonts.FindOrLoadFace(kSansPath, 18, scale);
        ASSERT_NE(face, Font::kNoFace);
        const int pixels = int(std::roundf(18 * scale));
        EXPECT_EQ(m_Fonts.GetFacePixelSize(face), pixels);
        for (uint32_t codePoint : codePoints)
        {
            SCOPED_TRACE(codePoint);
            DirectGlyph expected;
            ASSERT_TRUE(direct.Load(pixels, codePoint, expected, false));
            EXPECT_EQ(m_Fonts.GetAdvance(face, codePoint), float(expected.advanceX) / scale / 64.0f);
            Font::GlyphMetrics glyph;
            ASSERT_TRUE(m_Fonts.GetGlyph(face, codePoint, glyph));
            EXPECT_EQ(glyph.advance, float(expected.advanceX) / scale / 64.0f);
            EXPECT_EQ(glyph.bearingX, float(expected.horiBearingX) / scale / 64.0f);
            EXPECT_EQ(glyph.topOffset, -float(expected.horiBearingY) / scale / 64.0f);
            EXPECT_GT(glyph.quadSize, 0.0f);
        }
        const Font::FaceMetrics metrics = m_Fonts.GetFaceMetrics(face);
        const int margin = pixels / 20 + 3;
        EXPECT_EQ(metrics.marginOffset, uint8_t(float(margin) / scale));
        EXPECT_EQ(metrics.extraLeading, uint8_t(float(pixels / 10) / scale));
        EXPECT_EQ(metrics.scale, scale);
    }
}

TEST_F(FontFaceTest, FacesAreKeyedByPathSizeAndScaleAndShareTheirFile)
{
    const uint32_t a = m_Fonts.FindOrLoadFace(kSansPath, 18, 1.0f);
    ASSERT_NE(a, Font::kNoFace);
    EXPECT_EQ(m_Fonts.FindOrLoadFace(kSansPath, 18, 1.0f), a);
    const uint32_t scaled = m_Fonts.FindOrLoadFace(kSansPath, 18, 1.25f);
    EXPECT_NE(scaled, a);
    const uint32_t bigger = m_Fonts.ResizeFace(a, 24, 1.0f);
    EXPECT_NE(bigger, Font::kNoFace);
    EXPECT_NE(bigger, a);
    EXPECT_EQ(m_Fonts.ResizeFace(a, 18, 1.25f), scaled);
    EXPECT_EQ(m_Fonts.GetFaceCount(), 3u);
    // Every size of one path uses the one open file.
    EXPECT_EQ(m_Fonts.GetOpenFileCount(), 1u);
    const std::u16string wide(kSansPath, kSansPath + std::strlen(kSansPath));
    EXPECT_EQ(m_Fonts.FindOrLoadFace(wide.c_str(), 18, 1.0f), a);

    // Sizes of one file keep their own metrics after another size was used.
    DirectFreeType direct;
    DirectGlyph small;
    DirectGlyph large;
    ASSERT_TRUE(direct.Load(18, 'W', small, false));
    ASSERT_TRUE(direct.Load(24, 'W', large, false));
    EXPECT_EQ(m_Fonts.GetAdvance(bigger, 'W'), float(large.advanceX) / 64.0f);
    EXPECT_EQ(m_Fonts.GetAdvance(a, 'W'), float(small.advanceX) / 64.0f);

    const struct
    {
        const char* path;
        uint8_t size;
    } refused[] = {{"", 18}, {nullptr, 18}, {"/nonexistent/font.ttf", 18}, {FONT_TESTS_DIR "/FontFaceTests.cpp", 18},
                   {kSansPath, 0}};
    for (const auto& row : refused)
    {
        SCOPED_TRACE(row.path ? row.path : "(null)");
        EXPECT_EQ(m_Fonts.FindOrLoadFace(row.path, row.size, 1.0f), Font::kNoFace);
    }
    EXPECT_EQ(m_Fonts.ResizeFace(Font::kNoFace, 18, 1.0f), Font::kNoFace);
    EXPECT_EQ(m_Fonts.GetFaceMetrics(Font::kNoFace).scale, 0.0f);
    EXPECT_EQ(m_Fonts.GetAdvance(Font::kNoFace, 'A'), 0.0f);
    Font::GlyphMetrics none;
    EXPECT_FALSE(m_Fonts.GetGlyph(Font::kNoFace, 'A', none));
    EXPECT_EQ(m_Fonts.GetOpenFileCount(), 1u);
}

TEST_F(FontFaceTest, PurgeAllAfterAScaleChangeRasterisesAgainAtTheNewScale)
{
    const uint32_t before = m_Fonts.FindOrLoadFace(kSansPath, 18, 1.0f);
    Font::GlyphMetrics glyph;
    ASSERT_TRUE(m_Fonts.GetGlyph(before, 'A', glyph));
    const Font::AtlasCell* cell = m_Fonts.FindGlyphCell(before, 'A');
    ASSERT_NE(cell, nullptr);
    const Font::AtlasCell old = *cell;
    EXPECT_FALSE(AllZero(ReadCell(m_Fonts.GetTextures().glyph, old)));

    m_Fonts.PurgeAll();
    EXPECT_EQ(m_Fonts.FindGlyphCell(before, 'A'), nullptr);
    EXPECT_TRUE(AllZero(ReadCell(m_Fonts.GetTextures().glyph, old)));
    EXPECT_EQ(m_Fonts.GetAtlas().GetLiveCellCount(), 0u);

    const uint32_t after = m_Fonts.ResizeFace(before, 18, 2.0f);
    const uint32_t rasterised = m_Fonts.GetRasterCount();
    ASSERT_TRUE(m_Fonts.GetGlyph(after, 'A', glyph));
    EXPECT_EQ(m_Fonts.GetRasterCount(), rasterised + 1);
    DirectFreeType direct;
    DirectGlyph expected;
    ASSERT_TRUE(direct.Load(36, 'A', expected, false));
    EXPECT_EQ(glyph.advance, float(expected.advanceX) / 2.0f / 64.0f);
    EXPECT_GE(m_Fonts.FindGlyphCell(after, 'A')->requested, expected.horiBearingY / 64);
}
} // namespace
