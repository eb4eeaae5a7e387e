#pragma once
// The ground decals of landmark models as the decal manager takes them: one template per
// model decal, made on first use. A decal set names its templates until it is removed, so
// templates are kept until Clear, and a model whose decals changed (a reloaded package) gets
// new ones while the old stay.
#include "Graphics/WorldView/Terrain/DecalManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class LandmarkEntry;
struct LandmarkDecal;

namespace LandmarkVisuals
{
DecalTemplate MakeDecalTemplate(const LandmarkDecal& decal);

class LandmarkDecalTemplates
{
public:
    // The model's templates, count of them in count; null when it has none.
    const DecalTemplate* const* For(const LandmarkEntry& model, uint32_t& count);
    // The template with the four textures of a decal material instead of its own (a grounding
    // material), made once a pair; the template itself when the decal material library does
    // not hold the material.
    const DecalTemplate* WithMaterial(const DecalTemplate* base, const void* material);
    // Only once no decal set names a template any more.
    void Clear();
    size_t GetModelCount() const { return m_Current.size(); }

private:
    struct Entry
    {
        const LandmarkDecal* source = nullptr;
        uint32_t count = 0;
        std::vector<DecalTemplate> templates;
        std::vector<const DecalTemplate*> pointers;
    };
    std::unordered_map<const LandmarkEntry*, std::unique_ptr<Entry>> m_Current;
    std::vector<std::unique_ptr<Entry>> m_Replaced;
    std::map<std::pair<const DecalTemplate*, const void*>, std::unique_ptr<DecalTemplate>> m_WithMaterial;
};
} // namespace LandmarkVisuals
