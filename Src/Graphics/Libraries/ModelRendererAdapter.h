#pragma once
// The renderer operations a model library hands to the draw-data compiler: state blocks,
// constant buffers sized by the shader registry, handle sets (shader package instances over at
// most four constant buffers) and their references.
#include "ZhqModelFramework/ModelDrawResources.h"

class ModelRendererAdapter final : public ZhqModel::ModelDrawResources
{
public:
    uint32_t CreateStateBlock(const ZhqModel::DrawResourceBinding& state) override;
    uint16_t CreateConstantBuffer(uint32_t kind, const void* data) override;
    uint16_t CreateHandleSet(uint32_t tag, const uint16_t* constants, uint32_t count) override;
    uint32_t GetConstantKinds(uint32_t shaderSet, uint32_t* kinds, uint32_t* sizes) override;
    // The shader set's program alone decides.
    uint32_t GetProgramIndex(uint32_t shaderSet, uint32_t technique) override;
    uint32_t AddRefConstantBuffer(uint16_t handle) override;
    uint32_t AddRefHandleSet(uint16_t handle) override;
    void ReleaseConstantBuffer(uint16_t handle) override;
    void ReleaseHandleSet(uint16_t handle) override;
};
