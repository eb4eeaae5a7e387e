#pragma once
// The model library's answers to the draw-data compiler's four questions, from the typed user
// data a model package attaches to containers, primitive groups and materials: passes by
// material kind and asset flags, textures and samplers bound by the FNV-1a hash of their
// parameter names through the shader registry (never by slot number), the material constants
// and the effect draw data. The context's library is the ModelLibrary that compiles.
#include <cstdint>

#include "ZhqModelFramework/ModelDrawBuilder.h"

class ModelMaterialBinder final : public ZhqModel::ModelDrawBuilder
{
public:
    uint8_t GetPasses(ZhqModel::ModelDrawPass* out, const ZhqModel::ModelDrawContext& context) override;
    void FillDrawState(ZhqModel::DrawResourceBinding& state, const ZhqModel::ModelDrawContext& context) override;
    void FillConstantBlock(uint32_t kind, void* buffer, const ZhqModel::ModelDrawContext& context) override;
    uint32_t WriteMaterialData(void* buffer, uint32_t capacity, const ZhqModel::ModelDrawContext& context) override;

    // Prim groups without their range record seen so far (each drawn with no pass).
    uint32_t GetMissingRangeCount() const { return m_nMissingRanges; }

private:
    uint32_t m_nMissingRanges = 0;
};
