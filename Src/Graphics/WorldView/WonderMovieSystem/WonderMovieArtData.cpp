// Reading the "WonderMovie" art: curves first (definitions refer to them by element name),
// then time-lapse settings, definitions and globals. Art comes from mods: curve points that
// are not finite are skipped (the curve loader does so), durations below 0 read as 0.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Platform/TextHash.h"

#include <cmath>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace WonderMovies
{
namespace
{
uint32_t NameId(const ArtDefElement& element)
{
    return Platform::HashString(element.m_Name.c_str());
}

// The fallback only stands in for what the reader cannot supply; it does not replace a bad value.
// With a fallback of 1, a stored -2, NaN or infinity still gives 0.
float Duration(const ValueSet& fields, const char* name, float fallback)
{
    const float value = fields.GetFloat(name, fallback);
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// Reserve as the arrays are documented to grow: max(2 x capacity, needed).
template <class T> void Grow(std::vector<T>& array, size_t needed)
{
    // Only capacity changes, never the size. With a capacity of 4, needing 5 reserves 8 and
    // needing 20 reserves 20. A reallocation moves the elements, so no pointer into the array may
    // be held across this call.
    if (needed > array.capacity())
        array.reserve(std::max(array.capacity() * 2, needed));
}

// Appends one curve per element that has a "Curve" child, keyed by the hash of the element's name.
// A missing collection leaves the output as it was.
void ReadCurves(const AssetObjects::ArtDefSet& set, const char* collectionName, const char* valueName,
                Types::ChunkAllocator& points, std::vector<WonderMovieCurve>& out)
{
    const ArtDefCollection* collection = FindRootCollection(set, collectionName);
    if (!collection)
        return;
    // The count is an upper bound, since elements without a "Curve" child add nothing.
    Grow(out, collection->Count());
    collection->ForEachElement([&](const ArtDefElement& element) {
        const ArtDefCollection* curve = element.FindChildCollection("Curve");
        if (!curve)
            return;
        out.push_back(WonderMovieCurve{LoadValueCurve(curve, valueName, points), NameId(element)});
    });
}

// Matches by name hash and returns the first item with that id, or null when the field names
// nothing or nothing matches. The result points into the vector, so the vector must already be
// complete and must not grow or be cleared while the pointer is in use.
template <class T> const T* FindByReference(const ValueSet& fields, const char* field, const std::vector<T>& items)
{
    const char* name = FindReferencedName(fields, field);
    if (!name)
        return nullptr;
    const uint32_t id = Platform::HashString(name);
    for (const T& item : items)
        if (item.nameId == id)
            return &item;
    return nullptr;
}
} // namespace

void WonderMovieArtData::Configure(AssetObjects::ArtDefSet& set)
{
    // Definitions go first because they point into the curve and time-lapse arrays. The point
    // allocator is reset last, once the curves loaded through it are gone.
    m_Defs.clear();
    m_FovCurves.clear();
    m_TimeOfDayCurves.clear();
    m_TimeLapses.clear();
    m_Points.Reset();

    ReadCurves(set, "FOVCurves", "FOV", m_Points, m_FovCurves);
    ReadCurves(set, "TimeOfDayCurves", "TimeOfDay", m_Points, m_TimeOfDayCurves);

    if (const ArtDefCollection* lapses = FindRootCollection(set, "TimeLapse"))
    {
        Grow(m_TimeLapses, lapses->Count());
        lapses->ForEachElement([&](const ArtDefElement& element) {
            const ValueSet& f = element.m_Fields;
            m_TimeLapses.push_back(WonderMovieTimeLapse{f.GetFloat("WaterScale", 0.0f), f.GetFloat("WaveScale", 0.0f),
                                                        f.GetFloat("VFXScale", 0.0f), f.GetFloat("ModelScale", 0.0f),
                                                        Duration(f, "RampDownLength", 0.0f),
                                                        f.GetBool("UseRandom", false), NameId(element)});
        });
    }

    if (const ArtDefCollection* wonders = FindRootCollection(set, "WonderMovie"))
    {
        Grow(m_Defs, wonders->Count());
        wonders->ForEachElement([&](const ArtDefElement& element) {
            const ValueSet& f = element.m_Fields;
            // The reference is used only within this callback; the next element's emplace_back may
            // move the array if it has to grow.
            WonderMovieDef& def = m_Defs.emplace_back();
            // These three pointers stay valid because the curve and time-lapse arrays were filled
            // above and are not touched again until the next Configure.
            def.fovCurve = FindByReference(f, "FOVCurve", m_FovCurves);
            def.timeOfDayCurve = FindByReference(f, "TimeOfDayCurve", m_TimeOfDayCurves);
            def.timeLapse = FindByReference(f, "TimeLapse", m_TimeLapses);
            // The check that follows compares addresses, not just names: an entry elsewhere with
            // the same name hash is still rejected. Without a library there is nothing to compare
            // with, and the entry is kept.
            def.asset = static_cast<const BLP::PackageEntryRef*>(f.GetBLPEntry("Asset"));
            // An entry of another library is no wonder-movie asset and must not be read as one.
            if (def.asset && m_Sources.library &&
                m_Sources.library->FindEntryByHash(def.asset->m_nNameHash) != def.asset)
                def.asset = nullptr;
            ZhqVector3 tint;
            // Channels are scaled from 0..255 to 0..1, so a missing tint becomes 1, 1, 1 and
            // leaves the colour unchanged, while a channel of 51 becomes 0.2.
            f.GetRGB(tint, "TintColor", ZhqVector3(255.0f, 255.0f, 255.0f));
            def.tint[0] = tint.x / 255.0f;
            def.tint[1] = tint.y / 255.0f;
            def.tint[2] = tint.z / 255.0f;
            def.nameId = NameId(element);
            const char* lighting = FindReferencedName(f, "TimeOfDayLighting");
            // 0 stands for a definition that names no lighting.
            def.timeOfDayLighting = lighting ? Platform::HashString(lighting) : 0u;
            def.minVisualProgress = f.GetInt("MinVisualProgress", 10);
            def.maxVisualProgress = f.GetInt("MaxVisualProgress", 90);
            def.unitHiddenThreshold = f.GetInt("UnitHiddenThreshold", 25);
            def.alignWithCoast = f.GetBool("bAlignWithCoast", false);
            def.alignWithRiver = f.GetBool("bAlignWithRiver", false);
            def.flattensTerrain = f.GetBool("FlattensTerrain", false);
            // FromHeader treats the header as part of a WonderMovieEntry, so it is reached only
            // when a library has confirmed the entry as its own. An entry kept without a library
            // therefore gets no attachments.
            if (def.asset && m_Sources.library)
            {
                const auto* entry = WonderMovieEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(def.asset));
                def.attachments = ReadWonderMovieAttachments(entry->m_pAttachmentPoints, entry->m_nAttachmentPoints,
                                                             m_Sources.resolver);
            }
        });
    }

    // A missing "Globals" keeps the previous values.
    if (const ArtDefElement* globals = FirstElement(FindRootCollection(set, "Globals")))
    {
        // A value that is not a number (named by the reader) keeps the default.
        const float flattening = globals->m_Fields.GetFloat("TerrainFlattening", 1.0f);
        m_fTerrainFlattening = std::isfinite(flattening) ? flattening : 1.0f;
        // The fallback of 1 applies when "Globals" exists without this field. Until some
        // configuration has a "Globals" element, the member keeps its initial 0.
        m_fTimeOfDayTransitionDuration = Duration(globals->m_Fields, "TODTransitionDuration", 1.0f);
    }
}

// SetSources calls this as well, so a library that arrives after the settings still receives them.
// Without a library the settings simply stay in this object.
void WonderMovieArtData::ApplyDrawSettings()
{
    if (m_Sources.library)
        m_Sources.library->SetDrawSettings(m_DrawSettings);
}

// A linear search in element order. The pointer is good until the next Configure, which clears the
// definitions.
const WonderMovieDef* WonderMovieArtData::FindDef(uint32_t nameId) const
{
    for (const WonderMovieDef& def : m_Defs)
        if (def.nameId == nameId)
            return &def;
    return nullptr;
}
} // namespace WonderMovies
