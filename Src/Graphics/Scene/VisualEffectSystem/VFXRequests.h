#pragma once
// What posters hand the visual effect system: the 16-byte key that names a persistent effect,
// and the request record the posting operations build (VisualEffectSystem.h declares them; they
// are defined in VFXRequests.cpp). Requests, stops and re-keys wait in three queues, each behind
// its own spin lock, until the owner's frame step takes them.
#include <cstdint>
#include <cstring>

namespace Graphics
{
// Compared byte for byte; all zero bytes is the key of anonymous requests, which never match.
struct VFXKey
{
    uint64_t owner = 0; // the poster's object or 64-bit id; 0 for global effects
    uint32_t id = 0;
    uint32_t slots = 0; // high slot in the upper 16 bits, low slot in the lower

    VFXKey() = default;
    VFXKey(uint64_t owner_, uint32_t id_, uint16_t highSlot, uint16_t lowSlot)
        : owner(owner_), id(id_), slots(uint32_t{highSlot} << 16 | lowSlot)
    {
    }
    VFXKey(const void* owner_, uint32_t id_, uint16_t highSlot, uint16_t lowSlot)
        : VFXKey(reinterpret_cast<uintptr_t>(owner_), id_, highSlot, lowSlot)
    {
    }
    uint16_t HighSlot() const { return uint16_t(slots >> 16); }
    uint16_t LowSlot() const { return uint16_t(slots); }
    bool IsZero() const { return owner == 0 && id == 0 && slots == 0; }
    friend bool operator==(const VFXKey& a, const VFXKey& b) { return std::memcmp(&a, &b, sizeof(VFXKey)) == 0; }
};
static_assert(sizeof(VFXKey) == 16, "a key is one 16-byte value");

namespace VFXRequestFlags
{
constexpr uint8_t kEffect = 0x01;
constexpr uint8_t kLight = 0x02;
constexpr uint8_t kSound = 0x04;
constexpr uint8_t kJointMarker = 0x08;
constexpr uint8_t kKeepAlive = 0x10;
constexpr uint8_t kAnonymous = 0x20;
constexpr uint8_t kFogTested = 0x40;
constexpr uint8_t kSpawned = 0x80; // made for a mesh particle: its age comes from the particle
} // namespace VFXRequestFlags

struct VFXRequest
{
    const void* asset = nullptr; // a VFXEffectRecord, a LightEntry, or null (sounds, markers)
    VFXKey key;
    float startTime = 0.0f; // seconds already elapsed
    float duration = 0.0f;  // 0: none
    float scale = 1.0f;
    uint32_t parameterA = 0;
    uint32_t parameterB = 0xFFFFFFFFu;
    uint32_t soundValue = 0xFFFFFFFFu; // -1: no sound
    float tint[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float position[3] = {};
    uint8_t flags = 0;

    // From a row-major transform (rows: X, Y, Z axes, position). Axes of a length other than 1
    // (beyond 0.005 in the squared length of the first row) are normalised into the scale.
    static VFXRequest Build(const VFXKey& key, const void* asset, float scale, const float transform[16],
                            bool keepAlive, bool anonymous, bool fog);
    // Every position, axis, scale and tint value finite: a request that is not (a NaN position,
    // an axis of length 0) is dropped before it can place an effect nowhere or break culling.
    bool IsFinite() const;
};

// The pair a re-key posts.
struct VFXRekey
{
    VFXKey from;
    VFXKey to;
};
} // namespace Graphics
