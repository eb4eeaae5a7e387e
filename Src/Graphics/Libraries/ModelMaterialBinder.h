#pragma once
// The answers to the model bake's four questions from the typed user data a model package
// attaches to containers, primitive groups and materials: passes by material kind and asset
// flags, textures and samplers bound by the FNV-1a hash of their parameter names through the
// shader registry (never by slot number), the material constants and the effect draw data.
#include <cstdint>

#include "ZhqModelFramework/ModelContainer.h"

class ModelMaterialBinder final : public ZhqModel::IMaterialBinder
{
public:
    uint8_t GetPasses(ZhqModel::ModelPassDesc* out, const ZhqModel::BinderContext& context) override;
    void BindResources(ZhqModel::DrawResourceBinding& binding, const ZhqModel::BinderContext& context) override;
    void FillConstants(uint32_t blockKind, void* buffer, const ZhqModel::BinderContext& context) override;
    uint32_t FillDrawData(void* buffer, uint32_t capacity, const ZhqModel::BinderContext& context) override;

    // Drops the caches' references through the adapter and empties them.
    void ReleaseCaches(ZhqModel::IRendererAdapter& adapter) { m_Caches.Release(adapter); }
    ZhqModel::BakeCaches& GetCaches() { return m_Caches; }
    // Prim groups without their range record seen so far (each drawn with no pass).
    uint32_t GetMissingRangeCount() const { return m_nMissingRanges; }

private:
    ZhqModel::BakeCaches m_Caches;
    uint32_t m_nMissingRanges = 0;
};
