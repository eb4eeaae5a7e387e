/*
 * Reads the route art into descriptions found by the hash of their route type. Load reads
 * descriptions with their segments, layers and pieces, then hangs the doodads on the descriptions
 * already in the table, and last reads the default. Faulty art does not stop a load: the part is
 * skipped or replaced by a built-in value, and Report notes it. The object owns the descriptions
 * through plain pointers that Clear deletes, so pointers handed out end with the next Load or
 * Clear. The route names live in a separate table shared by the whole program.
 */
#include "Graphics/WorldView/Routes/RouteArtData.h"

#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace WorldView
{
namespace
{
// Compares hashes rather than text. Null and any word not in the list both give E{}, the enum's
// zero value, so callers have to check for it.
template <class E, size_t N> E ParseName(const char* text, const std::pair<const char*, E> (&names)[N])
{
    if (!text)
        return E{};
    const uint32_t hash = Platform::HashString(text);
    for (const auto& [name, value] : names)
        if (Platform::HashString(name) == hash)
            return value;
    return E{};
}

uint32_t NameHash(const ArtDefElement& element)
{
    return Platform::HashString(element.m_Name.c_str());
}

// The hash of the element a reference names; 0 when absent.
uint32_t ReferenceHash(const ValueSet& fields, const char* name)
{
    const char* referenced = FindReferencedName(fields, name);
    return referenced ? Platform::HashString(referenced) : 0u;
}

// Takes the entry a field names whatever library it belongs to. The unused last parameter is the
// reader's context, kept so that the signature fits RouteArtReader.
const void* AnyEntry(const ValueSet& fields, const char* name, void*)
{
    return fields.GetBLPEntry(name);
}

// An unknown size reads as 0 x 0.
uint32_t NoTextureSize(const void*, void*)
{
    return 0;
}

// The base colour size of an entry of the registered route decal material library; 0 for an
// entry of any other library, whose slot holds no size.
uint32_t LibraryTextureSize(const void* material, void*)
{
    const RouteDecalMaterialEntry* entry = FindDecalMaterial(material);
    if (!entry)
        return 0;
    // Width in the low 16 bits, height in the high 16, as ReadPiece unpacks them: 512 x 256 gives
    // 0x01000200.
    return static_cast<uint32_t>(entry->m_nWidth) | (static_cast<uint32_t>(entry->m_nHeight) << 16);
}

// A collection that is absent counts as empty, so the readers need no check of their own.
template <class F> void ForEach(const ArtDefCollection* collection, F&& f)
{
    if (collection)
        collection->ForEachElement(f);
}

// Builds a path from the parts: "RoutePieces" and "Road" give "Routes.artdef/RoutePieces/Road".
std::string JoinLocation(const std::vector<std::string>& items)
{
    std::string text = "Routes.artdef";
    for (const std::string& item : items)
        text += "/" + item;
    return text;
}

void RegisterName(const ArtDefElement& element)
{
    RegisterRouteName(NameHash(element), element.m_Name.c_str());
}

// The pairs in names point at strings in texts. A deque leaves its elements in place when it grows
// at the end, whereas a vector would move them and break those pointers. The lock covers both
// members.
struct RouteNameTable
{
    std::mutex lock;
    std::vector<std::pair<uint32_t, const std::string*>> names;
    std::deque<std::string> texts; // stable addresses as the table grows
};
RouteNameTable& Names()
{
    // Built on first use, so names can be registered at any point of start-up, and C++ makes that
    // first use thread-safe.
    static RouteNameTable table;
    return table;
}
} // namespace

RouteSegmentState ParseRouteSegmentState(const char* text)
{
    static const std::pair<const char*, RouteSegmentState> names[] = {{"ACTIVE", RouteSegmentState::Active},
                                                                      {"NORMAL", RouteSegmentState::Normal},
                                                                      {"PILLAGED", RouteSegmentState::Pillaged}};
    return ParseName(text, names);
}

RouteSegmentType ParseRouteSegmentType(const char* text)
{
    static const std::pair<const char*, RouteSegmentType> names[] = {{"TILED_PATH", RouteSegmentType::TiledPath},
                                                                     {"FADEOUT", RouteSegmentType::Fadeout},
                                                                     {"TRANSITION", RouteSegmentType::Transition}};
    return ParseName(text, names);
}

RouteInternalDoodadType ParseRouteInternalDoodadType(const char* text)
{
    static const std::pair<const char*, RouteInternalDoodadType> names[] = {
        {"INTERSECTION", RouteInternalDoodadType::Intersection}, {"FADEOUT", RouteInternalDoodadType::Fadeout}};
    return ParseName(text, names);
}

RouteTransitionType ParseRouteTransitionType(const char* text)
{
    static const std::pair<const char*, RouteTransitionType> names[] = {
        {"NORMAL", RouteTransitionType::Normal},
        {"BRIDGE", RouteTransitionType::Bridge},
        {"RIVERCROSSING", RouteTransitionType::RiverCrossing}};
    return ParseName(text, names);
}

// The first text given for a hash stays; later ones are ignored. Null is stored as an empty
// string, so a registered hash never yields a null name.
void RegisterRouteName(uint32_t hash, const char* text)
{
    RouteNameTable& table = Names();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& entry : table.names)
        if (entry.first == hash)
            return;
    table.texts.emplace_back(text ? text : "");
    table.names.emplace_back(hash, &table.texts.back());
}

// Null means the hash was never registered. The returned text remains valid after the lock is
// released, because entries are neither removed nor changed, not even by a new Load.
const char* FindRouteName(uint32_t hash)
{
    RouteNameTable& table = Names();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& entry : table.names)
        if (entry.first == hash)
            return entry.second->c_str();
    return nullptr;
}

// Fills all four slots for any material: one that DecalMaterialTextures does not accept gets the
// textures of the default material, in the order base colour, height map, specular, m_hFOWColor.
void RouteMaterialTextures(const void* material, uint16_t textures[4])
{
    if (DecalMaterialTextures(material, textures))
        return;
    const RouteDecalMaterialEntry fallback = MakeDefaultRouteDecalMaterial();
    textures[0] = fallback.m_hBaseColor;
    textures[1] = fallback.m_hHeightmap;
    textures[2] = fallback.m_hSpecular;
    textures[3] = fallback.m_hFOWColor;
}

// The reader to pass to Load when texture sizes matter. A reader without a size function makes
// each piece use its whole texture.
RouteArtReader LibraryRouteArtReader()
{
    RouteArtReader reader;
    reader.entry = AnyEntry;
    reader.textureSize = LibraryTextureSize;
    return reader;
}

// Collects the variants for this type and state, then lets n pick one, wrapping round: with three
// variants n = 4 gives the second. Any n is valid, and the same n gives the same variant while the
// segments are unchanged. Null when nothing matches.
const RouteSegment* RouteDescription::FindSegment(RouteSegmentType type, RouteSegmentState state, uint32_t n) const
{
    std::vector<const RouteSegment*> matches;
    for (const RouteSegment& segment : segments)
        if (segment.type == type && segment.state == state)
            matches.push_back(&segment);
    return matches.empty() ? nullptr : matches[n % matches.size()];
}

// Picks a variant by n modulo the number of matches, as FindSegment does.
const RouteInternalDoodad* RouteDescription::FindInternalDoodad(RouteInternalDoodadType type, uint32_t n) const
{
    std::vector<const RouteInternalDoodad*> matches;
    for (const RouteInternalDoodad& doodad : internalDoodads)
        if (doodad.type == type)
            matches.push_back(&doodad);
    return matches.empty() ? nullptr : matches[n % matches.size()];
}

// Both the route type at the other end and the kind of transition have to match.
// ReadTransitionDoodad stores a copy on each side, so either description can be asked about the
// other.
const RouteTransitionDoodad* RouteDescription::FindTransitionDoodad(uint32_t otherRouteType, RouteTransitionType type,
                                                                    uint32_t n) const
{
    std::vector<const RouteTransitionDoodad*> matches;
    for (const RouteTransitionDoodad& doodad : transitionDoodads)
        if (doodad.otherRouteType == otherRouteType && doodad.type == type)
            matches.push_back(&doodad);
    return matches.empty() ? nullptr : matches[n % matches.size()];
}

// Makes a description that works without any art: one segment with a single layer for each of the
// three types in each of the three states, nine in all. FindSegment therefore finds one for every
// such pair.
RouteArtData::RouteArtData()
{
    m_BuiltIn.typeHash = WorldViewNames::Route::kDisabled;
    m_BuiltIn.width = kBuiltInWidth;
    m_BuiltIn.priority = kBuiltInPriority;
    for (RouteSegmentType type : {RouteSegmentType::Fadeout, RouteSegmentType::TiledPath, RouteSegmentType::Transition})
        for (RouteSegmentState state :
             {RouteSegmentState::Normal, RouteSegmentState::Active, RouteSegmentState::Pillaged})
        {
            RouteSegment segment;
            segment.type = type;
            segment.state = state;
            RouteLayer& layer = segment.layers[0];
            layer.material = m_BuiltInPiece.material;
            layer.u1 = m_BuiltInPiece.u1;
            layer.v1 = m_BuiltInPiece.v1;
            layer.u2 = m_BuiltInPiece.u2;
            layer.v2 = m_BuiltInPiece.v2;
            layer.du = m_BuiltInPiece.du;
            layer.dv = m_BuiltInPiece.dv;
            layer.aspect = m_BuiltInPiece.aspect;
            layer.width = kBuiltInWidth;
            layer.tileLength = kBuiltInWidth;
            // Set for all three types here, while ReadSegment sets it for TiledPath alone.
            layer.tiled = 1;
            layer.uvsByPoint = 1;
            layer.present = 1;
            segment.maxWidth = kBuiltInWidth;
            segment.maxTileLength = kBuiltInWidth;
            m_BuiltIn.segments.push_back(segment);
        }
    // From here on m_Default is never null. It points either at this member or at a description
    // the object owns.
    m_Default = &m_BuiltIn;
}

RouteArtData::~RouteArtData()
{
    Clear();
}

// Frees the table and the default and returns to the built-in description. It may be called
// repeatedly, since the table is emptied and m_Default reset. The reports are left alone; Load
// clears them itself.
void RouteArtData::Clear()
{
    for (auto& pair : m_Table)
        delete pair.second;
    m_Table.clear();
    // The built-in description is a member and must not be deleted.
    if (m_Default != &m_BuiltIn)
        delete m_Default;
    m_Default = &m_BuiltIn;
}

// Reads a number and swaps it for the fallback, with a report, when it is out of range. Unsigned
// values must be above 0 and at most limit; signed ones may be zero or negative down to -limit.
// The fallback has to be in range too, or an absent field would be reported as bad.
float RouteArtData::CheckedValue(const ValueSet& fields, const char* field, float fallback, float limit,
                                 const std::string& name, std::vector<std::string> location, bool signedValue)
{
    const float value = fields.GetFloat(field, fallback);
    // A NaN fails either comparison and so ends up as the fallback.
    const bool inRange = signedValue ? std::fabs(value) <= limit : value > 0.0f && value <= limit;
    if (inRange)
        return value;
    location.push_back(field);
    Report("BadRouteValue-%s", name, std::move(location));
    return fallback;
}

// The tag is a printf format with one %s, which the name fills; a summary beyond 511 characters is
// cut.
void RouteArtData::Report(const char* tag, const std::string& name, std::vector<std::string> location)
{
    char summary[512];
    std::snprintf(summary, sizeof(summary), tag, name.c_str());
    RouteArtReport report{summary, JoinLocation(location)};
    // A description read twice (the default one is a named one too) names its faults once.
    for (const RouteArtReport& made : m_Reports)
        if (made.summary == report.summary && made.location == report.location)
            return;
    m_Reports.push_back(std::move(report));
}

// Null for a type without a description of its own. The doodad readers rely on this: they need to
// tell a missing route apart and must not attach anything to the built-in one.
RouteDescription* RouteArtData::FindOwn(uint32_t typeHash) const
{
    for (const auto& [hash, description] : m_Table)
        if (hash == typeHash)
            return description;
    return nullptr;
}

// Never returns null. With m_DebugReplacement set, every type gets m_Default. Otherwise a type the
// art does not describe gets m_BuiltIn, and not the default the art names.
const RouteDescription* RouteArtData::FindDescriptionByHash(uint32_t typeHash) const
{
    if (m_DebugReplacement)
        return m_Default;
    const RouteDescription* own = FindOwn(typeHash);
    return own ? own : &m_BuiltIn;
}

// Replaces everything read before. The order of the collections matters: doodads look up their
// routes with FindOwn, so the descriptions have to be in the table first.
void RouteArtData::Load(const AssetObjects::ArtDefSet& set, RouteArtReader reader)
{
    Clear();
    m_Reports.clear();
    m_Reader = reader;
    // Either function of the reader may be left out and is then replaced on its own.
    if (!m_Reader.entry)
        m_Reader.entry = AnyEntry;
    if (!m_Reader.textureSize)
        m_Reader.textureSize = NoTextureSize;

    // Registers the names so that FindRouteName can turn a hash back into text for the log.
    ForEach(set.FindCollection(kConsumerName, "RouteTypes"), RegisterName);
    ForEach(set.FindCollection("Eras", "ArtEra"), RegisterName);
    ForEach(set.FindCollection(kConsumerName, "Route Descriptions"), [&](const ArtDefElement& element) {
        RegisterName(element);
        std::unique_ptr<RouteDescription> description = ReadDescription(element, false);
        if (!description)
            return;
        for (auto& pair : m_Table)
            if (pair.first == description->typeHash)
            {
                // A later description of the same route type replaces the earlier one.
                delete pair.second;
                pair.second = description.release();
                return;
            }
        // Read out first because the order in which call arguments are evaluated is not fixed:
        // release() could otherwise empty the pointer before typeHash is read through it.
        const uint32_t hash = description->typeHash;
        m_Table.emplace_back(hash, description.release());
    });
    ForEach(set.FindCollection(kConsumerName, "Route Transition Doodads"), [&](const ArtDefElement& element) {
        RegisterName(element);
        ReadTransitionDoodad(element);
    });
    ForEach(set.FindCollection(kConsumerName, "Route Internal Doodads"), [&](const ArtDefElement& element) {
        RegisterName(element);
        ReadInternalDoodad(element);
    });
    ForEach(set.FindCollection(kConsumerName, "RouteGlobals"), [&](const ArtDefElement& element) {
        // Of all the elements in this collection only the one with this name counts.
        if (NameHash(element) != WorldViewNames::Route::kGlobals)
            return;
        const ArtDefElement* named = element.m_Fields.GetArtDefReference("Ref_DefaultRouteDesc");
        // The default is read afresh and not taken from the table, so each can be deleted without
        // touching the other. This separate copy has segments but no doodads, as those were added
        // to the table's descriptions.
        std::unique_ptr<RouteDescription> description = named ? ReadDescription(*named, true) : nullptr;
        // A second matching element would otherwise leak the default set by the first.
        if (m_Default != &m_BuiltIn)
            delete m_Default;
        m_Default = description ? description.release() : &m_BuiltIn;
    });
}

// Returns null for an element without a type, which is reported, and for the kDisabled type, which
// is passed over silently. In defaultMode the kDisabled type is accepted, since the default is not
// found by its type.
std::unique_ptr<RouteDescription> RouteArtData::ReadDescription(const ArtDefElement& element, bool defaultMode)
{
    const ValueSet& fields = element.m_Fields;
    const std::string name = element.m_Name.c_str();
    if (!FindReferencedName(fields, "Type"))
    {
        Report("BrokenRouteDesc-%s", name, {"Route Descriptions", name});
        return nullptr;
    }
    const uint32_t typeHash = ReferenceHash(fields, "Type");
    if (!defaultMode && typeHash == WorldViewNames::Route::kDisabled)
        return nullptr;
    auto description = std::make_unique<RouteDescription>();
    description->typeHash = typeHash;
    // A width of 0, below 0 or above kMaxRouteWidth becomes 8.
    description->width = CheckedValue(fields, "Width", 8.0f, kMaxRouteWidth, name, {"Route Descriptions", name});
    description->priority = fields.GetInt("Priority", 0);
    // The layers store the opposite of the art's field: TileUVs absent or false gives uvsByPoint =
    // 1.
    const bool uvsByPoint = !fields.GetBool("TileUVs", false);
    ForEach(element.FindChildCollection("Route Segments"), [&](const ArtDefElement& segment) {
        description->segments.push_back(ReadSegment(element, segment, description->width, uvsByPoint));
    });
    return description;
}

// Reads up to kMaxLayers layers, orders them by height and works out the segment's largest width
// and tile length. A segment of unknown type or state is reported but still returned; a search for
// a real type and state passes over it.
RouteSegment RouteArtData::ReadSegment(const ArtDefElement& description, const ArtDefElement& element, float width,
                                       bool uvsByPoint)
{
    const ValueSet& fields = element.m_Fields;
    const std::string descriptionName = description.m_Name.c_str();
    const std::string segmentName = element.m_Name.c_str();
    RouteSegment segment;
    segment.type = ParseRouteSegmentType(fields.GetString("Segment Type", nullptr));
    segment.state = ParseRouteSegmentState(fields.GetString("State", nullptr));
    if (segment.type == RouteSegmentType::None || segment.state == RouteSegmentState::None)
        Report("BrokenRouteDesc-%s", descriptionName,
               {"Route Descriptions", descriptionName, "Route Segments", segmentName});

    // filled counts the layers stored, elements all those the art lists. Comparing the two at the
    // end shows whether any was lost.
    uint32_t filled = 0;
    uint32_t elements = 0;
    const ArtDefCollection* layers = element.FindChildCollection("Layers");
    ForEach(layers, [&](const ArtDefElement& layerElement) {
        ++elements;
        // Further elements are still counted but no longer read. As filled never exceeds elements,
        // this also keeps the write below inside the array.
        if (elements > RouteSegment::kMaxLayers)
            return;
        const ArtDefElement* pieceElement = layerElement.m_Fields.GetArtDefReference("RoutePiece");
        if (!pieceElement)
        {
            Report("BrokenRouteDesc-%s", descriptionName,
                   {"Route Descriptions", descriptionName, "Route Segments", segmentName, "Layers",
                    layerElement.m_Name.c_str()});
            return;
        }
        const RoutePiece piece = ReadPiece(*pieceElement);
        RouteLayer& layer = segment.layers[filled++];
        layer.material = piece.material;
        layer.u1 = piece.u1;
        layer.v1 = piece.v1;
        layer.u2 = piece.u2;
        layer.v2 = piece.v2;
        layer.dv = piece.dv;
        layer.du = piece.du;
        layer.aspect = piece.aspect;
        layer.width = width;
        // The aspect is negative when the piece's corners are mirrored along one axis, but a
        // length must not be: an aspect of -2 at width 8 gives 16.
        layer.tileLength = std::fabs(piece.aspect * width);
        // Read as a signed value because 0 is the usual height and a layer may lie below it. The
        // stored offset is a tenth of the field, so 5 becomes 0.5. No NaN gets through, which the
        // sort below depends on.
        layer.heightOffset = CheckedValue(layerElement.m_Fields, "Height", 0.0f, kMaxLayerHeight, descriptionName,
                                          {"Route Descriptions", descriptionName, "Route Segments", segmentName,
                                           "Layers", layerElement.m_Name.c_str()},
                                          true) *
                             0.1f;
        layer.tiled = segment.type == RouteSegmentType::TiledPath ? 1 : 0;
        layer.uvsByPoint = uvsByPoint ? 1 : 0;
        layer.present = 1;
    });

    // Sorted by height, one layer per height: the first of equal heights is kept.
    std::stable_sort(segment.layers, segment.layers + filled,
                     [](const RouteLayer& a, const RouteLayer& b) { return a.heightOffset < b.heightOffset; });
    // Only neighbours are compared, which is enough after sorting. The stable sort kept equal
    // heights in the order of the art, so the one kept is the first listed.
    RouteLayer* kept =
        std::unique(segment.layers, segment.layers + filled,
                    [](const RouteLayer& a, const RouteLayer& b) { return a.heightOffset == b.heightOffset; });
    const uint32_t keptCount = static_cast<uint32_t>(kept - segment.layers);
    // std::unique leaves unspecified values behind its end. Resetting them clears present, which
    // the loop below tests.
    for (uint32_t i = keptCount; i < RouteSegment::kMaxLayers; ++i)
        segment.layers[i] = RouteLayer{};
    // One check for every way to lose a layer: too many of them, a missing piece or an equal
    // height. Three elements of which two share a height keep 2, which differs from 3.
    if (keptCount != elements)
        Report("BrokenRouteDesc-%s", descriptionName,
               {"Route Descriptions", descriptionName, "Route Segments", segmentName, "Layers"});

    // Layers are packed from the front, so an empty first slot means the segment has none.
    if (segment.layers[0].present)
    {
        segment.maxWidth = std::max(0.0f, segment.layers[0].width);
        segment.maxTileLength = std::max(0.0f, segment.layers[0].tileLength);
    }
    for (uint32_t i = 1; i < RouteSegment::kMaxLayers; ++i)
        if (segment.layers[i].present)
        {
            segment.maxWidth = std::max(segment.maxWidth, segment.layers[i].width);
            segment.maxTileLength = std::max(segment.maxTileLength, segment.layers[i].tileLength);
        }
    return segment;
}

// Turns a piece's pixel rectangle into texture coordinates. Without a material the built-in piece
// is returned whole; a bad rectangle keeps the material and uses the full texture instead.
RoutePiece RouteArtData::ReadPiece(const ArtDefElement& element)
{
    const ValueSet& fields = element.m_Fields;
    const std::string name = element.m_Name.c_str();
    const void* material = m_Reader.entry(fields, "DefaultMaterial", m_Reader.context);
    if (!material)
    {
        Report("BrokenRoutePiece-%s", name, {"RoutePieces", name});
        return m_BuiltInPiece;
    }
    ZhqVector2 first{};
    ZhqVector2 second{};
    fields.GetCoord2D(first, "DefaultUV_X1Y1", ZhqVector2{});
    fields.GetCoord2D(second, "DefaultUV_X2Y2", ZhqVector2{});
    float x1 = first.x, y1 = first.y, x2 = second.x, y2 = second.y;
    // An unknown size arrives as 0, and then no corner can count as inside.
    const uint32_t size = m_Reader.textureSize(material, m_Reader.context);
    const float w = static_cast<float>(size & 0xFFFFu);
    const float h = static_cast<float>(size >> 16);
    // Written as "inside" so that a NaN corner counts as outside.
    const bool inside = std::min(x1, x2) >= 0.0f && std::max(x1, x2) <= w - 1.0f && std::min(y1, y2) >= 0.0f &&
                        std::max(y1, y2) <= h - 1.0f && !std::isnan(x1) && !std::isnan(x2) && !std::isnan(y1) &&
                        !std::isnan(y2);
    if (!inside)
    {
        // The corners become the last part of the location, so the report shows the values that
        // were refused.
        char corners[160];
        std::snprintf(corners, sizeof(corners), "( %.0f, %.0f ), ( %.0f, %.0f )", x1, y1, x2, y2);
        Report("BrokenRoutePiece-%s", name, {"RoutePieces", name, corners});
        x1 = 0.0f;
        y1 = 0.0f;
        // Pixel positions run from 0 to size - 1. For an unknown size both ends become -1, which
        // still gives an aspect of 1 below.
        x2 = w - 1.0f;
        y2 = h - 1.0f;
    }
    RoutePiece piece;
    piece.material = material;
    const float aspect = (x2 - x1) / (y2 - y1);
    // A rectangle without height divides by zero and one without width gives 0; both fall back to
    // 1, so the tile length made from it is not zero or infinite. A full 512 x 256 texture gives
    // 511 / 255, about 2.004.
    piece.aspect = aspect == 0.0f || !std::isfinite(aspect) ? 1.0f : aspect;
    // A texture of under two pixels a side has no span to normalise by: the whole rectangle.
    if (w < 2.0f || h < 2.0f)
    {
        piece.u1 = 0.0f;
        piece.v1 = 0.0f;
        piece.u2 = 1.0f;
        piece.v2 = 1.0f;
    }
    else
    {
        // Divided by size - 1 so that the last pixel lands on exactly 1: in a texture 512 wide, 0
        // gives 0 and 511 gives 1.
        piece.u1 = x1 / (w - 1.0f);
        piece.u2 = x2 / (w - 1.0f);
        piece.v1 = y1 / (h - 1.0f);
        piece.v2 = y2 / (h - 1.0f);
    }
    // Negative when the second corner lies before the first, which keeps a mirrored piece
    // mirrored.
    piece.du = piece.u2 - piece.u1;
    piece.dv = piece.v2 - piece.v1;
    return piece;
}

// One element serves both ends of a transition. It is refused as a whole unless the type, the
// asset and both routes are known, so no description ends up with half a pair.
void RouteArtData::ReadTransitionDoodad(const ArtDefElement& element)
{
    const ValueSet& fields = element.m_Fields;
    RouteTransitionDoodad doodad;
    doodad.type = ParseRouteTransitionType(fields.GetString("Type", nullptr));
    doodad.asset = m_Reader.entry(fields, "Asset", m_Reader.context);
    doodad.contoursToRoad = fields.GetBool("ContoursToRoad", false) ? 1 : 0;
    doodad.scaleToGap = fields.GetBool("ScaleToGap", false) ? 1 : 0;
    doodad.transitionLength =
        CheckedValue(fields, "TransitionLength", 80.0f, kMaxTransitionLength, element.m_Name.c_str(),
                     {"Route Transition Doodads", element.m_Name.c_str()});
    RouteDescription* origin = FindOwn(ReferenceHash(fields, "Origin"));
    RouteDescription* destination = FindOwn(ReferenceHash(fields, "Destination"));
    if (doodad.type == RouteTransitionType::None || !doodad.asset || !origin || !destination)
    {
        Report("BrokenRouteDoodad-%s", element.m_Name.c_str(), {"Route Transition Doodads", element.m_Name.c_str()});
        return;
    }
    // Each copy names the route at the other end. For origin A and destination B, A gets a copy
    // with B and atDestination 0, and B gets one with A and atDestination 1.
    RouteTransitionDoodad atOrigin = doodad;
    atOrigin.otherRouteType = destination->typeHash;
    atOrigin.atDestination = 0;
    RouteTransitionDoodad atDestination = doodad;
    atDestination.otherRouteType = origin->typeHash;
    atDestination.atDestination = 1;
    origin->transitionDoodads.push_back(atOrigin);
    destination->transitionDoodads.push_back(atDestination);
}

// Adds the doodad to a single route, which must already be in the table. An unknown type, a
// missing asset or a missing route drops it with a report.
void RouteArtData::ReadInternalDoodad(const ArtDefElement& element)
{
    const ValueSet& fields = element.m_Fields;
    RouteInternalDoodad doodad;
    doodad.type = ParseRouteInternalDoodadType(fields.GetString("Type", nullptr));
    doodad.asset = m_Reader.entry(fields, "Asset", m_Reader.context);
    RouteDescription* description = FindOwn(ReferenceHash(fields, "Route"));
    if (doodad.type == RouteInternalDoodadType::None || !doodad.asset || !description)
    {
        Report("BrokenRouteDoodad-%s", element.m_Name.c_str(), {"Route Internal Doodads", element.m_Name.c_str()});
        return;
    }
    description->internalDoodads.push_back(doodad);
}
} // namespace WorldView
