#pragma once
// Draws runs of UTF-8 text, plain or with a drop shadow, glow or stroke. Each pass of a run is
// one draw recorded at once into the caller's command stream; the glyph quads of every run of
// the frame are written at EndFrame into one shared vertex buffer, when the font system can
// hand out every glyph of the frame under one lock.
#include <cstdint>

#include "Font/FontLock.h"

namespace Graphics
{
class CommandStream;
struct ShaderSet;
} // namespace Graphics

namespace Font
{
class FontSystem;

// Decodes one code point from at most `length` bytes (length > 0). A broken or cut sequence,
// a lone continuation byte or a byte 0xF5-0xFF gives U+FFFD. Returns the bytes used (>= 1).
uint32_t DecodeUtf8(const uint8_t* text, uint32_t length, uint32_t& codePoint);
// The code points DecodeUtf8 finds in the text.
uint32_t CountCodePoints(const char* text, uint32_t length);

class TextRenderer
{
public:
    enum class Style : uint32_t
    {
        None = 0,
        DropShadow = 1,
        Glow = 2,
        Stroke = 3,
    };

    static constexpr uint32_t kMaxQuads = 10922;
    static constexpr uint32_t kMaxGlyphsPerFrame = kMaxQuads - 1;
    static constexpr uint32_t kVertexCount = kMaxQuads * 4;
    static constexpr uint32_t kIndexCount = kMaxQuads * 6;
    static constexpr uint32_t kQueueBytes = 2446528;
    static constexpr uint32_t kLayerCount = 8;
    static constexpr uint32_t kLayerBufferBytes = 240;
    static constexpr uint16_t kLayerConstantSlot = 1;
    static constexpr uint16_t kClippedVariant = 4;
    static constexpr uint16_t kPlainVariant = 1;

    struct Run
    {
        uint32_t face = 0xFFFFFFFFu;
        Style style = Style::None;
        float x = 0.0f;
        float y = 0.0f; // baseline
        bool clip = false;
        float clipBox[4] = {}; // pixels: left, top, right, bottom
        float rotation[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        float extraFirst = 0.0f;
        float extraSecond = 0.0f;
        uint32_t color = 0xFFFFFFFFu;
        uint32_t effectColor = 0xFF000000u;
        uint32_t gradientColor = 0;
        float alpha = 1.0f;
        const char* text = nullptr;
        uint32_t length = 0;
        int32_t kerning = 0;
    };

    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False when a buffer could not be made (Shutdown is still safe).
    bool Initialize(FontSystem* fonts);
    void Shutdown();

    void Lock(uint32_t slot) { m_Lock.Lock(slot); }
    void Unlock(uint32_t slot) { m_Lock.Unlock(slot); }

    // "Drop Shadow"/"Shadow", "Glow", "Stroke" (first letters, any case); None and false else.
    static bool ParseStyle(const char* name, Style& out);

    // Binds the next layer buffer to the stream and writes the layer's projection into it.
    void BeginLayer(Graphics::CommandStream* stream, const float projection[16]);
    // Queues a run: an effect pass first when the style has one, then the text.
    void SubmitText(Graphics::CommandStream* stream, const Run& run);
    // Writes every queued glyph quad, then starts a new frame of the queue.
    void EndFrame(uint32_t slot);

    // ---- For tests and benchmarks.
    uint16_t GetVertexBuffer() const { return m_VertexBuffer; }
    uint16_t GetIndexBuffer() const { return m_IndexBuffer; }
    uint16_t GetLayerBuffer(uint32_t layer) const { return layer < kLayerCount ? m_LayerBuffers[layer] : 0; }
    uint32_t GetGlyphCounter() const { return m_GlyphCounter; }
    uint32_t GetQueuedBytes() const { return m_QueueUsed; }

private:
    struct TextBlock;
    void DrawPass(Graphics::CommandStream* stream, const Run& run, float x, float y, uint16_t texture, uint32_t color,
                  uint32_t secondColor, uint16_t variant);
    void Reset();

    SlotLock m_Lock;
    FontSystem* m_Fonts = nullptr;
    const Graphics::ShaderSet* m_Shader = nullptr;
    uint16_t m_VertexBuffer = 0;
    uint16_t m_IndexBuffer = 0;
    uint8_t* m_Queue = nullptr;
    TextBlock* m_First = nullptr;
    TextBlock* m_Last = nullptr;
    uint32_t m_QueueUsed = 0;
    uint32_t m_GlyphCounter = 0;
    uint32_t m_QuadCursor = 0; // where EndFrame writes the next quad
    uint16_t m_LayerBuffers[kLayerCount] = {};
    uint32_t m_NextLayer = 0;
};
} // namespace Font
