#pragma once
// Art-definition documents for the unit tests: the art builders, and the fixture files of
// Tests/Data.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefXmlBuilders.h"

#include <string>
#include <vector>

namespace UnitArtTest
{
using namespace ArtXml;

inline std::string UnitsDocument(const std::string& collections)
{
    return ArtTest::ArtDefDocument("Units", collections);
}

#ifdef UNITS_TEST_DATA_DIR
inline std::string DataFile(const char* name)
{
    return ReadFile(std::string(UNITS_TEST_DATA_DIR) + "/" + name);
}
// The fixture: the unit art, its activities and eras, and the world view's landed eras.
inline std::vector<std::string> FixtureDocuments()
{
    return {DataFile("Units.artdef"), DataFile("UnitActivities.artdef"), DataFile("UnitEras.artdef"),
            ReadFile(std::string(UNITS_TEST_DATA_DIR) + "/../../../Map/Tests/Data/Eras.artdef")};
}
#endif
} // namespace UnitArtTest
