/*
 * Builds terrain, water and forest art in memory, so that tests need no art files. Small string
 * builders nest into art definition documents, while Package holds the entries, textures and blobs
 * those documents name. Fixture joins the two: Load merges the documents and links their entry
 * names through Resolve to the package, and its two read methods answer data requests from the
 * bytes the package keeps by block address. The default art and the functions that add default
 * entries share names, so the entries must be in the package before Load resolves them.
 */
#include "ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/BigData/BigData.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Platform/Log.h"
#include "Texture/Texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ArtFixtures
{
namespace
{
// Nine significant digits bring any float back exactly when the text is parsed again: 0.1f becomes
// 0.100000001, while 0.5f stays 0.5.
std::string Number(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Shared frame of all value builders: the class picks the value type, the body carries its data
// and the name comes last. Nothing is escaped, so bodies and names must already be valid XML text,
// without bare quotes or ampersands.
std::string Value(const char* kind, const std::string& body, const std::string& name)
{
    return std::string("<Element class=\"AssetObjects::") + kind + "\">" + body + "<m_ParamName text=\"" + name +
           "\"/></Element>";
}
} // namespace

std::string Float(const std::string& name, float value)
{
    return Value("FloatValue", "<m_fValue>" + Number(value) + "</m_fValue>", name);
}

std::string Int(const std::string& name, int32_t value)
{
    return Value("IntValue", "<m_nValue>" + std::to_string(value) + "</m_nValue>", name);
}

std::string Bool(const std::string& name, bool value)
{
    return Value("BoolValue", std::string("<m_bValue>") + (value ? "true" : "false") + "</m_bValue>", name);
}

std::string Text(const std::string& name, const std::string& value)
{
    return Value("StringValue", "<m_Value text=\"" + value + "\"/>", name);
}

// Only the parameter and entry names vary. The class, path, package and library are constants,
// which is enough here because Fixture::Resolve looks at the entry name alone.
std::string Entry(const std::string& name, const std::string& entry)
{
    return Value("BLPEntryValue",
                 "<m_EntryName text=\"" + entry +
                     "\"/><m_XLPClass text=\"TerrainLibrary\"/><m_XLPPath text=\"terrain.xlp\"/>"
                     "<m_BLPPackage text=\"terrain\"/><m_LibraryName text=\"Terrain\"/>",
                 name);
}

// The target is named by root collection and element, so the reference can be built before, or
// without, the element it points to. ForestArt uses that for sets that do not exist.
std::string Ref(const std::string& name, const std::string& collection, const std::string& element)
{
    return Value("ArtDefReferenceValue",
                 "<m_ElementName text=\"" + element + "\"/><m_RootCollectionName text=\"" + collection +
                     "\"/><m_ArtDefPath text=\"Terrain.artdef\"/><m_CollectionIsLocked>false</m_CollectionIsLocked>"
                     "<m_TemplateName text=\"\"/>",
                 name);
}

// Both parts are concatenated strings: values come from the value builders, children from
// Collection. Swapping them still compiles but puts collections among the fields. Either may be
// empty.
std::string Element(const std::string& name, const std::string& values, const std::string& children)
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

std::string Collection(const std::string& name, const std::string& elements)
{
    return ArtTest::CollectionXml(name, elements);
}

std::string Document(const std::string& templateName, const std::string& collections)
{
    return ArtTest::ArtDefDocument(templateName, collections);
}

// Fills a mip chain with one colour per level, the level number being added to the colour so that
// a test can tell which mip it got. For 8 x 8 and 4 mips that is 64 + 16 + 4 + 1 = 85 texels, or
// 340 bytes.
std::vector<uint8_t> FlatColorImage(uint32_t width, uint32_t height, uint32_t mips, uint32_t rgba)
{
    const uint64_t bytes = Texture::GetSurfaceSize(kRGBA8, width, height, 1, mips);
    std::vector<uint8_t> image(bytes);
    uint64_t at = 0;
    for (uint32_t level = 0; level < mips; ++level)
    {
        // Narrow images reach one texel in one direction first; without the floor of 1 the
        // remaining levels would have no texels.
        const uint32_t w = std::max(width >> level, 1u);
        const uint32_t h = std::max(height >> level, 1u);
        // The number goes into the lowest byte. A colour whose low byte is near 255 would carry
        // into the next channel, so callers leave that byte at 0.
        const uint32_t colour = rgba + level;
        for (uint32_t i = 0; i < w * h && at + 4 <= bytes; ++i, at += 4)
            std::memcpy(&image[at], &colour, 4);
    }
    return image;
}

// A round bump whose spread depends on the width alone, one sixth of it. The centre lies between
// texels for even sizes, so the top stays below 255: at 32 x 32 the four middle texels have a
// squared distance of 0.5 and get 253, at 16 x 16 they get 246 and at 8 x 8 only 222.
std::vector<uint8_t> GaussianBump(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> image(size_t(width) * height);
    const double sigma = width / 6.0;
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            image[size_t(y) * width + x] =
                static_cast<uint8_t>(std::lround(255.0 * std::exp(-d2 / (2 * sigma * sigma))));
        }
    return image;
}

// Rises by one per step right or down, so neighbours differ and a shifted or transposed offset can
// be traced. At 32 x 32 the values run from 0 to 62; larger images wrap after 255.
std::vector<uint8_t> RampImage(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> image(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image[size_t(y) * width + x] = static_cast<uint8_t>((x + y) & 255);
    return image;
}

namespace
{
// Guards the captured lines, since the log callback may run on another thread than the test that
// reads them.
std::mutex g_LogLock;
std::vector<std::string> g_LogLines;
// There is one slot for the replaced callback, so only one AnyLogCapture may live at a time: a
// second would store CaptureAnyLog itself as the previous one.
Platform::LogEventCallback g_PreviousLog = nullptr;

// Turns one log event into a line of the form "name: text". Events without a name or text are
// dropped.
void CaptureAnyLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name == nullptr || text == nullptr)
        return;
    std::string file;
    // Each character is cut to one byte, which is exact for ASCII log names only.
    for (const char16_t* c = name; *c != 0; ++c)
        file += static_cast<char>(*c);
    // The line is built with the explicit length, so the text needs no terminating zero.
    std::lock_guard<std::mutex> guard(g_LogLock);
    g_LogLines.push_back(file + ": " + std::string(static_cast<const char*>(text), length));
}
} // namespace

AnyLogCapture::AnyLogCapture()
{
    // The old lines are cleared before the callback goes in, so a capture starts empty whatever an
    // earlier one left.
    std::lock_guard<std::mutex> guard(g_LogLock);
    g_LogLines.clear();
    g_PreviousLog = EXP_SetLogEventCallback(&CaptureAnyLog);
}

AnyLogCapture::~AnyLogCapture()
{
    // The lines themselves stay in the global list until the next capture clears them.
    EXP_SetLogEventCallback(g_PreviousLog);
}

std::vector<std::string> AnyLogCapture::Lines() const
{
    std::lock_guard<std::mutex> guard(g_LogLock);
    // Returns a copy, made while the lock is held; a reference could be read while the callback
    // appends to the list.
    return g_LogLines;
}

Package::Package()
{
    // Reserved once: entries and requests keep the blocks' addresses.
    m_Package.m_Textures.Reserve(512, true);
    // Stay within 512 textures and 511 named blobs, as the nameless one takes a slot: m_Bytes
    // finds the data by these addresses.
    m_Package.m_Blobs.Reserve(512, true);
    m_Package.m_Blobs.PushBack(); // index 0 names no blob
    // Every reference made later points at m_Record, and through this header object it reaches the
    // entries of m_Package.
    m_Record.m_pHeaderObject = &m_Package;
}

// Takes the storage off all blocks while the arrays still exist, so that none keeps a pointer a
// test had set on it. The blob loop includes the nameless one at index 0.
Package::~Package()
{
    for (uint32_t i = 0; i < m_Package.m_Textures.Size(); ++i)
        BLP::BigDataStorage::Set(m_Package.m_Textures[i], nullptr, nullptr);
    for (uint32_t i = 0; i < m_Package.m_Blobs.Size(); ++i)
        BLP::BigDataStorage::Set(m_Package.m_Blobs[i], nullptr, nullptr);
    // The body of a destructor runs before the members go, so the record is cut loose while
    // m_Package is still whole.
    m_Record.m_pHeaderObject = nullptr;
}

// Creates the entry but leaves its storage unset: the bytes stay in m_Bytes until a read method
// delivers them. The size is not compared with the dimensions, so the caller must pass a full mip
// chain. The pointer returned belongs to the package.
BLP::TextureEntry* Package::AddTexture(const std::string& name, uint32_t width, uint32_t height, uint32_t mips,
                                       std::vector<uint8_t> bytes, uint16_t format)
{
    BLP::TextureEntry& texture = *m_Package.m_Textures.PushBack();
    texture.m_Name.Assign(name.c_str());
    texture.m_nNameHash = BLP::HashName(name.c_str());
    texture.m_eFormat = format;
    texture.m_nWidth = static_cast<uint16_t>(width);
    texture.m_nHeight = static_cast<uint16_t>(height);
    texture.m_nDepth = 1;
    texture.m_nArraySize = 1;
    texture.m_nMips = static_cast<uint8_t>(mips);
    // The size has to be taken before the move below, which leaves the vector without its
    // contents.
    texture.m_nSize = static_cast<uint32_t>(bytes.size());
    m_Bytes[&texture] = std::move(bytes);
    return &texture;
}

// Returns the index by which elements refer to the blob. The first one added gets 1, because the
// constructor already used 0: the array then has 2 items, and 2 - 1 = 1.
uint32_t Package::AddBlob(const std::string& name, std::vector<uint8_t> bytes)
{
    BLP::BlobEntry& blob = *m_Package.m_Blobs.PushBack();
    blob.m_Name.Assign(name.c_str());
    blob.m_nNameHash = BLP::HashName(name.c_str());
    blob.m_nSize = static_cast<uint32_t>(bytes.size());
    m_Bytes[&blob] = std::move(bytes);
    return m_Package.m_Blobs.Size() - 1;
}

// Registers the new entry at once and returns it for the caller to fill in. The map element must
// carry the same hash as the entry, as Reference finds entries by the hash of the name. A name
// already in use is not checked for.
template <class E> static E& MakeEntry(BLP::Package& package, const std::string& name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name.c_str());
    entry->m_nNameHash = BLP::HashName(name.c_str());
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return *entry;
}

// The four methods of this kind differ only in the entry type. That type matters later:
// SetDefaultTerrainBaseColours casts to it and skips entries of another kind.
TerrainMaterialPackageEntry& Package::AddMaterial(const std::string& name)
{
    return MakeEntry<TerrainMaterialPackageEntry>(m_Package, name);
}

TerrainElementPackageEntry& Package::AddElement(const std::string& name)
{
    return MakeEntry<TerrainElementPackageEntry>(m_Package, name);
}

WaterPackageEntry& Package::AddWaterMaterial(const std::string& name)
{
    return MakeEntry<WaterPackageEntry>(m_Package, name);
}

RiverWaterPackageEntry& Package::AddRiverWaterMaterial(const std::string& name)
{
    return MakeEntry<RiverWaterPackageEntry>(m_Package, name);
}

// Gives one reference per name: a second call finds the first one in m_ByName and returns the same
// pointer. A name without an entry gives null and is not remembered, so it can be found once the
// entry has been added.
BLP::PackageEntryRef* Package::Reference(const std::string& name)
{
    if (auto found = m_ByName.find(name); found != m_ByName.end())
        return found->second;
    const uint32_t hash = BLP::HashName(name.c_str());
    if (m_Package.FindEntry(hash) == nullptr)
        return nullptr;
    // Pointers to the items of m_References are handed out and kept in m_ByName, so its container
    // must not move them when it grows.
    BLP::PackageEntryRef& reference = m_References.emplace_back();
    reference.m_nNameHash = hash;
    reference.m_pRecord = &m_Record;
    m_ByName[name] = &reference;
    // The name has to point at the key inside the map. The argument may be a temporary, as it is
    // when Resolve passes a char pointer, and would be gone after the call.
    reference.m_pName = m_ByName.find(name)->first.c_str();
    return &reference;
}

// Finds the data by the address of the block, not by its name, so a copy of an entry has no bytes
// here. Null means the block did not come from this package.
const std::vector<uint8_t>* Package::BytesOf(const BLP::BigDataEntry* block) const
{
    const auto found = m_Bytes.find(block);
    return found != m_Bytes.end() ? &found->second : nullptr;
}

// Linking needs the merged set, so it comes second, and documents that fail to merge are not
// linked at all. The package must already hold the entries, because Resolve runs during this call.
bool Fixture::Load(const std::vector<std::string>& documents)
{
    if (!ArtTest::MergeDocuments(documents, m_Set))
        return false;
    AssetObjects::ResolvePackageEntries(m_Set, *this);
    return true;
}

const void* Fixture::Resolve(const char*, const char*, const char* entry)
{
    // Unknown names resolve to null, so art may name entries that the package lacks.
    return entry ? m_Package.Reference(entry) : nullptr;
}

// Lends the package's own bytes to a block just for the length of its callback, so a callback that
// wants to keep data must copy it. A block without bytes or listed in failing gets no storage and
// status 1; otherwise the status is 0.
void Fixture::ReadWithScratch(BLP::BigDataRequest* requests, uint32_t count)
{
    // Counts calls, not requests: one batch of ten blocks adds 1.
    ++scratchReads;
    for (uint32_t i = 0; i < count; ++i)
    {
        BLP::BigDataRequest& request = requests[i];
        const std::vector<uint8_t>* bytes = m_Package.BytesOf(request.entry);
        const bool fails =
            bytes == nullptr || std::find(failing.begin(), failing.end(), request.entry) != failing.end();
        // The const_cast hands out the fixture's own bytes, so a callback that writes to them
        // changes what later reads deliver.
        if (!fails)
            BLP::BigDataStorage::Set(*request.entry, const_cast<uint8_t*>(bytes->data()), nullptr);
        if (request.callback)
            request.callback(request.context, request.entry, fails ? 1u : 0u);
        // Only storage that was set here is removed; after a failure the block keeps what it had.
        if (!fails)
            BLP::BigDataStorage::Set(*request.entry, nullptr, nullptr);
    }
}

// The counterpart for callers that bring their own memory: storage must be set on the block
// beforehand and stays there afterwards. A block without it fails like one without bytes. The
// entry of a request must not be null, as it is used before any check.
void Fixture::ReadIntoStorage(BLP::BigDataRequest* requests, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        BLP::BigDataRequest& request = requests[i];
        const std::vector<uint8_t>* bytes = m_Package.BytesOf(request.entry);
        auto* storage = static_cast<uint8_t*>(request.entry->GetStorage());
        const bool fails = bytes == nullptr || storage == nullptr ||
                           std::find(failing.begin(), failing.end(), request.entry) != failing.end();
        // The copy stops at the shorter of the two sizes, so a test that changes m_nSize can
        // neither overrun the storage nor read past the bytes.
        if (!fails)
            std::memcpy(storage, bytes->data(), std::min<size_t>(bytes->size(), request.entry->m_nSize));
        if (request.callback)
            request.callback(request.context, request.entry, fails ? 1u : 0u);
    }
}

namespace
{
// The fixed materials (identifiers 1 to 25) under their entry names, then the hills layer's
// materials without an identifier and the beach style's cliff.
struct MaterialName
{
    // The name in the package, the parameter that refers to it and the layer element that holds
    // this parameter. The field alone is not unique: DesertHillsMtl stands in Hills for
    // HillsDesert and in the DesertHills layer for DesertHills.
    const char* entry;
    const char* field;
    const char* layer;
};
// The row order is part of the data, since AddDefaultTerrainEntries numbers materials from 1 in
// this order: Grassland gets 1 and Ice 26. A row put in the middle shifts all identifiers after
// it.
constexpr MaterialName kLayerMaterials[] = {
    {"Grassland", "GrasslandMtl", "Flat"},
    {"GrasslandHigh", "GrasslandHighMtl", "Flat"},
    {"GrassMarsh", "GrassMarshMtl", "Flat"},
    {"Tundra", "TundraMtl", "Flat"},
    {"Plains", "PlainsMtl", "Flat"},
    {"PlainsHigh", "PlainsHighMtl", "Flat"},
    {"Snow", "SnowMtl", "Flat"},
    {"Desert", "DesertMtl", "Flat"},
    {"TundraBlend", "TundraBlendMtl", "Flat"},
    {"GrasslandHill", "GrasslandHillMtl", "Hills"},
    {"GrasslandHillsHigh", "GrasslandHillsHigh", "Hills"},
    {"TundraHills", "TundraHillsMtl", "Hills"},
    {"PlainsHills", "PlainsHillsMtl", "Hills"},
    {"PlainsHillsHigh", "PlainsHillsHigh", "Hills"},
    {"SnowHills", "SnowHillsMtl", "Hills"},
    {"HillsDesert", "DesertHillsMtl", "Hills"},
    {"MountainBase", "MountainBaseMtl", "Mountain"},
    {"MountainTopHigh", "MountainTopHighMtl", "Mountain"},
    {"MountainTopLow", "MountainTopLowMtl", "Mountain"},
    {"DesertHills", "DesertHillsMtl", "DesertHills"},
    {"River", "RiverMtl", "River"},
    {"Floodplains", "FloodplainsMtl", "River"},
    {"Shallows", "ShallowsMtl", "Coastline"},
    {"Beach", "BeachMtl", "Coastline"},
    {"Ocean", "OceanMtl", "Ocean"},
    {"Ice", "IceMtl", "Ice"},
};
// Numbered straight after the table above, from 27 for BeachCliff to 32 for Listed3.
constexpr const char* kOtherMaterials[] = {"BeachCliff", "Cliff", "CliffDover", "Listed1", "Listed2", "Listed3"};

// Picks the table rows of one layer, in table order: "Coastline" gives ShallowsMtl and BeachMtl. A
// layer name that no row has gives an empty string and no error.
std::string LayerMaterials(const std::string& layer)
{
    std::string values;
    for (const MaterialName& m : kLayerMaterials)
        if (layer == m.layer)
            values += Entry(m.field, m.entry);
    return values;
}

// Grassland gets an element of its own and the other seven share FlatBump, so a test can tell
// whether a lookup took the right field.
std::string FlatElements()
{
    std::string values;
    for (const char* field : {"GrasslandElement", "GrasslandHighElement", "GrassMarshElement", "TundraElement",
                              "PlainsElement", "PlainsHighElement", "SnowElement", "DesertElement"})
        values += Entry(field, std::string(field) == "GrasslandElement" ? "GrassBump" : "FlatBump");
    return values;
}

std::string Footprint(int32_t blockingHexes, const char* kind)
{
    std::string values;
    // The parameters count from 1: Footprint(6, "Land") gives BlockingHex1 to BlockingHex6, each
    // with its TerrainType. A count of 0 adds nothing.
    for (int32_t i = 1; i <= blockingHexes; ++i)
        values += Bool("BlockingHex" + std::to_string(i), true) + Text("TerrainType" + std::to_string(i), kind);
    return values;
}
} // namespace

// Adds the entries that DefaultTerrainArt names. Call it before Fixture::Load, or those names
// resolve to null.
void AddDefaultTerrainEntries(Package& package)
{
    uint32_t colour = 0x10203000u;
    auto texture = [&](const std::string& name) {
        // Stepping the second byte gives each texture its own colour, from 0x10203100 on, and
        // leaves the low byte free for the mip number. The 32 materials with five textures each
        // end at 0x1020D000, so nothing carries into the next byte.
        colour += 0x100;
        return package.AddTexture(name, 8, 8, 4, FlatColorImage(8, 8, 4, colour));
    };
    auto material = [&](const std::string& name, int32_t id) {
        TerrainMaterialPackageEntry& entry = package.AddMaterial(name);
        entry.m_pBaseColorTexture = texture(name + "_Base");
        entry.m_pHeightTexture = texture(name + "_Height");
        entry.m_pSpecTexture = texture(name + "_Spec");
        entry.m_pFOWColorTexture = texture(name + "_FOW");
        entry.m_pFuzzTexture = texture(name + "_Fuzz");
        entry.m_iBlendLevel = 2;
        // The priority equals the identifier, so no two default materials tie.
        entry.m_iPriority = id;
        entry.m_nID = id;
    };
    // One counter runs through both loops, so the second table continues where the first one ends.
    int32_t id = 1;
    for (const MaterialName& m : kLayerMaterials)
        material(m.entry, id++);
    for (const char* name : kOtherMaterials)
        material(name, id++);

    auto element = [&](const std::string& name, bool withMasks) {
        TerrainElementPackageEntry& entry = package.AddElement(name);
        // Each level is a bump of its own and not a reduced copy of the one above, so the peaks
        // differ: 253, 246 and 222.
        entry.m_ahHeightData[0] = package.AddBlob(name + "_Height0", GaussianBump(32, 32));
        entry.m_ahHeightData[1] = package.AddBlob(name + "_Height1", GaussianBump(16, 16));
        entry.m_ahHeightData[2] = package.AddBlob(name + "_Height2", GaussianBump(8, 8));
        // Only the first blend and identifier levels are filled; the rest keep what the entry's
        // constructor gave them.
        if (withMasks)
        {
            entry.m_ahBlendData[0] = package.AddBlob(name + "_Blend0", RampImage(32, 32));
            entry.m_ahIDData[0] = package.AddBlob(name + "_Id0", RampImage(32, 32));
        }
        entry.m_fBaseHeight = 51.0f;
        entry.m_fHeightScale = 10.0f;
        // Must match the 32 x 32 images of level 0.
        entry.m_i2Dims = TZhqInt2{32, 32};
    };
    for (const char* name : {"GrassBump", "FlatBump", "HillBump", "Noise", "PeakElement"})
        element(name, false);
    // The elements of the wonders and the river source carry masks, while the plain bumps above
    // have heights alone.
    for (const char* name : {"WonderElement", "SpringElement"})
        element(name, true);
    // A water type: the water material a river source or wonder binds.
    WaterPackageEntry& lagoon = package.AddWaterMaterial("Lagoon");
    lagoon.m_kMaterialConst.m_fTileRate = 3.0f;
}

// Gives all default materials one new base colour. Materials that are not in the package are
// passed over, so a call before AddDefaultTerrainEntries changes nothing. Each call adds up to 32
// textures to the 512 reserved, 160 of which the default terrain already takes; the replaced
// textures stay in the package.
void SetDefaultTerrainBaseColours(Package& package, uint32_t rgba)
{
    std::vector<std::string> names;
    for (const MaterialName& m : kLayerMaterials)
        names.push_back(m.entry);
    names.insert(names.end(), std::begin(kOtherMaterials), std::end(kOtherMaterials));
    for (const std::string& name : names)
    {
        BLP::PackageEntryRef* reference = package.Reference(name);
        // A null result covers three cases: no such name, a reference that does not resolve, and
        // an entry of another type.
        if (auto* entry = reference ? dynamic_cast<TerrainMaterialPackageEntry*>(reference->Resolve()) : nullptr)
            entry->m_pBaseColorTexture =
                package.AddTexture(name + "_Base" + std::to_string(rgba), 8, 8, 4, FlatColorImage(8, 8, 4, rgba));
    }
}

// Adds the entries that DefaultWaterArt names. The colours start at another value than those of
// the terrain, so the two sets do not overlap when a test loads both.
void AddDefaultWaterEntries(Package& package)
{
    uint32_t colour = 0x40506000u;
    auto texture = [&](const std::string& name) {
        colour += 0x100;
        return package.AddTexture(name, 8, 8, 4, FlatColorImage(8, 8, 4, colour));
    };
    // Deep and coast water share these two maps, and lake and ice share the dark one, so a test
    // can check that a shared texture is handled once.
    BLP::TextureEntry* sharedGrad = texture("Sea_GradH");
    BLP::TextureEntry* sharedCovar = texture("Sea_Covar");
    BLP::TextureEntry* lakeDark = texture("Lake_Dark");
    auto water = [&](const std::string& name, BLP::TextureEntry* grad, BLP::TextureEntry* covar,
                     BLP::TextureEntry* dark, float tileRate, bool whiteCaps) {
        WaterPackageEntry& entry = package.AddWaterMaterial(name);
        entry.m_kMaterialData.m_LeanMap.m_pLean0 = grad;
        entry.m_kMaterialData.m_LeanMap.m_pLean1 = covar;
        // The third component repeats the tile rate that m_fTileRate also gets, so both must
        // change together.
        entry.m_kMaterialData.m_LeanMap.m_vLeanInfo = ZhqVector3(0.5f, 0.25f, tileRate);
        entry.m_kMaterialData.m_pDarkMap = dark;
        entry.m_kMaterialData.m_pScatterMap = texture(name + "_Scatter");
        entry.m_SecondaryLeanMap.m_pLean0 = grad;
        entry.m_SecondaryLeanMap.m_pLean1 = covar;
        entry.m_kMaterialConst.m_fDepthRange = 4.0f;
        entry.m_kMaterialConst.m_fBumpScale = 0.5f;
        entry.m_kMaterialConst.m_fTileRate = tileRate;
        entry.m_kMaterialConst.m_vScroll0 = ZhqVector2(0.1f, 0.2f);
        entry.m_kMaterialConst.m_vScroll1 = ZhqVector2(-0.1f, 0.05f);
        entry.m_kMaterialConst.m_bWhiteCaps = whiteCaps;
    };
    water("WaterDeep", sharedGrad, sharedCovar, texture("Deep_Dark"), 2.0f, true);
    water("WaterCoast", sharedGrad, sharedCovar, texture("Coast_Dark"), 3.0f, false);
    // C++ does not fix the order in which arguments are evaluated, so which of these two textures
    // gets the lower colour is open. Tell them apart by name, not by colour.
    water("WaterLake", texture("Lake_GradH"), texture("Lake_Covar"), lakeDark, 5.0f, false);
    water("WaterIce", texture("Ice_GradH"), texture("Ice_Covar"), lakeDark, 1.0f, false);
    RiverWaterPackageEntry& river = package.AddRiverWaterMaterial("WaterRiver");
    river.m_kMaterialData.m_LeanMap.m_pLean0 = texture("River_GradH");
    river.m_kMaterialData.m_LeanMap.m_pLean1 = texture("River_Covar");
    // Three different numbers, so swapped components would show.
    river.m_kMaterialData.m_LeanMap.m_vLeanInfo = ZhqVector3(1.0f, 2.0f, 3.0f);
    river.m_kMaterialData.m_pDarkMap = texture("River_Dark");
    river.m_kMaterialData.m_pScatterMap = texture("River_Scatter");
    river.m_kMaterialConst.m_fDepthRange = 2.0f;
    river.m_kMaterialConst.m_fBumpScale = 0.75f;
    river.m_kMaterialConst.m_fScrollSpeed = 0.125f;
}

// Has one element, whose material names must match those of AddDefaultWaterEntries letter for
// letter.
std::vector<std::string> DefaultWaterArt()
{
    const std::string standard =
        Element("Standard", Entry("DeepMaterial", "WaterDeep") + Entry("CoastMaterial", "WaterCoast") +
                                Entry("LakeMaterial", "WaterLake") + Entry("IceMaterial", "WaterIce") +
                                Entry("RiverMaterial", "WaterRiver") + Float("FresnelF0", 0.02f) +
                                Float("SpecExponentSun", 64.0f) + Float("SpecExponentDynamic", 16.0f) +
                                Float("CurrentNoiseScale", 3.0f) + Float("CurrentNoiseStrength", 0.5f) +
                                Float("SSOverlayRippleStrength", 0.25f) + Float("CoastalHaze_Width", 0.25f));
    return {Document("WaterSettings", Collection("WaterSettings", standard))};
}

// Builds one document in which the layer set ties the rest together: its "Default" element refers
// to the eight layers by name and holds the wonders and listed materials as child collections.
// Layers, foliage and features are root collections beside it.
std::vector<std::string> DefaultTerrainArt()
{
    // Each layer takes its materials from the table and adds its own numbers. Parameters and entry
    // names are matched as text, so a misspelt one compiles and only shows up as a missing value
    // or a null entry.
    const std::string layers = Collection(
        "Layers",
        Element("Flat", LayerMaterials("Flat") + FlatElements()) +
            Element("Hills", LayerMaterials("Hills") + Entry("HillElement", "HillBump") +
                                 Float("HighGrassHeight", 2.0f) + Float("HighPlainsHeight", 2.5f)) +
            Element("Mountain",
                    LayerMaterials("Mountain") + Float("MountainWidth", 50.0f) + Float("MountainHeight", 30.0f) +
                        Float("SnowLowHeight", 20.0f) + Float("SnowHighHeight", 22.0f),
                    Collection("MountainPieces",
                               Element("Peak", Entry("TerrainElement", "PeakElement") + Bool("DisableRotations", true) +
                                                   Footprint(8, "Land")))) +
            Element("DesertHills", LayerMaterials("DesertHills") + Float("DuneBase", 2.0f) + Float("DuneHeight", 3.0f) +
                                       Float("DuneWidth", 5.0f) + Float("DuneNoise", 0.5f) +
                                       Float("DuneAngle", 0.25f)) +
            Element("River",
                    LayerMaterials("River") + Float("RiverBasinWidth", 18.0f) + Float("RiverBasinHeight", -1.5f) +
                        Float("RiverBasinWidthVariation", 8.0f) + Float("RiverBasinHeightVariation", 1.25f) +
                        Float("RiverChannelWidth", 6.0f) + Float("RiverChannelHeight", -2.0f) +
                        Float("Roughness", 0.2f) + Float("HillMtnSmoothing", 0.25f) + Float("CurveSmoothing", 0.75f) +
                        Entry("BankNoise", "Noise"),
                    Collection("RiverClutter",
                               Element("Reeds", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("Density", 0.5f) +
                                                    Int("AdjacencyPadding", 1) + Int("RiverMouthPadding", 2) +
                                                    Int("RiverSourcePadding", 3))) +
                        Collection("RiverSources",
                                   Element("Spring", Entry("TerrainElement", "SpringElement") +
                                                         Entry("WaterType", "Lagoon") + Text("TerrainType", "Hill")))) +
            Element("Coastline",
                    LayerMaterials("Coastline") + Float("CoastlineWidth", 20.0f) + Float("HighMtlCutoff", 1.0f) +
                        Float("LowMtlCutoff", -1.0f) + Float("ShallowsHighHeight", -2.0f) +
                        Float("ShallowsLowHeight", -6.0f),
                    Collection("Style",
                               Element("Beach", Entry("CliffMtl", "BeachCliff") + Float("Height", 3.0f)) +
                                   Element("Cliff", Entry("CliffMtl", "Cliff") + Bool("IsCliff", true) +
                                                        Ref("Feature", "Features", "FEATURE_CLIFFS")) +
                                   Element("CliffDover", Entry("CliffMtl", "CliffDover") + Bool("IsCliff", true)))) +
            Element("Ocean", LayerMaterials("Ocean") + Float("OceanHeight", -18.0f)) +
            Element("Ice", LayerMaterials("Ice") + Float("IceShelfHeight", 4.0f)));

    // The two wonders form a pair: the crater forces a lake and blocks six hexes, while the peaks
    // give "None" as the forced type and have no footprint at all.
    const std::string wonders = Collection(
        "NaturalWonders",
        Element("WONDER_CRATER", Entry("TerrainElement", "WonderElement") + Entry("TerrainAsset", "WonderElement") +
                                     Entry("WaterType", "Lagoon") + Text("ForceTerrainType", "Lake") +
                                     Bool("RemoveCliffs", true) + Footprint(6, "Land")) +
            Element("WONDER_PEAKS", Entry("TerrainElement", "WonderElement") + Text("ForceTerrainType", "None")));
    const std::string listed = Collection("MaterialSet", Element("L1", Entry("Material", "Listed1")) +
                                                             Element("L2", Entry("Material", "Listed2")) +
                                                             Element("L3", Entry("Material", "Listed3")));
    const std::string layerSet = Collection(
        "LayerSet_Default",
        Element("Default",
                Ref("FlatLayer", "Layers", "Flat") + Ref("HillsLayer", "Layers", "Hills") +
                    Ref("MountainLayer", "Layers", "Mountain") + Ref("DesertHillsLayer", "Layers", "DesertHills") +
                    Ref("RiverLayer", "Layers", "River") + Ref("CoastlineLayer", "Layers", "Coastline") +
                    Ref("OceanLayer", "Layers", "Ocean") + Ref("IceLayer", "Layers", "Ice"),
                wonders + listed));
    // This set and the feature below exist to give the river reeds and the "Cliff" style something
    // to refer to.
    const std::string foliage =
        Collection("FoliageSets", Element("Reeds", "", Collection("Plants", Element("Reed", Int("Count", 32)))));
    const std::string features = Collection("Features", Element("FEATURE_CLIFFS", ""));
    // The layer set stands ahead of the layers it names, so its references point forward and
    // cannot be linked while it is being read.
    return {Document("TerrainMaterialSet", layerSet + layers + foliage + features)};
}

// Four foliage sets that cover the edge cases of the reader. "Nowhere" is no set of this document,
// so the blend, the block and the low-end substitute that name it have no target here. It returns
// a single document, which the caller puts into the list for Load.
std::string ForestArt()
{
    // An empty asset leaves the parameter out instead of writing an empty entry name; "Ghost" uses
    // this to be a plant without an asset.
    const auto plant = [](const std::string& name, const std::string& asset, const std::string& values) {
        return Element(name, (asset.empty() ? "" : Entry("Asset", asset)) + values);
    };
    const auto set = [](const std::string& name, const std::string& values, const std::string& children) {
        return Element(name, values, children);
    };
    // The element name is made from the target, so a set can list each target once without a
    // clash.
    const auto blend = [](const std::string& target, bool enabled) {
        return Element("Blend" + target, Ref("Set", "FoliageSets", target) + Bool("EnableBlend", enabled));
    };
    const auto block = [](const std::string& target) {
        return Element("Block" + target, Ref("Set", "FoliageSets", target));
    };

    // The plants vary on purpose-built limits: Pine asks for a MinCount of 9 with a Count of 5 and
    // spells its rotate mode in lower case, Stump has no Count but is the centre model, and Shrub
    // shows a decal.
    const std::string forest =
        set("Forest",
            Float("Density", 0.5f) + Float("EdgeFalloff", 0.25f) + Float("ClipLow", -10.0f) +
                Float("ClipHigh", 100.0f) + Float("FixedHeight", 1.5f) + Bool("ClipRiver", true) +
                Bool("TerrainHeight", true) + Ref("Lowend Substitute", "FoliageSets", "ForestLow"),
            Collection("Plants", plant("Oak", "TreeOak",
                                       Int("Count", 3) + Float("LowendReduction", 0.5f) + Int("MinCount", 1) +
                                           Float("Scale", 1.0f) + Float("Width", 2.0f) + Float("ScaleVariation", 0.2f) +
                                           Int("Priority", 5) + Text("RotateMode", "RotateXYZ")) +
                                     plant("Pine", "TreePine",
                                           Int("Count", 5) + Float("LowendReduction", 0.5f) + Int("MinCount", 9) +
                                               Float("Scale", 1.5f) + Int("Priority", 4) + Bool("AllowOverlap", false) +
                                               Text("RotateMode", "rotatez")) +
                                     plant("Shrub", "Shrub",
                                           Int("Count", 2) + Float("LowendReduction", 1.0f) + Int("Priority", 3) +
                                               Bool("ShowDecal", true) + Text("RotateMode", "RotateOff")) +
                                     plant("Stump", "Stump", Bool("IsCenterModel", true) + Int("Priority", 5)) +
                                     plant("Ghost", "", Int("Count", 4) + Int("Priority", 5))) +
                Collection("Blends", blend("Jungle", true) + blend("Marsh", false) + blend("Nowhere", true)) +
                Collection("Block", block("Marsh") + block("Nowhere")));
    // Jungle blends back to Forest, so the two sets refer to each other and code that follows
    // blends must not do so without end.
    const std::string jungle = set("Jungle", Float("Density", 1.0f),
                                   Collection("Plants", plant("Palm", "Palm", Int("Count", 4) + Int("Priority", 5))) +
                                       Collection("Blends", blend("Forest", true)));
    // Has neither a density nor a working substitute, so it shows what the reader does without
    // them.
    const std::string marsh = set("Marsh", Ref("Lowend Substitute", "FoliageSets", "Nowhere"),
                                  Collection("Plants", plant("Reed", "Reed", Int("Count", 6) + Int("Priority", 5))));
    const std::string low =
        set("ForestLow", Float("Density", 1.0f),
            Collection("Plants",
                       plant("Bush", "Bush", Int("Count", 2) + Float("LowendReduction", 0.5f) + Int("Priority", 5))));
    return Document("Forest", Collection("FoliageSets", forest + jungle + marsh + low));
}

// Covers the seven assets named in ForestArt. The entries are terrain elements with no data filled
// in, because here the names only have to resolve; a test that reads heights needs the default
// entries instead.
void AddForestEntries(Package& package)
{
    for (const char* name : {"TreeOak", "TreePine", "Shrub", "Stump", "Palm", "Reed", "Bush"})
        package.AddElement(name);
}
} // namespace ArtFixtures
