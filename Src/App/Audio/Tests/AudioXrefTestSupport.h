#pragma once
// Art texts for the audio cross-reference tests: elements with string values and child
// collections, in the art-definition file form, and a merged set configured into a consumer.
#include "App/Audio/GameAudioXref.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace AudioXrefTest
{
inline std::string StringXml(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"" + name + "\"/><m_Value text=\"" + value +
           "\"/></Element>";
}

// An element with its own values and its child collections' XML.
inline std::string ElementXml(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

// Merges the documents as a consumer job does and configures the consumer with the result.
inline bool Configure(GameAudio::AudioXrefConsumer& consumer, const std::vector<std::string>& documents)
{
    AssetObjects::ArtDefSet set;
    if (!ArtTest::MergeDocuments(documents, set))
        return false;
    consumer.Configure(set);
    return true;
}
} // namespace AudioXrefTest
