#pragma once
// Builders for the district and generator tests: reference lists, and the cultures the two
// share, as art-definition XML.
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include <string>
#include <vector>

namespace LandmarkArtBuilders
{
// A COLLECTION of references to elements of `collection`.
inline std::string RefList(const std::string& name, const std::string& collection,
                           const std::vector<std::string>& elements)
{
    std::string members;
    for (const std::string& element : elements)
        members += ArtFixtures::Ref("m", collection, element);
    return "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"" + name +
           "\"/><m_eValueType>ARTDEF_REF</m_eValueType><m_Values>" + members + "</m_Values></Element>";
}

// Cultures NORTH (aurevants VLQ_A, VLQ_B), TWICE (VLQ_A twice), EMPTY (an empty list), GHOST
// (two unknown aurevants) and PLAIN (no list), with the aurevants' own document.
inline std::vector<std::string> CultureDocuments()
{
    namespace A = ArtFixtures;
    const std::string cultures =
        A::Collection("Culture", A::Element("NORTH", RefList("Aurevants", "Aurevant", {"VLQ_A", "VLQ_B"})) +
                                     A::Element("TWICE", RefList("Aurevants", "Aurevant", {"VLQ_A", "VLQ_A"})) +
                                     A::Element("EMPTY", RefList("Aurevants", "Aurevant", {})) +
                                     A::Element("GHOST", RefList("Aurevants", "Aurevant", {"VLQ_X", "VLQ_Y"})) +
                                     A::Element("PLAIN", ""));
    const std::string aurevants = A::Collection("Aurevant", A::Element("VLQ_A", "") + A::Element("VLQ_B", ""));
    return {A::Document("Cultures", cultures), A::Document("Aurevants", aurevants)};
}
} // namespace LandmarkArtBuilders
