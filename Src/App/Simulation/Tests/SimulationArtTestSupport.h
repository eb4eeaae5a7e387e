/*
 * Reads the XML fixtures from the test data directory and builds small art elements as text, so a
 * test can mix files with handmade parts: Text makes a string value, and Element wraps such values
 * and child elements.
 */
#pragma once
// The art fixtures of the simulation tests (Tests/Data), merged into one set as a consumer's
// load job does.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace SimulationArtTest
{
inline std::string DataPath(const char* name)
{
    return std::string(APP_SIMULATION_TEST_DATA_DIR) + "/" + name;
}

inline std::string DataFile(const char* name)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string,
    // not an error.
    std::ifstream in(DataPath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> DataFiles(std::initializer_list<const char*> names)
{
    std::vector<std::string> texts;
    for (const char* name : names)
        texts.push_back(DataFile(name));
    return texts;
}

inline std::string Element(const std::string& name, const std::string& values = "", const std::string& children = "")
{
    // Nothing is escaped, so the arguments must already be valid XML text.
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

inline std::string Text(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"" + name + "\"/><m_Value text=\"" + value +
           "\"/></Element>";
}
} // namespace SimulationArtTest
