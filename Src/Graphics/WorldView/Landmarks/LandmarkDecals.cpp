/*
 * Turns the ground decals of landmark models into decal templates and keeps them. For builds a
 * model's list on its first request, by way of MakeDecalTemplate, and later answers from
 * m_Current. WithMaterial copies a template under other textures, one copy for a pair of base and
 * material. Both hand out pointers into memory owned here, so lists that are replaced move to
 * m_Replaced instead of being freed, and Clear ends the life of them all.
 */
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"

#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"

namespace LandmarkVisuals
{
namespace
{
constexpr uint32_t kDecalLayerBits = 0xFF000000u;
constexpr uint32_t kDefaultDecalLayers = 0x03000000u;
} // namespace

DecalTemplate MakeDecalTemplate(const LandmarkDecal& decal)
{
    DecalTemplate t{};
    t.rect[0] = decal.kAABB.m_v2Min.x;
    t.rect[1] = decal.kAABB.m_v2Min.y;
    t.rect[2] = decal.kAABB.m_v2Max.x;
    t.rect[3] = decal.kAABB.m_v2Max.y;
    // Turned about the model's origin, where the placement puts the part.
    t.pivot[0] = 0.0f;
    t.pivot[1] = 0.0f;
    t.vertexPool = static_cast<int32_t>(decal.hVertexBuffer);
    t.firstVertex = static_cast<int32_t>(decal.nVertexStart);
    t.secondValue = static_cast<int32_t>(decal.hIndexBuffer);
    t.thirdValue = static_cast<int32_t>(decal.nIndexStart);
    t.indexCount = static_cast<int32_t>(decal.nIndices);
    // The low three bits alone are kept, so a type of 9 becomes kind 1.
    t.kind = static_cast<int32_t>(decal.ePrimType & 7u);
    t.textures[0] = decal.hBaseColor;
    t.textures[1] = decal.hHeightmap;
    t.textures[2] = decal.hSpecular;
    t.textures[3] = decal.hFOWColor;
    // The low bits are the states the decal shows in; the top byte the terrain's decal layers,
    // which a package that leaves them empty gets as the natural wonders' decals have them.
    t.mask = decal.nStateVisibilityMask;
    // 0x00000005 becomes 0x03000005, while 0x01000005 has a layer already and stays as it is.
    if ((t.mask & kDecalLayerBits) == 0)
        t.mask |= kDefaultDecalLayers;
    t.priority = decal.fDecalPriority;
    return t;
}

const DecalTemplate* const* LandmarkDecalTemplates::For(const LandmarkEntry& model, uint32_t& count)
{
    count = 0;
    if (!model.m_pDecals || model.m_nDecals == 0)
        return nullptr;
    std::unique_ptr<Entry>& entry = m_Current[&model];
    // Moving the entry out leaves the slot null, which sends the code into the build below.
    if (entry && (entry->source != model.m_pDecals || entry->count != model.m_nDecals))
        m_Replaced.push_back(std::move(entry));
    if (!entry)
    {
        entry = std::make_unique<Entry>();
        entry->source = model.m_pDecals;
        entry->count = model.m_nDecals;
        entry->templates.reserve(model.m_nDecals);
        for (uint32_t i = 0; i < model.m_nDecals; ++i)
            entry->templates.push_back(MakeDecalTemplate(model.m_pDecals[i]));
        // Addresses are taken once the vector is full, as growth could move the templates.
        for (const DecalTemplate& t : entry->templates)
            entry->pointers.push_back(&t);
    }
    count = entry->count;
    return entry->pointers.data();
}

const DecalTemplate* LandmarkDecalTemplates::WithMaterial(const DecalTemplate* base, const void* material)
{
    std::unique_ptr<DecalTemplate>& made = m_WithMaterial[{base, material}];
    if (!made)
    {
        DecalTemplate grounded = *base;
        if (!DecalMaterialTextures(material, grounded.textures))
        {
            // Takes out the empty slot that the look-up made, so a later call asks the library
            // again.
            m_WithMaterial.erase({base, material});
            return base;
        }
        made = std::make_unique<DecalTemplate>(grounded);
    }
    return made.get();
}

void LandmarkDecalTemplates::Clear()
{
    m_Current.clear();
    m_Replaced.clear();
    m_WithMaterial.clear();
}
} // namespace LandmarkVisuals
