// The UI manager owns the font system and the text renderer: each render binds a text layer
// buffer per layer, ends the text frame and evicts undrawn glyphs; a new pixel scale drops
// every glyph.
#include "RenderTestSupport.h"

#include "Font/FontSystem.h"
#include "Font/TextRenderer.h"

namespace
{
constexpr const char* kWiringFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UIFontWiringTest : public KilnUITest::RenderFixture
{
protected:
    // A glyph drawn (rasterised) in the current frame; the face index.
    uint32_t DrawGlyph(uint32_t codePoint)
    {
        Font::FontSystem* fonts = m_Manager->GetFontSystem();
        fonts->Lock(0);
        const uint32_t face = fonts->FindOrLoadFace(kWiringFontPath, 18, m_Manager->GetPixelScale());
        Font::GlyphMetrics glyph;
        EXPECT_TRUE(fonts->GetGlyph(face, codePoint, glyph)) << "needs DejaVu Sans at " << kWiringFontPath;
        fonts->Unlock(0);
        return face;
    }
    bool Cached(uint32_t face, uint32_t codePoint)
    {
        Font::FontSystem* fonts = m_Manager->GetFontSystem();
        fonts->Lock(0);
        const bool cached = fonts->FindGlyphCell(face, codePoint) != nullptr;
        fonts->Unlock(0);
        return cached;
    }
};

TEST_F(UIFontWiringTest, RenderBindsTextLayersAndEvictsUndrawnGlyphs)
{
    ASSERT_NE(m_Manager->GetFontSystem(), nullptr);
    Font::TextRenderer* text = m_Manager->GetTextRenderer();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(m_Manager->GetFontSystem()->GetTextures().glyph, 0);

    Graphics::Renderer::IncFrame();
    const uint32_t face = DrawGlyph('A');
    m_Manager->Render(uint16_t(1));
    EXPECT_TRUE(Cached(face, 'A')); // drawn in this frame
    for (uint32_t layer = 0; layer < kLayerCount; ++layer)
        EXPECT_GE(Layer(layer)->GetBindingPairCount(), 1u) << layer;
    const uint8_t* constants = Graphics::Renderer::MapBuffer(text->GetLayerBuffer(0));
    ASSERT_NE(constants, nullptr);
    float projection[16];
    std::memcpy(projection, constants, sizeof(projection));
    float expected[16];
    std::memcpy(expected, &m_Manager->GetScreen().GetScreenMatrix(), sizeof(expected));
    EXPECT_EQ(std::memcmp(projection, expected, sizeof(expected)), 0);

    Graphics::Renderer::IncFrame();
    m_Manager->Render(uint16_t(1));
    EXPECT_FALSE(Cached(face, 'A')); // not drawn since: gone at the end of the render
}

TEST_F(UIFontWiringTest, PixelScaleChangePurgesEveryGlyph)
{
    const uint32_t face = DrawGlyph('B');
    ASSERT_TRUE(Cached(face, 'B'));
    m_Manager->SetPixelScale(m_Manager->GetPixelScale()); // unchanged: kept
    EXPECT_TRUE(Cached(face, 'B'));
    m_Manager->SetPixelScale(1.5f);
    EXPECT_FALSE(Cached(face, 'B'));
    const uint32_t scaled = DrawGlyph('B');
    EXPECT_NE(scaled, face);
    m_Manager->SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
    EXPECT_FALSE(Cached(scaled, 'B'));
}
} // namespace
