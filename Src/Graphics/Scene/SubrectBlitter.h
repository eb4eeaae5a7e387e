#pragma once
// Stand-in for the subrect blitter of the scene support: copies a region of one target onto a
// region of a texture, scaling as needed. It records each copy as a "Subrect Blit" command set
// on the caller's stream and keeps the copies of its last use, until the scene support lands.
#include <cstdint>

namespace Graphics
{
class CommandStream;

struct SubrectBlit
{
    uint16_t source = 0;
    float sourceRect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
    uint16_t destination = 0;
    float destinationRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class SubrectBlitter
{
public:
    static constexpr uint32_t kMaxBlits = 8;

    // Room for capacity blits (at most 8); none recorded yet.
    void Prepare(uint32_t capacity);
    // Forgets the blits and the room.
    void Release();
    // A new frame: the room is free again.
    void BeginFrame() { m_uCount = 0; }
    // Records the copy on the stream and submits it; false when there is no room left or the
    // stream refused it.
    bool Blit(CommandStream& stream, const SubrectBlit& blit);
    // The copies of this frame.
    uint32_t GetCount() const { return m_uCount; }
    const SubrectBlit& Get(uint32_t index) const { return m_Blits[index < kMaxBlits ? index : 0]; }

private:
    SubrectBlit m_Blits[kMaxBlits];
    uint32_t m_uCapacity = 0;
    uint32_t m_uCount = 0;
};
} // namespace Graphics
