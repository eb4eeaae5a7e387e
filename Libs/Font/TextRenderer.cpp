/*
 * Turns runs of UTF-8 text into draws whose glyph quads are written later. SubmitText makes one or
 * two passes per run; for each, DrawPass reserves a range of quads from m_GlyphCounter, copies the
 * text into a byte queue and records a draw over that range. EndFrame walks the queue in the same
 * order, fills the shared vertex buffer and rewinds the counters. The draws find their own glyphs
 * because both halves split text with DecodeUtf8 and give one quad to each code point. Initialize
 * has to come first, since SubmitText ignores runs while there is no font system.
 */
#include "Font/TextRenderer.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "Font/FontSystem.h"
#include "Font/GlyphVertex.h"
#include "Font/TextDrawRecord.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Memory.h"

namespace Font
{
namespace
{
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint16_t kFontShaderPackage = 69;
constexpr uint16_t kTriangleList = 2;

// Copies bytes, so a field can be written without the record pointer being aligned for T.
template <typename T> void Put(uint8_t* record, size_t offset, const T& value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}
} // namespace

// One queued run; the text follows the record in the queue.
struct TextRenderer::TextBlock
{
    TextBlock* next;
    FontSystem* fonts;
    uint32_t face;
    uint32_t color;
    uint32_t gradientColor;
    float x;
    float y;
    // Read from the face when the run is queued; EndFrame takes it off both the x and y of each
    // quad.
    int32_t marginOffset;
    uint32_t length;
    int32_t kerning;
    // text bytes follow
    static void CheckLayout() { static_assert(sizeof(TextBlock) == 48, "48 bytes before the text"); }

    // The copied text has no terminator, so length is its only bound.
    const uint8_t* Text() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(TextBlock); }
};
static_assert(sizeof(void*) == 8, "queue records are 48 bytes before the text");

// The lead byte sets how many continuation bytes must follow and gives the top bits; each
// continuation byte adds six more. For C3 A9, need is 1 and value starts at 3, then 3 << 6 | 0x29
// gives 0xE9 with 2 bytes used.
uint32_t DecodeUtf8(const uint8_t* text, uint32_t length, uint32_t& codePoint)
{
    const uint8_t lead = text[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    uint32_t need = 0;
    uint32_t value = 0;
    if (lead >= 0xC0 && lead <= 0xDF)
        need = 1, value = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        need = 2, value = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        need = 3, value = lead & 0x07u;
    else
    {
        codePoint = kReplacement; // a lone continuation byte or 0xF5-0xFF
        return 1;
    }
    uint32_t used = 1;
    for (; used <= need; ++used)
    {
        // The length test comes first, so a cut sequence is not read past its end. The byte that
        // breaks a sequence is not used up: E2 82 41 gives one bad point for two bytes, then 'A'.
        if (used >= length || (text[used] & 0xC0u) != 0x80u)
        {
            codePoint = kReplacement; // cut or broken: the bytes read so far are one bad point
            return used;
        }
        value = (value << 6) | (text[used] & 0x3Fu);
    }
    codePoint = value;
    return used;
}

// DrawPass reserves quads by this count, so it has to step through the text just as EndFrame does.
// DecodeUtf8 uses at least one byte each time, which ends the loop.
uint32_t CountCodePoints(const char* text, uint32_t length)
{
    if (text == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t count = 0;
    for (uint32_t at = 0; at < length; ++count)
    {
        uint32_t codePoint;
        at += DecodeUtf8(bytes + at, length - at, codePoint);
    }
    return count;
}

TextRenderer::TextRenderer() = default;

TextRenderer::~TextRenderer()
{
    Shutdown();
}

// Starts with Shutdown, so a second call releases the buffers of the first. A failed step does not
// stop the later ones; what was made is kept until the next Shutdown.
bool TextRenderer::Initialize(FontSystem* fonts)
{
    Shutdown();
    m_Fonts = fonts;
    m_Shader = Graphics::ShaderSet::Find("FontShader");
    Graphics::RegisterVertexFormatStride(kTextVertexFormat, sizeof(GlyphVertex));
    m_VertexBuffer = Graphics::Renderer::CreateVertexBuffer(1, kTextVertexFormat, kVertexCount, nullptr, 0, 0);
    m_Queue = static_cast<uint8_t*>(Platform::AllocateAligned(kQueueBytes, 16));
    {
        auto* indices = new uint16_t[kIndexCount];
        for (uint32_t q = 0; q < kMaxQuads; ++q)
        {
            // The last base is 4 * 10921 = 43684, so the highest index, 43687, still fits 16 bits.
            // Quad 1 becomes 4 5 6 and 4 6 7, two triangles sharing the diagonal from corner 0 to
            // corner 2.
            const uint16_t base = uint16_t(4 * q);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                      base, uint16_t(base + 2), uint16_t(base + 3)};
            std::memcpy(indices + 6 * q, quad, sizeof(quad));
        }
        m_IndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kIndexCount, indices, 0, 0);
        delete[] indices;
    }
    Reset();
    bool ok = m_Shader && m_VertexBuffer && m_IndexBuffer && m_Queue && m_Fonts;
    for (uint16_t& buffer : m_LayerBuffers)
    {
        buffer = Graphics::Renderer::CreateConstantSet(2, kLayerBufferBytes);
        ok = ok && buffer != 0;
    }
    return ok;
}

// Handles go back to 0 once released, so the destructor can call this again without releasing a
// buffer twice.
void TextRenderer::Shutdown()
{
    m_Shader = nullptr;
    if (m_VertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_VertexBuffer);
    if (m_IndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = 0;
    Platform::Free(m_Queue);
    m_Queue = nullptr;
    for (uint16_t& buffer : m_LayerBuffers)
    {
        if (buffer)
            Graphics::Renderer::ReleaseConstantSet(buffer);
        buffer = 0;
    }
    // m_First and m_Last point into the queue just freed, so they must be cleared with it.
    Reset();
    m_Fonts = nullptr;
}

void TextRenderer::Reset()
{
    m_First = m_Last = nullptr;
    m_QueueUsed = 0;
    m_GlyphCounter = 0;
    m_NextLayer = 0;
}

// Looks at no more than two letters: "Shadow" and "shade" both give DropShadow, while "small"
// gives None. Reading name[1] is fine for a one-letter name, as it is then the terminator.
bool TextRenderer::ParseStyle(const char* name, Style& out)
{
    out = Style::None;
    if (name == nullptr || name[0] == '\0')
        return false;
    const auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const char first = lower(name[0]);
    const char second = lower(name[1]);
    if (first == 'd' || (first == 's' && second == 'h'))
        out = Style::DropShadow;
    else if (first == 'g')
        out = Style::Glow;
    else if (first == 's' && second == 't')
        out = Style::Stroke;
    return out != Style::None;
}

// A call uses up a layer even when the stream is null or the buffer is missing. After eight calls
// further ones do nothing until Reset, so the stream keeps the binding it had.
void TextRenderer::BeginLayer(Graphics::CommandStream* stream, const float projection[16])
{
    if (m_NextLayer >= kLayerCount)
        return;
    const uint16_t buffer = m_LayerBuffers[m_NextLayer++];
    if (stream == nullptr || buffer == 0)
        return;
    stream->SetResource(kLayerConstantSlot, buffer);
    if (uint8_t* constants = Graphics::Renderer::MapBuffer(buffer))
    {
        // These are the 16 floats at the start of the buffer; the 176 bytes after them are left
        // alone.
        if (projection != nullptr)
            std::memcpy(constants, projection, 64);
    }
}

void TextRenderer::SubmitText(Graphics::CommandStream* stream, const Run& run)
{
    if (stream == nullptr || m_Fonts == nullptr || uint32_t(run.style) > uint32_t(Style::Stroke))
        return;
    const GlyphTextures maps = m_Fonts->GetTextures();
    const uint16_t variant = run.clip ? kClippedVariant : kPlainVariant;
    // The effect is recorded before the text so that the text is drawn over it. Each pass takes
    // its own quads: a shadowed run of 100 glyphs uses 200 of the frame's 10921.
    switch (run.style)
    {
    case Style::DropShadow:
        // The shadow reuses the plain glyph texture, moved one unit right and down; glow and
        // stroke stay in place and have textures of their own.
        DrawPass(stream, run, run.x + 1.0f, run.y + 1.0f, maps.glyph, run.effectColor, run.effectColor, variant);
        break;
    case Style::Glow:
        DrawPass(stream, run, run.x, run.y, maps.glow, run.effectColor, run.effectColor, variant);
        break;
    case Style::Stroke:
        DrawPass(stream, run, run.x, run.y, maps.stroke, run.effectColor, run.effectColor, variant);
        break;
    case Style::None:
        break;
    }
    // A gradient color of 0 means no gradient, and the main color is passed twice.
    DrawPass(stream, run, run.x, run.y, maps.glyph, run.color, run.gradientColor != 0 ? run.gradientColor : run.color,
             variant);
}

// Both limits are tested before anything changes, so a pass that does not fit leaves the queue,
// the counter and the stream as they were. Empty text does fit: it takes a 64-byte block and
// records a draw of no triangles.
void TextRenderer::DrawPass(Graphics::CommandStream* stream, const Run& run, float x, float y, uint16_t texture,
                            uint32_t color, uint32_t secondColor, uint16_t variant)
{
    const uint32_t length = run.text != nullptr ? run.length : 0;
    const uint32_t count = CountCodePoints(run.text, length);
    if (m_GlyphCounter + count > kMaxGlyphsPerFrame || m_Queue == nullptr)
        return;
    // Keeps the next block on a 16-byte boundary and leaves room for the 48-byte header and the
    // text. Ten bytes of text give 80, where 58 are needed.
    const uint32_t blockBytes = uint32_t((uint64_t(length) + 70u) & ~uint64_t(15));
    if (uint64_t(m_QueueUsed) + blockBytes > kQueueBytes)
        return;

    auto* block = new (m_Queue + m_QueueUsed) TextBlock{};
    block->next = nullptr;
    block->fonts = m_Fonts;
    block->face = run.face;
    block->color = color;
    block->gradientColor = secondColor;
    block->x = x;
    block->y = y;
    block->marginOffset = m_Fonts->GetFaceMetrics(run.face).marginOffset;
    block->length = length;
    block->kerning = run.kerning;
    if (length != 0)
        std::memcpy(reinterpret_cast<uint8_t*>(block) + sizeof(TextBlock), run.text, length);
    // List order is quad order, so blocks may only be added at the end.
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    m_QueueUsed += blockBytes;

    // For a shadowed "Hi" that opens the frame, the shadow gets quads 0 and 1 from index 0, and
    // the text gets quads 2 and 3 from index 12, with 4 triangles each.
    const uint32_t firstQuad = m_GlyphCounter;
    m_GlyphCounter += count;

    // Without its own constants the draw would take another draw's: it is left out (the quads
    // are still written, so the frame's quad order holds).
    uint8_t* record = stream->AllocateConstantData(uint16_t(sizeof(TextDrawRecord)));
    if (record == nullptr)
        return;
    {
        Put(record, offsetof(TextDrawRecord, x), x);
        Put(record, offsetof(TextDrawRecord, y), y);
        std::memset(record + offsetof(TextDrawRecord, zero0), 0, 8);
        Put(record, offsetof(TextDrawRecord, alpha), run.alpha);
        std::memcpy(record + offsetof(TextDrawRecord, rotation), run.rotation, 16);
        Put(record, offsetof(TextDrawRecord, extraSecond), run.extraSecond);
        Put(record, offsetof(TextDrawRecord, extraFirst), run.extraFirst);
        std::memcpy(record + offsetof(TextDrawRecord, clip), run.clipBox, 16);
        Put(record, offsetof(TextDrawRecord, one), uint64_t(1));
        Put(record, offsetof(TextDrawRecord, zero1), uint32_t(0));
        std::memset(record + offsetof(TextDrawRecord, zero2), 0, 16);
    }

    Graphics::DrawState state;
    // Fields not set below reach the stream as zero.
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = kFontShaderPackage;
    state.primitiveType = kTriangleList;
    state.primitiveCount = 2 * count;
    state.firstIndex = 6 * firstQuad;
    state.indexBuffer = m_IndexBuffer;
    state.vertexBuffer = m_VertexBuffer;
    state.textureCount = 1;
    state.textures[0] = texture;
    const uint32_t id = stream->AddStateRecord(state);
    if (id == 0 || id == Graphics::kNoRecord)
        return;
    stream->Draw(id, m_Shader != nullptr ? m_Shader->instance : 0, variant);
}

// The recorded draws already hold their index ranges, so the first block must start at quad 0 and
// no code point may be skipped. If the vertex buffer cannot be mapped, nothing is written but the
// queue still starts afresh.
void TextRenderer::EndFrame(uint32_t slot)
{
    (void)slot;
    if (m_First == nullptr || m_Fonts == nullptr)
    {
        Reset();
        return;
    }
    auto* vertices = reinterpret_cast<GlyphVertex*>(Graphics::Renderer::MapVertexBuffer(m_VertexBuffer));
    uint32_t quad = 0;
    for (const TextBlock* block = m_First; vertices != nullptr && block != nullptr; block = block->next)
    {
        const uint8_t* text = block->Text();
        float penX = block->x;
        const float margin = float(block->marginOffset);
        for (uint32_t at = 0; at < block->length;)
        {
            uint32_t codePoint;
            at += DecodeUtf8(text + at, block->length - at, codePoint);
            GlyphMetrics glyph;
            // A glyph that cannot be had still takes its quad, with no size and no advance;
            // skipping it would shift the glyphs of later draws.
            if (!block->fonts->GetGlyph(block->face, codePoint, glyph))
                std::memset(&glyph, 0, sizeof(glyph));
            // With the pen at 100, a bearing of 2 and a margin of 4, the quad starts at 98; a
            // quadSize of 40 ends it at 138.
            const float x0 = penX + glyph.bearingX - margin;
            const float x1 = x0 + glyph.quadSize;
            const float y0 = block->y + glyph.topOffset - margin;
            const float y1 = y0 + glyph.quadSize;
            const float width = glyph.right - glyph.left;
            const float height = glyph.bottom - glyph.top;
            // Holds what the four corners share; position and texture coordinates are set per
            // corner below.
            const GlyphVertex corner = {0,          0,         0,     block->color, block->gradientColor, 0,         0,
                                        glyph.left, glyph.top, width, height,       glyph.fill,           glyph.fill};
            // Corners run top left, top right, bottom right, bottom left, the order the index
            // pattern of Initialize expects.
            GlyphVertex* out = vertices + 4 * quad;
            out[0] = corner, out[0].x = x0, out[0].y = y0, out[0].u = glyph.left, out[0].v = glyph.top;
            out[1] = corner, out[1].x = x1, out[1].y = y0, out[1].u = glyph.right, out[1].v = glyph.top;
            out[2] = corner, out[2].x = x1, out[2].y = y1, out[2].u = glyph.right, out[2].v = glyph.bottom;
            out[3] = corner, out[3].x = x0, out[3].y = y1, out[3].u = glyph.left, out[3].v = glyph.bottom;
            penX += glyph.advance + float(block->kerning);
            if (++quad == kMaxQuads)
                quad = 0;
        }
    }
    Reset();
}
} // namespace Font
