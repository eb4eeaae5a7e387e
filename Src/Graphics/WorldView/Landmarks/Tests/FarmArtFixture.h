/*
 * String builders that nest into a complete document: typed values go into elements, elements into
 * collections, and collections into the root. Plot, Tile and Farm combine these for the common
 * records, and they refer to each other purely by name. Configure then reads finished documents
 * and passes the result to a consumer.
 */
#pragma once
// "Farms" art for the tests, written as art-definition XML and read through the landmark art
// fixture (references bound, package entries resolved to stand-in records by entry name; an
// entry named "MISSING_..." stays unresolved).
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"

#include <string>
#include <vector>

namespace FarmArtFixture
{
// Text is inserted without escaping, so names must not contain quotes, ampersands or angle
// brackets. Values come before children in the arguments, although the XML has them the other way
// round.
inline std::string Element(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

// Uses the same tag as an element, but carries m_CollectionName and holds its elements directly.
inline std::string Collection(const std::string& name, const std::string& elements)
{
    return "<Element><m_CollectionName text=\"" + name + "\"/>" + elements + "</Element>";
}

inline std::string Text(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"" + value + "\"/><m_ParamName text=\"" + name +
           "\"/></Element>";
}

// std::to_string writes six decimals, so 1.5 becomes 1.500000 and finer digits are lost.
inline std::string Float(const std::string& name, float value)
{
    return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + std::to_string(value) +
           "</m_fValue><m_ParamName text=\"" + name + "\"/></Element>";
}

// Only the parameter and entry names vary. The package fields are fixed, as entries are told apart
// by entry name.
inline std::string Entry(const std::string& name, const std::string& entry)
{
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
           "\"/><m_XLPClass text=\"LandmarkLibrary\"/><m_XLPPath text=\"farms.xlp\"/><m_BLPPackage "
           "text=\"farms\"/>"
           "<m_LibraryName text=\"Farms\"/><m_ParamName text=\"" +
           name + "\"/></Element>";
}

inline std::string Ref(const std::string& name, const std::string& element, const std::string& root = "")
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"" + root + "\"/><m_ParamName text=\"" + name + "\"/></Element>";
}

// The element name joins both arguments, for example "S2_WheatA", so repeating the same pair
// repeats the name.
inline std::string Plot(const std::string& shape, const std::string& entry)
{
    return Element(shape + "_" + entry, Text("Shape", shape) + Entry("Asset", entry));
}

// An empty entry leaves the Asset field out altogether, which differs from naming an asset that
// does not resolve.
inline std::string Tile(const std::string& tile, const std::string& entry)
{
    return Element(tile + "_" + entry, Text("Tile", tile) + (entry.empty() ? "" : Entry("Asset", entry)));
}

// The three set names are fixed, so the document must define Crops, Buildings and Decor for them
// to resolve. Further values, such as a Resource reference, go in through extra.
inline std::string Farm(const std::string& name, const std::string& improvement, const std::string& extra = "")
{
    return Element(name, Ref("CropPlots", "Crops") + Ref("BuildingPlots", "Buildings") + Ref("TileSet", "Decor") +
                             Ref("Improvement", improvement) + extra);
}

// A document of the "Farms" template with the given root collections.
inline std::string Document(const std::string& collections)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet><m_TemplateName "
           "text=\"Farms\"/>"
           "<m_RootCollections>" +
           collections + "</m_RootCollections></AssetObjects::ArtDefSet>\n";
}

// The sets every farm names, and one farm definition a listed improvement.
inline std::string BasicArt(const std::vector<std::string>& improvements)
{
    // An empty list still gives a Farms collection, only without elements, and the plot and tile
    // sets stay in place.
    std::string farms;
    for (const std::string& improvement : improvements)
        farms += Farm("Farm_" + improvement, improvement);
    return Document(Collection("PlotSets", Element("Crops", "", Collection("Plots", Plot("S1", "Wheat"))) +
                                               Element("Buildings", "", Collection("Plots", Plot("S5", "Barn")))) +
                    Collection("TileSets", Element("Decor", "", Collection("Tiles", Tile("Tile0", "Fence")))) +
                    Collection("Farms", farms));
}

// Configures the consumer from the documents; false when they do not read.
inline bool Configure(WorldView::FarmArtDefinitions& art, const std::vector<std::string>& documents)
{
    // Load is left to the caller. When reading fails, the consumer is not touched and keeps its
    // earlier state.
    LandmarkArtFixture::Art fixture(documents);
    if (!fixture.Read())
        return false;
    art.Configure(fixture.Set());
    return true;
}
} // namespace FarmArtFixture
