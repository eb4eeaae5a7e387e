// Faces and their metrics against FreeType called directly with the same flags.
#include "FontTestSupport.h"

#include "Platform/Log.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using FontTest::DirectFreeType;
using FontTest::DirectGlyph;
using FontTest::kSansPath;

class FontFaceTest : public FontTest::FontSystemFixture
{
};

// Runs one face at two scales and expects lengths that equal FreeType's 26.6 fixed-point values
// divided by 64 and by the scale. The comparisons are exact, so the font system has to reach the
// same single-precision result.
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
        // Scale 1.5 turns size 18 into 27 pixels, and the direct FreeType face has to be loaded at
        // that size, not at 18.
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
            // FreeType counts the bearing upwards from the baseline while UI units grow downwards,
            // hence the sign change.
            EXPECT_EQ(glyph.topOffset, -float(expected.horiBearingY) / scale / 64.0f);
            EXPECT_GT(glyph.quadSize, 0.0f);
        }
        const Font::FaceMetrics metrics = m_Fonts.GetFaceMetrics(face);
        // At 27 pixels the margin is 27 / 20 + 3 = 4, and 4 / 1.5 is cut to 2. The leading is 27 /
        // 10 = 2, and 2 / 1.5 is cut to 1. Rounding instead of truncating would give 3 for the
        // margin.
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
    // Resizing yields another face and leaves the first one as it was; a is still used at size 18
    // below.
    const uint32_t bigger = m_Fonts.ResizeFace(a, 24, 1.0f);
    EXPECT_NE(bigger, Font::kNoFace);
    EXPECT_NE(bigger, a);
    // The size and scale already exist for this path, so the known face comes back and the count
    // stays at three: 18 at 1.0, 18 at 1.25 and 24 at 1.0.
    EXPECT_EQ(m_Fonts.ResizeFace(a, 18, 1.25f), scaled);
    EXPECT_EQ(m_Fonts.GetFaceCount(), 3u);
    // Every size of one path uses the one open file.
    EXPECT_EQ(m_Fonts.GetOpenFileCount(), 1u);
    // Widens the path byte by byte, which is enough for ASCII. Both overloads have to arrive at
    // the same key.
    const std::u16string wide(kSansPath, kSansPath + std::strlen(kSansPath));
    EXPECT_EQ(m_Fonts.FindOrLoadFace(wide.c_str(), 18, 1.0f), a);

    // Sizes of one file keep their own metrics after another size was used.
    DirectFreeType direct;
    DirectGlyph small;
    DirectGlyph large;
    ASSERT_TRUE(direct.Load(18, 'W', small, false));
    ASSERT_TRUE(direct.Load(24, 'W', large, false));
    // The larger size is measured first, so a result taken with the size last used would give face
    // a the 24 pixel advance.
    EXPECT_EQ(m_Fonts.GetAdvance(bigger, 'W'), float(large.advanceX) / 64.0f);
    EXPECT_EQ(m_Fonts.GetAdvance(a, 'W'), float(small.advanceX) / 64.0f);

    // Covers an empty path, a null path, a missing file, a file that exists but is no font, and a
    // good font at size 0.
    const struct
    {
        const char* path;
        uint8_t size;
    } refused[] = {{"", 18},
                   {nullptr, 18},
                   {"/nonexistent/font.ttf", 18},
                   {FONT_TESTS_DIR "/FontFaceTests.cpp", 18},
                   {kSansPath, 0}};
    for (const auto& row : refused)
    {
        SCOPED_TRACE(row.path ? row.path : "(null)");
        EXPECT_EQ(m_Fonts.FindOrLoadFace(row.path, row.size, 1.0f), Font::kNoFace);
    }
    // kNoFace may be passed on without a check: it resizes to kNoFace, measures as 0 and has no
    // glyph.
    EXPECT_EQ(m_Fonts.ResizeFace(Font::kNoFace, 18, 1.0f), Font::kNoFace);
    EXPECT_EQ(m_Fonts.GetFaceMetrics(Font::kNoFace).scale, 0.0f);
    EXPECT_EQ(m_Fonts.GetAdvance(Font::kNoFace, 'A'), 0.0f);
    Font::GlyphMetrics none;
    EXPECT_FALSE(m_Fonts.GetGlyph(Font::kNoFace, 'A', none));
    // None of the refused paths may leave a file open.
    EXPECT_EQ(m_Fonts.GetOpenFileCount(), 1u);
}

TEST_F(FontFaceTest, PurgeAllAfterAScaleChangeRasterisesAgainAtTheNewScale)
{
    const uint32_t before = m_Fonts.FindOrLoadFace(kSansPath, 18, 1.0f);
    Font::GlyphMetrics glyph;
    ASSERT_TRUE(m_Fonts.GetGlyph(before, 'A', glyph));
    const Font::AtlasCell* cell = m_Fonts.FindGlyphCell(before, 'A');
    ASSERT_NE(cell, nullptr);
    // Copied by value because the purge gives the record back to the atlas; the old position is
    // still needed to read the map afterwards.
    const Font::AtlasCell old = *cell;
    EXPECT_FALSE(AllZero(ReadCell(m_Fonts.GetTextures().glyph, old)));

    m_Fonts.PurgeAll();
    EXPECT_EQ(m_Fonts.FindGlyphCell(before, 'A'), nullptr);
    // Dropping the cache entry is not enough, the pixels in the map have to be cleared as well.
    EXPECT_TRUE(AllZero(ReadCell(m_Fonts.GetTextures().glyph, old)));
    EXPECT_EQ(m_Fonts.GetAtlas().GetLiveCellCount(), 0u);

    // The face number outlives the purge, which empties the glyph cache but leaves the face usable
    // as a source for resizing.
    const uint32_t after = m_Fonts.ResizeFace(before, 18, 2.0f);
    const uint32_t rasterised = m_Fonts.GetRasterCount();
    ASSERT_TRUE(m_Fonts.GetGlyph(after, 'A', glyph));
    // One more rasterisation proves that the glyph was drawn anew and not found in the cache.
    EXPECT_EQ(m_Fonts.GetRasterCount(), rasterised + 1);
    DirectFreeType direct;
    DirectGlyph expected;
    ASSERT_TRUE(direct.Load(36, 'A', expected, false));
    // Size 18 at scale 2.0 is drawn at 36 pixels, and the advance is halved to return to UI units.
    EXPECT_EQ(glyph.advance, float(expected.advanceX) / 2.0f / 64.0f);
    EXPECT_GE(m_Fonts.FindGlyphCell(after, 'A')->requested, expected.horiBearingY / 64);
}
} // namespace

namespace
{
// Broken font files: garbage, a real face cut short, a real face whose table directory points
// outside the file, real faces that open but would draw nothing. None gives a face, each is named once in
// UserInterface.log, and a caller that then tries its other path gets that face.
TEST_F(FontFaceTest, BrokenFontFilesAreRefusedAndNamedOnce)
{
    std::ifstream real(kSansPath, std::ios::binary);
    const std::string sans((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // Guards the fixed positions used below, such as the header bytes and the 300 byte cut,
    // against a font that could not be read.
    ASSERT_GT(sans.size(), 4096u);
    std::string lying = sans;
    // Table records start at offset 12 (tag, checksum, offset, length): every offset now
    // points far past the end.
    const uint16_t tables = uint16_t((uint8_t(lying[4]) << 8) | uint8_t(lying[5]));
    // The offset field is 8 bytes into each 16 byte record, so the first one covers bytes 20 to
    // 23. All four bytes become 0x7F, an offset of about 2 GB.
    for (uint16_t i = 0; i < tables; ++i)
        for (int b = 0; b < 4; ++b)
            lying[size_t(12 + 16 * i + 8 + b)] = char(0x7F);
    // Faces FreeType opens that would draw nothing: no glyphs, no character map (the cmap and
    // the glyph names it could be built from renamed), glyph data overwritten.
    const auto table = [&](const std::string& bytes, const char* tag, uint32_t& offset, uint32_t& length) {
        // Font files store numbers with the high byte first. The casts to uint8_t keep bytes from
        // 0x80 up from being sign-extended into the other bits.
        const auto word = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
        };
        // Returns where the table's directory record starts, which is also where its tag stands,
        // and reports the place and size of the data through the two references.
        for (uint16_t i = 0; i < tables; ++i)
            if (bytes.compare(12 + 16 * i, 4, tag) == 0)
            {
                offset = word(12 + 16 * i + 8);
                length = word(12 + 16 * i + 12);
                return size_t(12 + 16 * i);
            }
        ADD_FAILURE() << "no table " << tag;
        return size_t(0);
    };
    uint32_t offset = 0, length = 0;
    std::string noGlyphs = sans;
    table(noGlyphs, "maxp", offset, length);
    // The glyph count is the 16-bit number after the 4 byte version in maxp.
    noGlyphs[offset + 4] = noGlyphs[offset + 5] = '\0';
    std::string noCharMap = sans;
    // Changing the first letter of the tag hides the table from a lookup by name while the
    // directory keeps its layout.
    noCharMap[table(noCharMap, "cmap", offset, length)] = 'x';
    noCharMap[table(noCharMap, "post", offset, length)] = 'x';
    std::string badGlyphs = sans;
    table(badGlyphs, "glyf", offset, length);
    // The filler has the table's exact length, so the offsets of the other tables stay right.
    badGlyphs.replace(offset, length, std::string(length, '\x5A'));
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage.ttf", std::string(512, '\x5A')},
        {"empty.ttf", std::string()},
        {"cut.ttf", sans.substr(0, 300)},
        {"lying.ttf", lying},
        {"noglyphs.ttf", noGlyphs},
        {"nocharmap.ttf", noCharMap},
        {"badglyphs.ttf", badGlyphs},
    };
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "logs");
    const std::string logs = (folder / "logs").string() + "/";
    Platform::SetLogRoot(std::u16string(logs.begin(), logs.end()).c_str());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the font system opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(m_Fonts.FindOrLoadFace(path.c_str(), 18, 1.0f), Font::kNoFace);
        // The second try has to fail as well, but without a second line in the log.
        EXPECT_EQ(m_Fonts.FindOrLoadFace(path.c_str(), 18, 1.0f), Font::kNoFace);
        EXPECT_NE(m_Fonts.FindOrLoadFace(kSansPath, 18, 1.0f), Font::kNoFace) << "the other path still loads";
    }
    // A path without a file is one of a caller's tries, not a broken font: no line.
    EXPECT_EQ(m_Fonts.FindOrLoadFace((folder / "missing.ttf").string().c_str(), 18, 1.0f), Font::kNoFace);
    // Reset before the folder is removed, so the log root does not go on naming a deleted place.
    Platform::SetLogRoot(nullptr);
    std::ifstream file(logs + "UserInterface.log");
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const auto& c : cases)
    {
        const std::string line = "Font " + (folder / c.name).string() + " was not used";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << c.name << "\n" << log;
        // Searching from one past the first hit finds a repeat. If there was no hit, npos + 1
        // wraps to 0 and this check passes, leaving the failure to the one above.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "once: " << c.name;
    }
    EXPECT_EQ(log.find("missing.ttf"), std::string::npos) << log;
    std::filesystem::remove_all(folder);
}
} // namespace
