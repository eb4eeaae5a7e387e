#pragma once
// The renderer objects the draw-data compiler makes and shares, reached through the model
// library that compiles (it forwards to the renderer). Handles are stored as returned.
#include <cstdint>

namespace ZhqModel
{
struct DrawResourceBinding;

class ModelDrawResources
{
public:
    static constexpr uint32_t kMaxConstantKinds = 4;

    virtual uint32_t CreateStateBlock(const DrawResourceBinding& state) = 0;
    // The kind fixes the size of `data`.
    virtual uint16_t CreateConstantBuffer(uint32_t kind, const void* data) = 0;
    virtual uint16_t CreateHandleSet(uint32_t tag, const uint16_t* constants, uint32_t count) = 0;
    // The constant-block kinds of a shader set and their sizes; the count (0 to 4).
    virtual uint32_t GetConstantKinds(uint32_t shaderSet, uint32_t* kinds, uint32_t* sizes) = 0;
    virtual uint32_t GetProgramIndex(uint32_t shaderSet, uint32_t technique) = 0;
    virtual uint32_t AddRefConstantBuffer(uint16_t handle) = 0;
    virtual uint32_t AddRefHandleSet(uint16_t handle) = 0;
    virtual void ReleaseConstantBuffer(uint16_t handle) = 0;
    virtual void ReleaseHandleSet(uint16_t handle) = 0;

protected:
    ~ModelDrawResources() = default;
};

// How compiled draw data gives its state blocks and handle sets back: the renderer's own
// releases unless another is installed (ModelDrawData::SetReleaser).
struct ModelDrawReleaser
{
    void (*pfnReleaseStateBlock)(uint32_t handle) = nullptr;
    void (*pfnReleaseHandleSet)(uint16_t handle) = nullptr;
};
} // namespace ZhqModel
