#pragma once
// The renderer operations a model library hands to the model bake: state blocks, constant
// buffers sized by the shader registry, handle sets (shader package instances over at most
// four constant buffers) and their references.
#include "ZhqModelFramework/ModelContainer.h"

class ModelRendererAdapter final : public ZhqModel::IRendererAdapter
{
public:
    uint32_t CreateStateBlock(const ZhqModel::DrawResourceBinding& state) override;
    uint16_t CreateConstantBuffer(uint32_t block, const void* data) override;
    uint16_t CreateHandleSet(uint32_t tag, const uint16_t* constants, uint32_t count) override;
    uint32_t GetConstantBlocks(uint32_t shaderSet, uint32_t* blocks, uint32_t* sizes) override;
    uint32_t GetShaderSetValue(uint32_t shaderSet) override;
    uint32_t AddRefConstantBuffer(uint16_t handle) override;
    uint32_t AddRefHandleSet(uint16_t handle) override;
    void ReleaseConstantBuffer(uint16_t handle) override;
    void ReleaseHandleSet(uint16_t handle) override;
    void ReleaseStateBlock(uint32_t handle) override;
};
