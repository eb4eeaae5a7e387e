/*
 * Builds art-definition sets for tests from short text helpers. The value helpers produce fields,
 * Element and Collection nest them, Document wraps the result, and MakeSet merges the documents
 * and binds their asset entries. Assets holds the fake runtime entries along with a table from
 * entry name to header, and Bind writes those header pointers into the merged set. Assets
 * therefore have to be registered before MakeSet runs, and the Assets object must outlive the set,
 * which keeps raw pointers into it.
 */
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"

#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include <sstream>

namespace SvArt
{
namespace
{
std::string Number(float value)
{
    // Default stream formatting keeps six significant digits: 0.1 gives "0.1" but 1234567 gives
    // "1.23457e+06". Where exact digits matter, use the helpers that take text.
    std::ostringstream text;
    text << value;
    return text.str();
}

void BindCollection(AssetObjects::ArtDefCollection& collection, const std::map<std::string, const void*>& assets);

void BindValues(AssetObjects::ValueSet& fields, const std::map<std::string, const void*>& assets)
{
    fields.m_Values.ForEach([&](AssetObjects::Value* value) {
        // Shared by the direct values and the members of a collection value, hence the null check
        // inside.
        auto bind = [&](AssetObjects::Value* item) {
            if (item == nullptr || item->m_eType != AssetObjects::ValueType::BLP_ENTRY)
                return;
            auto& entry = static_cast<AssetObjects::BLPEntryValue&>(*item);
            auto found = assets.find(entry.m_EntryName.c_str());
            // A name that was never registered gets null, which replaces any earlier pointer. This
            // is how a test can describe a missing asset.
            entry.m_pEntry = found != assets.end() ? found->second : nullptr;
        };
        bind(value);
        // Opens one level only: a collection value inside another collection value is not
        // searched.
        if (value != nullptr && value->m_eType == AssetObjects::ValueType::COLLECTION)
            static_cast<AssetObjects::CollectionValue*>(value)->m_Values.ForEach(bind);
    });
}

void BindCollection(AssetObjects::ArtDefCollection& collection, const std::map<std::string, const void*>& assets)
{
    // Binds an element's own fields, then recurses into its child collections, so entries are
    // reached at any depth of nesting.
    collection.ForEachElement([&](AssetObjects::ArtDefElement& element) {
        BindValues(element.m_Fields, assets);
        element.m_ChildCollections.ForEach(
            [&](AssetObjects::ArtDefCollection& child) { BindCollection(child, assets); });
    });
}
} // namespace

std::string Element(const std::string& name, const std::string& values, const std::string& children)
{
    // `values` takes text from the value helpers and `children` text from Collection. Strings go
    // in unescaped, here and in the helpers below, so a quote, < or & would change the markup.
    return "<Element><m_Name text=\"" + name + "\"/><m_ChildCollections>" + children +
           "</m_ChildCollections><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

std::string Collection(const std::string& name, const std::string& elements)
{
    // The elements follow the name tag directly, without a wrapper tag of their own.
    return "<Element><m_CollectionName text=\"" + name + "\"/>" + elements + "</Element>";
}

std::string Document(const std::string& templateName, const std::string& collections)
{
    return ArtTest::ArtDefDocument(templateName, collections);
}

std::string Float(const std::string& name, const std::string& value)
{
    // Taking the value as text lets a test write what Number could not produce, such as malformed
    // or very precise numbers.
    return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + value + "</m_fValue><m_ParamName text=\"" + name +
           "\"/></Element>";
}

std::string Float(const std::string& name, float value)
{
    return Float(name, Number(value));
}

std::string Int(const std::string& name, int64_t value)
{
    // The 64-bit parameter allows numbers outside the int32_t range that ReadCount works with.
    return "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + std::to_string(value) +
           "</m_nValue><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Bool(const std::string& name, bool value)
{
    return "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" + std::string(value ? "true" : "false") +
           "</m_bValue><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Str(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"" + value + "\"/><m_ParamName text=\"" + name +
           "\"/></Element>";
}

std::string Rgb(const std::string& name, const std::string& r, const std::string& g, const std::string& b)
{
    return "<Element class=\"AssetObjects::RGBValue\"><m_r>" + r + "</m_r><m_g>" + g + "</m_g><m_b>" + b +
           "</m_b><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Rgb(const std::string& name, float r, float g, float b)
{
    return Rgb(name, Number(r), Number(g), Number(b));
}

std::string Coord(const std::string& name, float x, float y)
{
    return "<Element class=\"AssetObjects::Coord2DValue\"><m_x>" + Number(x) + "</m_x><m_y>" + Number(y) +
           "</m_y><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Ref(const std::string& name, const std::string& element)
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"\"/><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string Blp(const std::string& name, const std::string& entry)
{
    return BlpIn(name, entry, "StrategicView");
}

std::string BlpIn(const std::string& name, const std::string& entry, const std::string& library)
{
    // The library name has no effect on binding, as BindValues matches by entry name alone.
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
           "\"/><m_XLPClass text=\"StrategicView\"/><m_XLPPath text=\"strategic.xlp\"/><m_BLPPackage "
           "text=\"strategic\"/><m_LibraryName text=\"" +
           library + "\"/><m_ParamName text=\"" + name + "\"/></Element>";
}

std::string RefCollection(const std::string& name, const std::vector<std::string>& elements)
{
    std::string members;
    // The members can share one parameter name because the second form of ReadChain looks only at
    // a member's type and the element it refers to.
    for (const std::string& element : elements)
        members += Ref("m", element);
    return "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"" + name +
           "\"/><m_eValueType>ARTDEF_REF</m_eValueType><m_Values>" + members + "</m_Values></Element>";
}

std::string WholeRegions(const std::string& visibleEntry, const std::string& revealedEntry)
{
    // The names match the "Visible" and "Revealed" prefixes StrategicViewReadSpriteEntries passes.
    // With no corners given, both stay at the same default, which the region reader takes as the
    // whole texture.
    return Blp("Visible_XLPEntry", visibleEntry) + Blp("Revealed_XLPEntry", revealedEntry);
}

const StrategicView::SpriteEntry* Assets::Sprite(const std::string& entry, uint16_t width, uint16_t height,
                                                 uint32_t packed)
{
    StrategicView::SpriteEntry& sprite = m_Sprites.emplace_back();
    sprite.m_nWidth = width;
    sprite.m_nHeight = height;
    sprite.m_nPackedTexture = packed;
    sprite.m_Header.m_nNameHash = NameHash(entry.c_str());
    // The table stores the header's address, and RuntimeAsset casts it back to the entry; this
    // relies on the header being the entry's first member. Registering a name again points it at
    // the newer entry, while the older one stays in m_Sprites.
    m_ByName[entry] = &sprite.m_Header;
    return &sprite;
}

const StrategicView::RouteEntry* Assets::Route(const std::string& entry)
{
    StrategicView::RouteEntry& route = m_Routes.emplace_back();
    // Read after the new route was added, so the first route gets 1, the second 2, and a test can
    // tell them apart.
    route.m_hVisible = uint16_t(m_Routes.size());
    route.m_Header.m_nNameHash = NameHash(entry.c_str());
    m_ByName[entry] = &route.m_Header;
    return &route;
}

const StrategicView::DirectedAssetEntry* Assets::Directed(const std::string& entry, uint16_t visible, uint16_t revealed,
                                                          uint16_t width, uint16_t height)
{
    StrategicView::DirectedAssetEntry& directed = m_Directed.emplace_back();
    directed.m_hVisible = visible;
    directed.m_hRevealed = revealed;
    directed.m_nWidth = width;
    directed.m_nHeight = height;
    directed.m_Header.m_nNameHash = NameHash(entry.c_str());
    m_ByName[entry] = &directed.m_Header;
    return &directed;
}

const StrategicView::BlendEntry* Assets::Blend(const std::string& entry, uint32_t kind)
{
    // The name goes only into m_ByName; the header's name hash stays as constructed, here and in
    // Corners.
    StrategicView::BlendEntry& blend = m_Blends.emplace_back();
    blend.m_eBlendType = kind;
    m_ByName[entry] = &blend.m_Header;
    return &blend;
}

const StrategicView::BlendCornersEntry* Assets::Corners(const std::string& entry)
{
    StrategicView::BlendCornersEntry& corners = m_Corners.emplace_back();
    m_ByName[entry] = &corners.m_Header;
    return &corners;
}

void Assets::Bind(AssetObjects::ArtDefSet& set) const
{
    // Visits the collections of each template in the index. It overwrites the pointers, so it can
    // be run again after more assets are registered.
    for (auto& [templateHash, collections] : set.m_Index)
        collections.ForEach([&](AssetObjects::ArtDefCollection& collection) { BindCollection(collection, m_ByName); });
}

uint32_t CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    uint32_t count = 0;
    // Counts lines and not occurrences: a line holding the text twice adds 1.
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::unique_ptr<AssetObjects::ArtDefSet> MakeSet(const std::vector<std::string>& documents, const Assets& assets)
{
    auto set = std::make_unique<AssetObjects::ArtDefSet>();
    // A failed merge gives null, so tests should check the result before using it. Binding comes
    // after the merge because it writes into the merged elements.
    if (!ArtTest::MergeDocuments(documents, *set))
        return nullptr;
    assets.Bind(*set);
    return set;
}
} // namespace SvArt
