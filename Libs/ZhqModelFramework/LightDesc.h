#pragma once
// Light art definitions as description objects: a description (colour already scaled by its
// intensity, radius, attenuation; filled by the light library) makes instances, and an
// instance, given a transform, takes the transform's position and hands itself to a receiver.
#include <cstddef>

namespace Platform
{
class Allocator;
}

namespace LightLibrary
{
class LightInstance;

// Whoever collects the lights of a frame; its interface beyond this call is the library's.
class LightReceiver
{
public:
    virtual ~LightReceiver() = default;
    virtual void ReceiveLight(LightInstance& light) = 0;
};

struct LightUpdateContext
{
    LightReceiver* pReceiver;
    const float (*pTransform)[4]; // 4x4 in rows: the fourth row holds the translation
};

class LightDesc
{
public:
    LightDesc() = default;
    virtual ~LightDesc() = default;
    // An instance of this description at the origin, in memory from `allocator` (8-aligned);
    // null when the allocator refuses. Give it back with DestroyInstance.
    virtual LightInstance* CreateInstance(Platform::Allocator& allocator) const;
    static void DestroyInstance(LightInstance* instance, Platform::Allocator& allocator);

    float m_Color[3] = {0.0f, 0.0f, 0.0f}; // 8-bit channel x intensity / 255
    float m_fRadius = 0.0f;
    float m_fAttenuation = 0.0f;
};

class LightInstance
{
public:
    explicit LightInstance(const LightDesc* description) : m_pDesc(description) {}
    virtual ~LightInstance() = default;
    // Takes the transform's translation, then hands itself to the context's receiver.
    virtual void Update(const LightUpdateContext& context);

    const LightDesc* m_pDesc;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
};
} // namespace LightLibrary
