/*
 * Turns loaded art tables into one JSON string. Tables opens the outer object, writes the
 * landmarks itself and has the other functions append their members to the same Writer. The Writer
 * puts in the commas, but each caller must match its own Open and Close calls. Many records are
 * plain arrays in which a number's position gives its meaning, so reordering the calls changes the
 * dump. Grounding materials are not written.
 */
#pragma once
// The landmark art tables as JSON, in table order, with assets named by their name hashes (no
// pointers), so that two loads of the same art can be compared byte for byte.
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include <cstdio>
#include <string>

namespace LandmarkArtDump
{
// Commas depend on m_bFresh, which is true when the next item must not have one.
// Open('{').Key("a").Number(1).Key("b") gives {"a":1,"b": because Open and Key set the flag,
// Number clears it through Separate, and the second Key then finds it false. Keys are written
// unescaped, so they must be plain text.
class Writer
{
public:
    Writer& Key(const char* key)
    {
        Separate();
        m_Text += '"';
        m_Text += key;
        m_Text += "\":";
        // The value that follows belongs to this key, so no comma may come between them.
        m_bFresh = true;
        return *this;
    }
    Writer& Number(double value)
    {
        Separate();
        // %.9g needs at most 16 characters and a terminator, as in -1.23456789e+308, so 32 bytes
        // are enough. Integers and bools arrive here converted to double.
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", value);
        m_Text += text;
        return *this;
    }
    Writer& Open(char bracket)
    {
        Separate();
        m_Text += bracket;
        m_bFresh = true;
        return *this;
    }
    Writer& Close(char bracket)
    {
        m_Text += bracket;
        // A closed array or object is a finished value, so its next sibling needs a comma. Setting
        // the flag here matters for an empty pair of brackets, where Open left it true.
        m_bFresh = false;
        return *this;
    }
    const std::string& Text() const { return m_Text; }

private:
    void Separate()
    {
        if (!m_bFresh && !m_Text.empty())
            m_Text += ',';
        m_bFresh = false;
    }
    std::string m_Text;
    bool m_bFresh = true;
};

inline void Asset(Writer& out, const LandmarkAsset* asset)
{
    // A null asset is written as 0 and not skipped, so it keeps its place in the list.
    out.Number(asset ? asset->nameHash : 0u);
}

inline void Variants(Writer& out, const LandmarkVariantSet& set)
{
    // Writes two members without braces of its own, so the caller must have an object open. Each
    // variant is an array with the key first: assets 3 and 4 under key 7 give [7,3,4].
    out.Key("name").Number(set.nameHash).Key("variants").Open('[');
    for (uint32_t k = 0; k < set.variants.Count(); ++k)
    {
        out.Open('[').Number(set.variants.KeyAt(k));
        for (const LandmarkAsset* asset : set.variants.ValueAt(k))
            Asset(out, asset);
        out.Close(']');
    }
    out.Close(']');
}

inline void Assets(Writer& out, const LandmarkArtData& data)
{
    out.Key("assets").Open('[');
    for (uint32_t a = 0; a < data.assets.Count(); ++a)
    {
        const LandmarkAsset& asset = *data.assets.ValueAt(a);
        out.Open('{').Key("key").Number(data.assets.KeyAt(a)).Key("name").Number(asset.nameHash);
        // Pointers are reduced to 1 or 0, here and for a point's asset, because addresses differ
        // from load to load.
        out.Key("model").Number(asset.model ? 1 : 0).Key("points").Open('[');
        for (const LandmarkAttachment& point : asset.attachments)
        {
            // One flat array of 25 numbers for each point: nine fields, then the sixteen transform
            // values row by row.
            out.Open('[').Number(point.nameHash).Number(point.asset ? 1 : 0).Number(point.modelIndex);
            out.Number(point.connectionType).Number(point.resourceType).Number(point.terrainType);
            out.Number(int(point.follow)).Number(int(point.cull)).Number(point.randomizeAnimations ? 1 : 0);
            for (const float value :
                 {point.transform.mRow0.x, point.transform.mRow0.y, point.transform.mRow0.z, point.transform.mRow0.w,
                  point.transform.mRow1.x, point.transform.mRow1.y, point.transform.mRow1.z, point.transform.mRow1.w,
                  point.transform.mRow2.x, point.transform.mRow2.y, point.transform.mRow2.z, point.transform.mRow2.w,
                  point.transform.mRow3.x, point.transform.mRow3.y, point.transform.mRow3.z, point.transform.mRow3.w})
                out.Number(value);
            out.Close(']');
        }
        out.Close(']').Close('}');
    }
    out.Close(']');
}

inline void Districts(Writer& out, const LandmarkArtData& data)
{
    out.Key("districts").Open('[');
    for (uint32_t d = 0; d < data.districts.Count(); ++d)
    {
        const DistrictArt& district = *data.districts.ValueAt(d);
        out.Open('{').Key("name").Number(district.nameHash);
        out.Key("generator").Number(district.generator ? district.generator->nameHash : 0u);
        out.Key("tint").Open('[').Number(district.tint[0]).Number(district.tint[1]).Number(district.tint[2]).Close(']');
        out.Key("flags").Open('[').Number(district.isAuthored).Number(district.alignedToCoast);
        out.Number(district.flattenTerrain).Close(']');
        out.Key("buildings").Open('[');
        for (uint32_t b = 0; b < district.buildings.Count(); ++b)
        {
            const DistrictBuildingArt& building = *district.buildings.ValueAt(b);
            // The table key is written besides the set's own name hash, so a building filed under
            // a changed key shows up even if its name is the same.
            out.Open('{').Key("key").Number(district.buildings.KeyAt(b));
            out.Key("rules").Open('[').Number(int(building.placement)).Number(int(building.follow));
            out.Number(building.affectsDistrictLayout).Close(']');
            Variants(out, building.set);
            out.Close('}');
        }
        out.Close(']').Key("bases").Open('[');
        for (uint32_t b = 0; b < district.baseVariants.Count(); ++b)
        {
            // A base variant has a single asset for each key, so an entry is a pair and not a list
            // of variable length.
            out.Open('[').Number(district.baseVariants.KeyAt(b));
            Asset(out, district.baseVariants.ValueAt(b));
            out.Close(']');
        }
        out.Close(']').Close('}');
    }
    out.Close(']');
}

inline void Generators(Writer& out, const LandmarkArtData& data)
{
    out.Key("generators").Open('[');
    for (uint32_t g = 0; g < data.generators.Count(); ++g)
    {
        const CityGeneratorArt& generator = *data.generators.ValueAt(g);
        out.Open('{').Key("name").Number(generator.nameHash).Key("mode").Number(int(generator.mode));
        out.Key("stages").Open('[');
        // The stage count bounds the loop, so array slots beyond it don't reach the dump. Eras,
        // shapes and blocks below are bounded by their own counts in the same way.
        for (uint32_t s = 0; s < generator.growthStageCount; ++s)
        {
            const GrowthStageArt& stage = generator.growthStages[s];
            out.Open('[').Number(stage.population).Number(stage.cityArea).Number(stage.fillerRatio);
            out.Number(stage.fillerOccupancy).Close(']');
        }
        out.Close(']').Key("eras").Open('[');
        for (uint32_t e = 0; e < generator.eraDistributionCount; ++e)
        {
            const EraDistributionEntry& entry = generator.eraDistribution[e];
            out.Open('[').Number(entry.cityEra).Number(entry.targetEra).Number(entry.cumulativeWeight).Close(']');
        }
        out.Close(']').Key("groups").Open('[');
        for (uint32_t k = 0; k < generator.blockGroups.Count(); ++k)
        {
            const CityBlockGroup& group = generator.blockGroups.ValueAt(k);
            out.Open('{')
                .Key("key")
                .Number(group.key)
                .Key("classes")
                .Number(group.shapeClasses)
                .Key("shapes")
                .Open('[');
            for (uint32_t s = 0; s < group.shapeCount; ++s)
            {
                const BlockShape& shape = group.shapes[s];
                // Symmetry and flags come first, then x and y of each vertex in one flat run: a
                // shape with four vertices gives 2 + 8 = 10 numbers.
                out.Open('[').Number(shape.symmetry).Number(shape.flags);
                for (uint32_t p = 0; p < shape.vertexCount; ++p)
                    out.Number(shape.points[p].x).Number(shape.points[p].y);
                out.Close(']');
            }
            out.Close(']').Key("blocks").Open('[');
            // A block is represented by its shape index alone, which refers to the position in the
            // shapes array just written.
            for (uint32_t b = 0; b < group.blockCount; ++b)
                out.Number(group.blocks[b].shapeIndex);
            out.Close(']').Close('}');
        }
        out.Close(']').Close('}');
    }
    out.Close(']');
}

inline std::string Tables(const LandmarkArtData& data)
{
    Writer out;
    out.Open('{');
    Assets(out, data);
    out.Key("landmarks").Open('[');
    for (uint32_t l = 0; l < data.landmarks.Count(); ++l)
    {
        const LandmarkArt& landmark = *data.landmarks.ValueAt(l);
        // The object stays open for Variants to add the landmark's name and variants, so the Close
        // has to come after that call.
        out.Open('{').Key("rotation").Number(int(landmark.rotation)).Key("flatten").Number(landmark.flattenTerrain);
        Variants(out, landmark.set);
        out.Close('}');
    }
    out.Close(']');
    Districts(out, data);
    Generators(out, data);
    out.Close('}');
    // Text returns a reference into the local Writer, but Tables returns by value, so the string
    // is copied before out is destroyed.
    return out.Text();
}
} // namespace LandmarkArtDump
