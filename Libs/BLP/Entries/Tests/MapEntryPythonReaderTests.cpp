// The sample package as the independent Python reader sees it at the stored offsets: the
// strategic-view and water entries print the values the program stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "MapEntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"

namespace MapEntryPythonReaderTests
{
// The same lines from the records in memory.
class Line
{
public:
    // Starts the line with the entry's name, a space and its type name; the field calls then
    // append to it. The package is held by reference, so a Line must not outlive it.
    Line(const BLP::Package& package, const BLP::PackageAssetEntry& entry) : m_package(package)
    {
        String::Global type;
        m_text = std::string(entry.m_Name.c_str()) + " " + entry.GetTypeName(type).c_str();
    }

    // Writes the texture's name, or the marks Name uses for a pointer without one. Like the other
    // field methods it returns this object, so calls chain and their order is the order in the
    // text.
    Line& Texture(const char* field, const BLP::BLPPtr<BLP::TextureEntry>& pointer)
    {
        return Add(field, Name(pointer));
    }
    // Joins the values with commas and no spaces. A count of 0 reads nothing and leaves the field
    // name followed by an empty value.
    Line& Floats(const char* field, const float* values, uint32_t count)
    {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
        {
            char number[32];
            // The %g form keeps six significant digits and drops trailing zeros, so the float
            // nearest 0.1 prints as 0.1 and 12.0f as 12. The reader's text is compared character
            // by character, so changing this format breaks the match.
            std::snprintf(number, sizeof(number), "%g", double(values[i]));
            text += (i ? "," : "") + std::string(number);
        }
        return Add(field, text);
    }
    Line& Integer(const char* field, int64_t value) { return Add(field, std::to_string(value)); }
    // Expands one lean map into three fields under the given prefix. The info vector is read as
    // three consecutive floats starting at x, which relies on x, y and z lying next to each other.
    Line& Lean(const std::string& prefix, const LeanMapData& lean)
    {
        // The joined name is a temporary that lives until the end of this statement; Add has
        // copied its characters by then.
        Texture((prefix + ".m_pLean0").c_str(), lean.m_pLean0);
        Texture((prefix + ".m_pLean1").c_str(), lean.m_pLean1);
        return Floats((prefix + ".m_vLeanInfo").c_str(), &lean.m_vLeanInfo.x, 3);
    }
    // Shared by the sea and river entries, whose material data has the same type. Their constants
    // differ and are added separately by Expected.
    Line& Material(const WaterMaterialData& material)
    {
        Lean("m_kMaterialData.m_LeanMap", material.m_LeanMap);
        Texture("m_kMaterialData.m_pDarkMap", material.m_pDarkMap);
        return Texture("m_kMaterialData.m_pScatterMap", material.m_pScatterMap);
    }
    // Null pointers keep their place in the list: the sample's blend prints the names of textures
    // 1 and 0 and then a dash.
    Line& Textures(const char* field, const BLP::BLPPtr<BLP::TextureEntry>* pointers, uint32_t count)
    {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
            text += (i ? "," : "") + Name(pointers[i]);
        return Add(field, text);
    }
    // The newline is added here rather than stored, so each line contributes one newline, which is
    // what the test counts.
    std::string Text() const { return m_text + "\n"; }

private:
    Line& Add(const char* field, const std::string& value)
    {
        m_text += std::string(" ") + field + "=" + value;
        return *this;
    }
    // Finds the texture by address, not by comparing names, so the pointer must name an element of
    // this package's own array. Null gives a dash and any other address gives a question mark.
    std::string Name(const BLP::BLPPtr<BLP::TextureEntry>& pointer) const
    {
        for (const BLP::TextureEntry& texture : m_package.m_Textures)
        {
            if (&texture == pointer.Get())
                return texture.m_Name.c_str();
        }
        return pointer.Get() == nullptr ? "-" : "?";
    }

    const BLP::Package& m_package;
    std::string m_text;
};

// Walks the entries in package order and adds one line for each class handled below. In the sample
// this skips Fog, Road, Mud and Hill and leaves nine of the thirteen entries.
std::string Expected(const BLP::Package& package)
{
    std::string out;
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry& entry = *element.pEntry.Get();
        const Reflection::TypeInfo* type = entry.GetTypeInfo();
        // Built before the class is known; for a class not handled below, the final continue drops
        // it without adding to the output.
        Line line(package, entry);
        // The type information is compared for the exact class, and only then is the entry cast.
        // Both classes here are read through the base that holds their two texture pointers.
        if (type == Serialization::GetTypeInfo<StrategicView_DirectedAssetPackageEntry>() ||
            type == Serialization::GetTypeInfo<StrategicView_RoutePackageEntry>())
        {
            const auto& e = static_cast<const StrategicView::TextureArrayPairEntry&>(entry);
            line.Texture("m_pVisibleTextureArrayEntry", e.m_pVisibleTextureArrayEntry)
                .Texture("m_pRevealedTextureArrayEntry", e.m_pRevealedTextureArrayEntry);
        }
        else if (type == Serialization::GetTypeInfo<StrategicView_SpritePackageEntry>() ||
                 type == Serialization::GetTypeInfo<StrategicView_TerrainTypePackageEntry>())
            line.Texture("m_pTexture", static_cast<const StrategicView::SingleTextureEntry&>(entry).m_pTexture);
        else if (type == Serialization::GetTypeInfo<StrategicView_TerrainBlendCornersPackageEntry>())
            line.Textures("m_pTextures",
                          static_cast<const StrategicView_TerrainBlendCornersPackageEntry&>(entry).m_pTextures, 4);
        else if (type == Serialization::GetTypeInfo<StrategicView_TerrainBlendPackageEntry>())
        {
            const auto& e = static_cast<const StrategicView_TerrainBlendPackageEntry&>(entry);
            // An empty vector has size 0, so its data pointer is not followed and the list prints
            // empty.
            line.Textures("m_Textures", e.m_Textures.Data(), e.m_Textures.Size()).Integer("m_BlendType", e.m_BlendType);
        }
        else if (type == Serialization::GetTypeInfo<WaterPackageEntry>())
        {
            const auto& e = static_cast<const WaterPackageEntry&>(entry);
            const WaterMaterialConst& c = e.m_kMaterialConst;
            // The scalar constants go through Floats with a count of 1 so that they get the same
            // number format as the vectors. The scroll vectors pass the address of x and a count
            // of 2.
            line.Material(e.m_kMaterialData)
                .Floats("m_kMaterialConst.m_fDepthRange", &c.m_fDepthRange, 1)
                .Floats("m_kMaterialConst.m_fBumpScale", &c.m_fBumpScale, 1)
                .Floats("m_kMaterialConst.m_fTileRate", &c.m_fTileRate, 1)
                .Floats("m_kMaterialConst.m_vScroll0", &c.m_vScroll0.x, 2)
                .Floats("m_kMaterialConst.m_vScroll1", &c.m_vScroll1.x, 2)
                .Integer("m_kMaterialConst.m_bWhiteCaps", c.m_bWhiteCaps)
                .Lean("m_SecondaryLeanMap", e.m_SecondaryLeanMap)
                .Texture("m_pSecondaryHeightMap", e.m_pSecondaryHeightMap);
        }
        else if (type == Serialization::GetTypeInfo<RiverWaterPackageEntry>())
        {
            const auto& e = static_cast<const RiverWaterPackageEntry&>(entry);
            line.Material(e.m_kMaterialData)
                .Floats("m_kMaterialConst.m_fDepthRange", &e.m_kMaterialConst.m_fDepthRange, 1)
                .Floats("m_kMaterialConst.m_fBumpScale", &e.m_kMaterialConst.m_fBumpScale, 1)
                .Floats("m_kMaterialConst.m_fScrollSpeed", &e.m_kMaterialConst.m_fScrollSpeed, 1)
                .Texture("m_pWaterColor", e.m_pWaterColor);
        }
        else if (type == Serialization::GetTypeInfo<CoastlineWaves::PackageEntry>())
        {
            const auto& e = static_cast<const CoastlineWaves::PackageEntry&>(entry);
            // The delays are printed in full, which for the sample means 8 pages times 16, or 128
            // values on one line.
            line.Integer("nCrestPagesU", e.nCrestPagesU)
                .Integer("nCrestPagesV", e.nCrestPagesV)
                .Integer("nCrestPagesInUse", e.nCrestPagesInUse)
                .Integer("nDelaysPerPage", e.nDelaysPerPage)
                .Texture("pAtlasTexture", e.pAtlasTexture)
                .Texture("pAuxTexture", e.pAuxTexture)
                .Floats("aWaveCrestDelays", e.aWaveCrestDelays.Data(), e.aWaveCrestDelays.Size());
        }
        else
            continue;
        out += line.Text();
    }
    return out;
}

// Compares two independent readings of one package: the lines built from the records in memory and
// the output of the script run on the written bytes.
TEST(MapEntryPythonReader, TheStrategicViewAndWaterEntriesReadAsStored)
{
    BLP::Package package;
    MapEntryTest::BuildSample(package);
    const std::vector<uint8_t> bytes = MapEntryTest::Write(package);
    ASSERT_FALSE(bytes.empty());
    const std::string expected = Expected(package);
    // Nine entries of these classes in the sample, each a line.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 9);
    // The whole text is compared at once, so a difference in entry order, field order, separators
    // or number format fails the test as surely as a wrong value.
    EXPECT_EQ(
        PackageTest::RunPackageReader(AUREVANT_SOURCE_DIR, "Libs/BLP/Entries/Tests/Fixtures/read_entries.py", bytes),
        expected);
}
} // namespace MapEntryPythonReaderTests
