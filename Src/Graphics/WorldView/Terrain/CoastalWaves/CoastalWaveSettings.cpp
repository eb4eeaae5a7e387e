/*
 * Turns the "WaveSettings" art collection into plain wave settings entries and queues them for the
 * wave system. Configure finds the collection, ReadWaveSettings walks its elements, and ReadEntry
 * fills one entry from two sources: the element's own fields and the getters of its material.
 * Nothing is kept here between calls; the finished list is handed over by value. The entries
 * borrow the crest delay samples from the package data instead of copying them, so that data has
 * to outlive their use.
 */
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSettings.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "BLP/Package/ResourceEntries.h"
#include "BLP/Records/BLPVector.h"
#include "Graphics/Libraries/TerrainWaterGetters.h"
#include "Platform/TextHash.h"

#include <cmath>

namespace CoastalWaves
{
namespace
{
using AssetObjects::ValueSet;

// A missing texture becomes handle 0, the same value a default entry holds.
uint16_t HandleOf(const BLP::TextureEntry* texture)
{
    return texture ? static_cast<uint16_t>(texture->m_hGraphicsHandle) : 0;
}

// Takes a channel in 0 to 255 and gives linear light: 0 stays 0, 255 gives 1, and 128 gives about
// 0.22, well below half.
float Linear(float channel)
{
    return std::pow(channel / 255.0f, 2.2f);
}

void ReadSplineTypes(const ValueSet& values, WaveSettingsEntry& entry)
{
    const AssetObjects::CollectionValue* types = values.GetCollection("SplineTypes");
    // A missing collection, or one holding another value type, leaves splineTypes empty.
    if (!types || types->m_eValueType != AssetObjects::ValueType::ARTDEF_REF)
        return;
    const_cast<AssetObjects::CollectionValue*>(types)->m_Values.ForEach([&](AssetObjects::Value* value) {
        // The check on each value's own type is what makes the downcast below valid.
        if (!value || value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
            return;
        const auto* reference = static_cast<const AssetObjects::ArtDefReferenceValue*>(value);
        entry.splineTypes.push_back(Platform::HashString(reference->m_ElementName.c_str()));
    });
}

WaveSettingsEntry ReadEntry(const ValueSet& values, TerrainWater::Instance material)
{
    WaveSettingsEntry e;
    // Pairs an art field's name with the entry member it fills, so one loop reads them all. A new
    // float setting needs a member in WaveSettingsEntry and a row here.
    struct Field
    {
        const char* name;
        float WaveSettingsEntry::*member;
    };
    static constexpr Field kFields[] = {
        {"StartDistance", &WaveSettingsEntry::startDistance},
        {"EndDistance", &WaveSettingsEntry::endDistance},
        {"WaveWidth", &WaveSettingsEntry::waveWidth},
        {"WaveLength", &WaveSettingsEntry::waveLength},
        {"CycleTimeMin", &WaveSettingsEntry::cycleTimeMin},
        {"CycleTimeMax", &WaveSettingsEntry::cycleTimeMax},
        {"FadeInStart", &WaveSettingsEntry::fadeInStart},
        {"FadeInEnd", &WaveSettingsEntry::fadeInEnd},
        {"FadeOutStart", &WaveSettingsEntry::fadeOutStart},
        {"FadeOutEnd", &WaveSettingsEntry::fadeOutEnd},
        {"AuxFadeInStart", &WaveSettingsEntry::auxFadeInStart},
        {"AuxFadeInEnd", &WaveSettingsEntry::auxFadeInEnd},
        {"AuxFadeOutStart", &WaveSettingsEntry::auxFadeOutStart},
        {"AuxFadeOutEnd", &WaveSettingsEntry::auxFadeOutEnd},
        {"AuxScrollRate", &WaveSettingsEntry::auxScrollRate},
        {"AuxTileRateU", &WaveSettingsEntry::auxTileRateU},
        {"AuxTileRateV", &WaveSettingsEntry::auxTileRateV},
        {"RestartDelayMin", &WaveSettingsEntry::restartDelayMin},
        {"RestartDelayMax", &WaveSettingsEntry::restartDelayMax},
        {"CrashDistance", &WaveSettingsEntry::crashDistance},
        {"MinScale", &WaveSettingsEntry::minScale},
        {"MaxScale", &WaveSettingsEntry::maxScale},
    };
    // Each field passes 0 as its fallback, matching the member's default.
    for (const Field& field : kFields)
        e.*field.member = values.GetFloat(field.name, 0.0f);
    ZhqVector3 color;
    // The fallback is black, which Linear keeps at 0 in all three channels.
    values.GetRGB(color, "WaveColor", ZhqVector3{0.0f, 0.0f, 0.0f});
    e.color[0] = Linear(color.x);
    e.color[1] = Linear(color.y);
    e.color[2] = Linear(color.z);
    ReadSplineTypes(values, e);

    // Crest layout, delays and textures belong to the material, not to the element's fields, so
    // elements sharing a material share them.
    e.crestPagesInUse = TerrainWater::GetWaveCrestPagesInUse(material);
    e.crestPagesU = TerrainWater::GetWaveCrestPagesU(material);
    e.crestPagesV = TerrainWater::GetWaveCrestPagesV(material);
    e.delaysPerPage = TerrainWater::GetWaveDelaysPerPage(material);
    if (const BLP::BLPVector<float>* delays = TerrainWater::GetWaveCrestDelays(material))
    {
        // Pointer and count are set together; without a delay list they stay null and 0. The
        // samples are not copied.
        e.crestDelays = delays->Data();
        e.crestDelayCount = delays->Size();
    }
    e.atlasTexture = HandleOf(TerrainWater::GetWaveAtlasTexture(material));
    e.auxTexture = HandleOf(TerrainWater::GetWaveAuxTexture(material));
    return e;
}
} // namespace

std::vector<WaveSettingsEntry> ReadWaveSettings(const AssetObjects::ArtDefCollection& collection)
{
    std::vector<WaveSettingsEntry> entries;
    collection.ForEachElement([&](AssetObjects::ArtDefElement& element) {
        const ValueSet& values = element.m_Fields;
        const auto* material = static_cast<TerrainWater::Instance>(values.GetBLPEntry("WaveMaterial"));
        // An element without a material adds no entry, so an entry's index can differ from its
        // element's place in the collection. With a first element lacking one, the second becomes
        // entry 0.
        if (material)
            entries.push_back(ReadEntry(values, material));
    });
    return entries;
}

void WaveSettingsConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* collection = set.FindCollection("WaveSettings", "WaveSettings");
    // No collection in this set means nothing is queued, and settings taken from an earlier set
    // stay in force. A collection that is present but yields no entries does queue an empty list,
    // which replaces them.
    if (!collection)
        return;
    m_Waves.QueueSettings(ReadWaveSettings(*collection));
}
} // namespace CoastalWaves
