#pragma once
// A small writer of strategic-view art for the tests: XML of elements, collections and values,
// a set merged from documents, and in-memory runtime assets (procedural textures of a given
// size) bound to the set's BLP_ENTRY values by entry name.
#include "Graphics/Libraries/StrategicViewLibraries.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/TextHash.h"

namespace SvArt
{
inline uint32_t NameHash(const char* name)
{
    return Platform::HashString(name);
}

std::string Element(const std::string& name, const std::string& values, const std::string& children = "");
std::string Collection(const std::string& name, const std::string& elements);
std::string Document(const std::string& templateName, const std::string& collections);

std::string Float(const std::string& name, const std::string& value);
std::string Float(const std::string& name, float value);
std::string Int(const std::string& name, int64_t value);
std::string Bool(const std::string& name, bool value);
std::string Str(const std::string& name, const std::string& value);
std::string Rgb(const std::string& name, const std::string& r, const std::string& g, const std::string& b);
std::string Rgb(const std::string& name, float r, float g, float b);
std::string Coord(const std::string& name, float x, float y);
std::string Ref(const std::string& name, const std::string& element);
std::string Blp(const std::string& name, const std::string& entry);
// The same naming the library the entry is taken from.
std::string BlpIn(const std::string& name, const std::string& entry, const std::string& library);
std::string RefCollection(const std::string& name, const std::vector<std::string>& elements);
// A region pair "Visible"/"Revealed" of whole textures.
std::string WholeRegions(const std::string& visibleEntry, const std::string& revealedEntry);

// The runtime assets the set's BLP_ENTRY values point to, by entry name.
class Assets
{
public:
    const StrategicView::SpriteEntry* Sprite(const std::string& entry, uint16_t width, uint16_t height,
                                             uint32_t packed = 0x00010005u);
    const StrategicView::RouteEntry* Route(const std::string& entry);
    const StrategicView::DirectedAssetEntry* Directed(const std::string& entry, uint16_t visible, uint16_t revealed,
                                                      uint16_t width, uint16_t height);
    const StrategicView::BlendEntry* Blend(const std::string& entry, uint32_t kind);
    const StrategicView::BlendCornersEntry* Corners(const std::string& entry);
    // Points every BLP_ENTRY value of the set (child collections and collection values too)
    // at its asset; values naming no asset stay unbound.
    void Bind(AssetObjects::ArtDefSet& set) const;

private:
    std::deque<StrategicView::SpriteEntry> m_Sprites;
    std::deque<StrategicView::RouteEntry> m_Routes;
    std::deque<StrategicView::DirectedAssetEntry> m_Directed;
    std::deque<StrategicView::BlendEntry> m_Blends;
    std::deque<StrategicView::BlendCornersEntry> m_Corners;
    std::map<std::string, const void*> m_ByName;
};

// The captured log lines that hold `text` (the log puts a time before each line).
uint32_t CountLines(const std::vector<std::string>& lines, const std::string& text);

// Merges the documents into a fresh set and binds the assets; null when a document does not read.
std::unique_ptr<AssetObjects::ArtDefSet> MakeSet(const std::vector<std::string>& documents, const Assets& assets);
} // namespace SvArt
