// Writes the run tree's packages of our own:
// - an effect package: each named effect is a particle asset over one particle definition blob
//   read from a file (mapped under its name and owned by the package), the blobs in the
//   package's big-data area after the body; an effect given as model:<rrggbb> is the cone of
//   that colour without particles instead (the model a mesh emitter names);
// - a coastline wave package: one wave material of one crest page without textures, whose
//   delay samples all hold the given delay (every sample of the page crests);
// - a model package of cones: each named model is a landmark model of one cone (its base of radius 8 at z 0,
// its
//   tip 16 above, twelve sides) in one colour, as one primitive group of "VF_Coloured" vertices
//   with one material, its box and a behaviour without animation;
// - a model package of unit bodies: the same cone as a plain model, whose behaviour holds one
//   "ATTACK" timeline of one second that shoots at the given time: an action trigger "FIRE"
//   and a transfer from it (the shot leaving), and a kit model whose bones and labelled points
//   "FX_Hitloc_01".."04" are the member's hit locations;
// - the strategic view's three packages, one for each library: each named terrain-type entry
//   shows one 4 x 4 texture of one plain colour; one terrain blend ("StrategicViewBlend", of
//   every blend kind the cells ask for) and one set of blend corners ("StrategicViewCorners")
//   show a white texture;
// - a fog-of-war texture package and a strategic-view sprite package: each named entry shows
//   one 4 x 4 texture of one plain colour, or, with a second colour, of diagonal stripes of the
//   two (a hatch pattern, say);
// - a strategic-view route package: each named route entry shows one 4 x 4 texture of one plain
//   colour where the map is visible and where it is only revealed;
// - a route decal material package: each named material's base colour and fog-of-war colour are
//   one 4 x 4 texture of one plain colour, its height map and specular texture built-in ones;
// - a terrain package of natural-wonder pieces: each named piece is a terrain element without
//   data (the wonder stamps no ground of its own) and a terrain asset, the same cone as a plain
//   model entry (the terrain asset manager takes each container of one as a model instance);
// - a model package of wall pieces, towers and gates: the cones' landmark models, each with the
//   footprint it stands on (the cone's base square as two triangles and a four-sided outline)
//   and a ground decal of its own triangles laid flat;
// - a package of city blocks: filler blocks (their own outline, a rectangle of the given half
//   sizes, is their footprint) whose model is a cone of their colour with a ground decal.
// - a colour-key package: each named key is a 32 x 32 x 32 colour table whose texel holds the
//   colour of its centre mixed towards the key's colour by the key's share ((1 - s) c + s k);
// - a wonder-movie package of one entry: its models cones side by side, each mesh shown from
//   its second of a 6 s reveal by the reveal animation's "visibility" track, a camera kit file
//   whose bone "Camera" carries "CameraInfo" with its "FOV" and the path it flies round the
//   wonder, the first cone's footprint and ground decal, and a "ROAD" attachment point (the
//   first cone's labelled point 16 in front of the centre, the road leaving along its y axis).
//
//   ArtPackageWriter effects <package file> <effect name>=<definition blob file>|model:<rrggbb> ...
//   ArtPackageWriter waves <package file> <material name> <delay samples> <delay>
//   ArtPackageWriter cones <package file> <model name>=<rrggbb> ...
//   ArtPackageWriter units <package file> <model name>=<rrggbb>@<fire seconds> ...
//   ArtPackageWriter strategic <terrain-type package> <blend package> <corners package>
//       <terrain-type entry>=<rrggbb> ...
//   ArtPackageWriter fog <package file> <fog texture entry>=<rrggbb>[/<rrggbb>] ...
//   ArtPackageWriter sprites <package file> <strategic-view sprite entry>=<rrggbb> ...
//   ArtPackageWriter strategicroutes <package file> <strategic-view route entry>=<rrggbb> ...
//   ArtPackageWriter routes <package file> <route decal material>=<rrggbb> ...
//   ArtPackageWriter wonders <package file> <element name>:<asset name>=<rrggbb> ...
//   ArtPackageWriter walls <package file> <model name>=<rrggbb> ...
//   ArtPackageWriter blocks <package file> <block name>=<rrggbb>@<half width>x<half depth> ...
//   ArtPackageWriter colorkeys <package file> <key name>=<rrggbb>@<share> ...
//   ArtPackageWriter wondermovie <package file> <entry name> <model>=<rrggbb>@<seconds> ...
#include "BLP/Entries/CityBlockEntry.h"
#include "BLP/Entries/ColorKeyEntry.h"
#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Entries/LandmarkEntry.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Entries/ModelUserData.h"
#include "BLP/Entries/OverlayEntries.h"
#include "BLP/Entries/StrategicViewEntries.h"
#include "BLP/Entries/WaterEntries.h"
#include "BLP/Entries/WonderMovieEntry.h"
#include "BLP/Values/ValueReflection.h"
#include "BLP/Package/Hash.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kHeaderBytes = 512;
constexpr char kMagic[] = "VLQBLP";

void Put32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    std::memcpy(file.data() + at, &value, sizeof(value));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !out.empty();
}

constexpr uint32_t kNoBlob = 0xFFFFFFFFu;

VFXPackageEntry* MakeEffect(const std::string& name, uint32_t blob)
{
    auto* entry = new VFXPackageEntry();
    entry->m_Name.Assign(name.c_str());
    entry->m_nNameHash = BLP::HashName(name.c_str());
    entry->m_nAssetNameHash = entry->m_nNameHash;
    if (blob != kNoBlob)
        entry->m_BlobIDs.PushBack(blob);
    return entry;
}

// The header (magic, body offset and size, the big-data base), the body, the big data.
std::vector<uint8_t> PackageFile(const std::vector<uint8_t>& body, const std::vector<uint8_t>& bigData)
{
    std::vector<uint8_t> file(kHeaderBytes, 0);
    std::memcpy(file.data(), kMagic, std::strlen(kMagic));
    Put32(file, 8, kHeaderBytes);
    Put32(file, 12, uint32_t(body.size()));
    Put32(file, 16, uint32_t(kHeaderBytes + body.size()));
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), bigData.begin(), bigData.end());
    return file;
}

// "VF_Coloured": position, normal, two colours, one texture coordinate.
struct ColouredVertex
{
    float position[3];
    float normal[3];
    uint32_t colour0;
    uint32_t colour1;
    float uv[2];
};
static_assert(sizeof(ColouredVertex) == 40, "VF_Coloured vertices are 40 bytes");

constexpr float kConeRadius = 8.0f, kConeHeight = 16.0f;
constexpr int kConeSides = 12;

// The sides as a triangle list, lighter toward the tip; colour as the bytes r, g, b, a; the
// cone stands at (offsetX, 0).
std::vector<ColouredVertex> Cone(uint32_t colour, float offsetX = 0.0f)
{
    const uint32_t tip = colour | 0x00202020u;
    std::vector<ColouredVertex> out;
    const float slope = kConeRadius / kConeHeight;
    for (int i = 0; i < kConeSides; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / kConeSides, b = 2.0 * std::numbers::pi * (i + 1) / kConeSides;
        for (double angle : {a, b})
        {
            const float c = float(std::cos(angle)), d = float(std::sin(angle));
            out.push_back(
                {{offsetX + kConeRadius * c, kConeRadius * d, 0.0f}, {c, d, slope}, colour, colour, {0.0f, 0.0f}});
        }
        const float c = float(std::cos(0.5 * (a + b))), d = float(std::sin(0.5 * (a + b)));
        out.push_back({{offsetX, 0.0f, kConeHeight}, {c, d, slope}, tip, tip, {0.0f, 1.0f}});
    }
    return out;
}

template <class T> void Append(std::vector<uint8_t>& bigData, const std::vector<T>& items, uint64_t& offset)
{
    bigData.resize((bigData.size() + 15) / 16 * 16, 0);
    offset = bigData.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(items.data());
    bigData.insert(bigData.end(), bytes, bytes + items.size() * sizeof(T));
}

bool WriteFile(const std::string& out, const std::vector<uint8_t>& file)
{
    std::ofstream stream(out, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!stream)
        std::fprintf(stderr, "ArtPackageWriter: %s could not be written\n", out.c_str());
    return bool(stream);
}

bool AddConeEffect(VFXPackage& package, std::vector<uint8_t>& bigData, const std::string& name,
                   const std::string& colour);

int WriteEffects(const std::string& out, int count, char** effects)
{
    BLP::RegisterEntryDescriptors();
    VFXPackage package;
    std::vector<uint8_t> bigData;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = effects[i];
        const size_t equals = argument.find('=');
        if (equals != 0 && equals != std::string::npos && argument.compare(equals + 1, 6, "model:") == 0)
        {
            if (!AddConeEffect(package, bigData, argument.substr(0, equals), argument.substr(equals + 7)))
                return 2;
            continue;
        }
        std::vector<uint8_t> blob;
        if (equals == 0 || equals == std::string::npos || !ReadFile(argument.substr(equals + 1), blob))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <effect name>=<readable blob file>\n", argument.c_str());
            return 2;
        }
        const std::string name = argument.substr(0, equals);
        // Blobs start 16-aligned, as the package writer lays its blocks out.
        bigData.resize((bigData.size() + 15) / 16 * 16, 0);
        BLP::BlobEntry& record = *package.m_Blobs.PushBack();
        record.m_Name.Assign(name.c_str());
        record.m_nNameHash = BLP::HashName(name.c_str());
        record.m_nSize = uint32_t(blob.size());
        record.m_nOffset = bigData.size();
        bigData.insert(bigData.end(), blob.begin(), blob.end());

        const uint32_t id = package.m_Blobs.Size() - 1;
        VFXPackageEntry* mapped = MakeEffect(name, id);
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = mapped->m_nNameHash;
        element.pEntry = mapped;
        package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(MakeEffect(name, id)));
    }
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<VFXPackage>(), {}, &error))
    {
        std::fprintf(stderr, "ArtPackageWriter: the package could not be assembled: %s\n", error.c_str());
        return 3;
    }
    return WriteFile(out, PackageFile(body, bigData)) ? 0 : 4;
}

int WriteWaves(const std::string& out, const std::string& name, const char* samplesText, const char* delayText)
{
    char* end = nullptr;
    const unsigned long samples = std::strtoul(samplesText, &end, 10);
    const bool samplesRead = end != samplesText && *end == 0 && samples >= 2 && samples <= 4096;
    const float delay = std::strtof(delayText, &end);
    if (!samplesRead || end == delayText || *end != 0 || !(delay >= 0.0f && delay <= 1.0f))
    {
        std::fprintf(stderr, "ArtPackageWriter: waves take 2 to 4096 delay samples and a delay in [0, 1]\n");
        return 2;
    }
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    auto* waves = new CoastlineWaves::PackageEntry();
    waves->m_Name.Assign(name.c_str());
    waves->m_nNameHash = BLP::HashName(name.c_str());
    waves->nCrestPagesU = waves->nCrestPagesV = waves->nCrestPagesInUse = 1;
    waves->nDelaysPerPage = uint32_t(samples);
    for (unsigned long i = 0; i < samples; ++i)
        waves->aWaveCrestDelays.PushBack(delay);
    if (!waves->CheckIndices(package))
    {
        std::fprintf(stderr, "ArtPackageWriter: the wave material's pages and delays disagree\n");
        delete waves;
        return 2;
    }
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = waves->m_nNameHash;
    element.pEntry = waves;
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
    {
        std::fprintf(stderr, "ArtPackageWriter: the package could not be assembled: %s\n", error.c_str());
        return 3;
    }
    return WriteFile(out, PackageFile(body, {})) ? 0 : 4;
}
// The colour bytes r, g, b, a of "rrggbb"; false for anything else.
bool ReadColour(const std::string& hex, uint32_t& colour)
{
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
    if (hex.size() != 6 || *end != 0)
        return false;
    colour = 0xFF000000u | uint32_t((rgb >> 16) & 0xFF) | uint32_t(rgb & 0xFF00) | uint32_t((rgb & 0xFF) << 16);
    return true;
}

// "<name>=<rrggbb>@<seconds>": its name, colour bytes and seconds; false for anything else.
bool ReadNamedColourAt(const std::string& argument, std::string& name, uint32_t& colour, float& seconds)
{
    const size_t equals = argument.find('=');
    const size_t at = argument.find('@', equals == std::string::npos ? 0 : equals);
    if (equals == 0 || equals == std::string::npos || at == std::string::npos ||
        !ReadColour(argument.substr(equals + 1, at - equals - 1), colour))
        return false;
    const std::string text = argument.substr(at + 1);
    char* end = nullptr;
    seconds = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != 0)
        return false;
    name = argument.substr(0, equals);
    return true;
}

// The cone's buffers (named after `name`) into the package and one model of it, at (offsetX,
// 0), into the entry, with a behaviour the caller may fill (the model library compiles a
// model's draws only with one).
ZhqModelFramework::BehaviorDesc& AddConeModel(ModelPackage& package, std::vector<uint8_t>& bigData,
                                              ModelPackageEntry& entry, const std::string& name, uint32_t colour,
                                              const char* assetClass, float offsetX = 0.0f)
{
    const std::vector<ColouredVertex> vertices = Cone(colour, offsetX);
    std::vector<uint16_t> indices(vertices.size());
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = uint16_t(k);

    const uint32_t vb = package.m_VBs.Size(), ib = package.m_IBs.Size();
    BLP::VertexBufferEntry& vertexRecord = *package.m_VBs.PushBack();
    vertexRecord.m_Name.Assign((name + "_vertices").c_str());
    vertexRecord.m_nNameHash = BLP::HashName(vertexRecord.m_Name.c_str());
    vertexRecord.m_nFormat = BLP::HashName("VF_Coloured");
    vertexRecord.m_nVertexCount = uint32_t(vertices.size());
    vertexRecord.m_nSize = uint32_t(vertices.size() * sizeof(ColouredVertex));
    Append(bigData, vertices, vertexRecord.m_nOffset);
    BLP::IndexBufferEntry& indexRecord = *package.m_IBs.PushBack();
    indexRecord.m_Name.Assign((name + "_indices").c_str());
    indexRecord.m_nNameHash = BLP::HashName(indexRecord.m_Name.c_str());
    indexRecord.m_nBytesPerIndex = 2;
    indexRecord.m_nIndexCount = uint32_t(indices.size());
    indexRecord.m_nSize = uint32_t(indices.size() * sizeof(uint16_t));
    Append(bigData, indices, indexRecord.m_nOffset);

    entry.AddBigDataDependency({BLP::BigDataType::VB, vb});
    entry.AddBigDataDependency({BLP::BigDataType::IB, ib});
    ZhqModel::ContainerDesc& model = *entry.m_ModelDesc.PushBack();
    model.m_AssetClassName.Assign(assetClass);
    model.m_Models.PushBack()->m_nMeshCount = 1;
    model.m_Meshes.PushBack()->m_nGroupCount = 1;
    ZhqModel::ContainerDesc::PrimGroup& group = *model.m_PrimGroups.PushBack();
    auto* range = new ModelPrimGroupData();
    range->m_VertexBuffer = vb;
    range->m_IndexBuffer = ib;
    range->m_nIndexCount = uint32_t(indices.size());
    group.m_UserData.Add(range);
    auto* material = new ModelMaterialData();
    material->m_nDiffuseTint = colour;
    model.m_Materials.PushBack()->m_UserData.Add(material);
    entry.m_ModelAABBs.PushBack(
        ZhqBoundBox{{offsetX - kConeRadius, -kConeRadius, 0.0f}, {offsetX + kConeRadius, kConeRadius, kConeHeight}});
    return *entry.m_BehaviorDesc.PushBack();
}

// An entry of one cone model under its name.
ZhqModelFramework::BehaviorDesc& AddCone(ModelPackage& package, std::vector<uint8_t>& bigData, ModelPackageEntry& entry,
                                         const std::string& name, uint32_t colour, const char* assetClass)
{
    entry.m_Name.Assign(name.c_str());
    entry.m_nNameHash = BLP::HashName(name.c_str());
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry.m_nNameHash;
    element.pEntry = &entry;
    return AddConeModel(package, bigData, entry, name, colour, assetClass);
}

// An effect that is one cone model and no particles; the package owns the entry.
bool AddConeEffect(VFXPackage& package, std::vector<uint8_t>& bigData, const std::string& name,
                   const std::string& colourText)
{
    uint32_t colour = 0;
    if (!ReadColour(colourText, colour))
    {
        std::fprintf(stderr, "ArtPackageWriter: '%s=model:%s' names no <rrggbb> colour\n", name.c_str(),
                     colourText.c_str());
        return false;
    }
    // Mapped under its name with the model, and owned by the package, as the particle effects are.
    VFXPackageEntry* mapped = MakeEffect(name, kNoBlob);
    AddCone(package, bigData, *mapped, name, colour, "VFX");
    VFXPackageEntry* owned = MakeEffect(name, kNoBlob);
    package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(owned));
    return true;
}

int WriteModelPackage(const std::string& out, ModelPackage& package, const std::vector<uint8_t>& bigData)
{
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<ModelPackage>(), {}, &error))
    {
        std::fprintf(stderr, "ArtPackageWriter: the package could not be assembled: %s\n", error.c_str());
        return 3;
    }
    return WriteFile(out, PackageFile(body, bigData)) ? 0 : 4;
}

// The square under the cone's base: the blockers and the walls' outlines read the triangles.
void AddConeFootprint(LandmarkPackageEntry& entry)
{
    ObstructionProfileGeometry& shape = entry.m_Obstruction;
    const ZhqVector2 corners[4] = {{-kConeRadius, -kConeRadius},
                                   {kConeRadius, -kConeRadius},
                                   {kConeRadius, kConeRadius},
                                   {-kConeRadius, kConeRadius}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        *shape.m_PolygonVertices.PushBack() = corners[i];
        *shape.m_PolygonIndices.PushBack() = TZhqUInt2{i, (i + 1) % 4};
        *shape.m_TriangleVertices.PushBack() = corners[i];
    }
    for (uint16_t index : {0, 1, 2, 0, 2, 3})
        *shape.m_TriangleIndices.PushBack() = index;
}

// A ground decal under the cone: its own triangles (the package's last vertex and index
// buffers, the cone's) laid flat over the base square, in every state, without textures.
void AddConeDecal(const ModelPackage& package, LandmarkPackageEntry& entry)
{
    DecalDesc& decal = *entry.m_DecalDescs.PushBack();
    decal.nStateVisibilityMask = 0xFFFFFFFFu;
    decal.fDecalPriority = 1.0f;
    decal.kAABB = ZhqRect{{-kConeRadius, -kConeRadius}, {kConeRadius, kConeRadius}};
    decal.nVBIndex = package.m_VBs.Size() - 1;
    decal.nIBIndex = package.m_IBs.Size() - 1;
    decal.nIndices = package.m_IBs[decal.nIBIndex].m_nIndexCount;
}

int WriteCones(const std::string& out, int count, char** cones, bool footprints = false)
{
    BLP::RegisterEntryDescriptors();
    ModelPackage package;
    std::vector<uint8_t> bigData;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = cones[i];
        const size_t equals = argument.find('=');
        uint32_t colour = 0;
        if (equals == 0 || equals == std::string::npos || !ReadColour(argument.substr(equals + 1), colour))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <model name>=<rrggbb>\n", argument.c_str());
            return 2;
        }
        // Landmark models: the clutter's model library takes those. Their behaviour has no animation.
        auto* entry = new LandmarkPackageEntry();
        AddCone(package, bigData, *entry, argument.substr(0, equals), colour, "Landmark");
        if (footprints)
        {
            AddConeFootprint(*entry);
            AddConeDecal(package, *entry);
        }
    }
    return WriteModelPackage(out, package, bigData);
}

// FILLER: the city generator lays a block of this shape by its own outline.
constexpr uint32_t kFillerBlockShape = 8;

// Each "<name>=<rrggbb>@<half width>x<half depth>": a filler block on that rectangle, drawn as a cone.
int WriteBlocks(const std::string& out, int count, char** blocks)
{
    BLP::RegisterEntryDescriptors();
    ModelPackage package;
    std::vector<uint8_t> bigData;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = blocks[i];
        const size_t equals = argument.find('=');
        const size_t at = argument.find('@', equals == std::string::npos ? 0 : equals);
        uint32_t colour = 0;
        float halfWidth = 0.0f, halfDepth = 0.0f;
        char tail = 0;
        if (equals == 0 || equals == std::string::npos || at == std::string::npos ||
            !ReadColour(argument.substr(equals + 1, at - equals - 1), colour) ||
            std::sscanf(argument.c_str() + at + 1, "%fx%f%c", &halfWidth, &halfDepth, &tail) != 2 ||
            !(halfWidth > 0.0f && halfDepth > 0.0f))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <block name>=<rrggbb>@<half width>x<half depth>\n",
                         argument.c_str());
            return 2;
        }
        auto* block = new CityBlockPackageEntry();
        AddCone(package, bigData, *block, argument.substr(0, equals), colour, "Landmark");
        block->m_eShape = kFillerBlockShape;
        const ZhqVector2 corners[4] = {
            {-halfWidth, -halfDepth}, {-halfWidth, halfDepth}, {halfWidth, halfDepth}, {halfWidth, -halfDepth}};
        for (const ZhqVector2& corner : corners)
            *block->m_Obstruction.m_PolygonVertices.PushBack() = corner;
        *block->m_Obstruction.m_PolygonIndices.PushBack() = TZhqUInt2{0, 4};
        // The ground under it: the district's grounding material takes this decal's textures.
        AddConeDecal(package, *block);
    }
    return WriteModelPackage(out, package, bigData);
}

constexpr float kAttackSeconds = 1.0f;

// The attack's timeline: the action "FIRE" at the given time, and the transfer that refers to
// it, so the shot leaves where and when the animation fires.
void AddAttackTimeline(ZhqModelFramework::BehaviorDesc& behaviour, float fireAt)
{
    TimelineSet& timelines = behaviour.m_Timelines;
    timelines.Name.Assign("Attacks");
    TimelineSet::Trigger& fire = *timelines.Triggers.PushBack();
    fire.Type = TimelineSet::Action;
    fire.StartTime = fireAt;
    fire.Data[0] = Platform::HashString("FIRE");
    TimelineSet::Trigger& shot = *timelines.Triggers.PushBack();
    shot.Type = TimelineSet::Transfer;
    shot.StartTime = fireAt;
    shot.Data[0] = 0; // the "FIRE" trigger, within the timeline
    TimelineSet::Timeline& attack = *timelines.Timelines.PushBack();
    attack.TimelineID.Assign("ATTACK");
    attack.TriggerStart = 0;
    attack.TriggerCount = 2;
    attack.Duration = kAttackSeconds;
}

// ---- wonder movies ----

// The kit records a package of kit models is written from; they outlive the package's assembly.
struct KitRecords
{
    std::deque<ModelKit::Bone> bones;
    std::deque<ModelKit::Skeleton> skeletons;
    std::deque<Granny::PackageModel> models;
    std::deque<ModelKit::CurveKey> keys;
    std::deque<ModelKit::Keyframe> frames;
    std::deque<ModelKit::CurveTrack> curves;
    std::deque<ModelKit::TransformTrack> transforms;
    std::deque<ModelKit::TrackGroup> groups;
    std::deque<ModelKit::TrackGroup*> groupList;
    std::deque<ModelKit::ExtendedMember> members;
    std::deque<ModelKit::ExtendedRecord> records;
    std::deque<ModelKit::ExtendedRecords> recordSets;
    std::vector<ModelKit::Bone> cameraBones;
    Granny::PackageFile camera;
    ~KitRecords()
    {
        Granny::FreeFile(camera.m_pFile.Get());
        for (Granny::PackageModel& model : models)
        {
            model.m_ModelSkeleton.m_Bones.Release();
            for (Granny::PackageString& bone : model.m_ModelSkeleton.m_BoneNames)
                bone.Free();
            model.m_ModelSkeleton.m_BoneNames.Release();
            model.m_ModelSkeleton.m_SkeletonName.Free();
            model.m_ModelName.Free();
        }
    }
};

constexpr float kRevealSeconds = 6.0f;
constexpr float kCameraFov = 0.9f; // radians
constexpr float kWonderSpacing = 20.0f;
// The road's attachment point: its name and how far in front of the wonder's centre it lies.
constexpr const char* kWonderRoadPoint = "ROAD";
constexpr float kWonderRoadReach = 16.0f;

ModelKit::Bone Bone(const char* name, int32_t parent, float x, float y, float z)
{
    ModelKit::Bone bone;
    std::memset(static_cast<void*>(&bone), 0, sizeof(bone));
    bone.Name = name;
    bone.ParentIndex = parent;
    bone.LocalTransform.Position[0] = x;
    bone.LocalTransform.Position[1] = y;
    bone.LocalTransform.Position[2] = z;
    bone.LocalTransform.Orientation[3] = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        if (i < 3)
            bone.LocalTransform.ScaleShear[i][i] = 1.0f;
        bone.InverseWorld4x4[i][i] = 1.0f;
    }
    bone.InverseWorld4x4[3][0] = -x;
    bone.InverseWorld4x4[3][1] = -y;
    bone.InverseWorld4x4[3][2] = -z;
    return bone;
}

// A kit file of one animation in the package's next animation entry (its bytes in the big data).
uint32_t AddKitAnimation(ModelPackage& package, std::vector<uint8_t>& bigData, const std::string& name,
                         ModelKit::Animation& animation)
{
    ModelKit::Animation* list[1] = {&animation};
    ModelKit::FileInfo info{};
    info.AnimationCount = 1;
    info.Animations = list;
    Platform::MemoryBuffer bytes(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(bytes, &info);
    const auto* data = static_cast<const uint8_t*>(bytes.Data());
    const std::vector<uint8_t> file(data, data + bytes.Size());
    BLP::AnimationEntry& record = *package.m_Animations.PushBack();
    record.m_Name.Assign(name.c_str());
    record.m_nNameHash = BLP::HashName(name.c_str());
    record.m_nSize = uint32_t(file.size());
    Append(bigData, file, record.m_nOffset);
    return package.m_Animations.Size() - 1;
}

// The camera kit file: a rig whose bone "Camera" carries "CameraInfo" with its "FOV", and the
// path that bone flies around the wonder (a circle above it, looking on).
bool AddWonderCamera(ModelPackage& package, std::vector<uint8_t>& bigData, KitRecords& kit,
                     WonderMoviePackageEntry& entry)
{
    kit.cameraBones = {Bone("Root", -1, 0.0f, 0.0f, 0.0f), Bone("Camera", 0, 0.0f, -60.0f, 40.0f)};
    kit.members.push_back({"FOV", kCameraFov});
    kit.records.push_back({"CameraInfo", 1, &kit.members.back()});
    kit.recordSets.push_back({1, &kit.records.back()});
    kit.cameraBones[1].ExtendedData = {ModelKit::ExtendedRecordsType(), &kit.recordSets.back()};
    kit.skeletons.push_back({"CameraRig", 2, kit.cameraBones.data(), 0, {}});
    ModelKit::Model model{};
    model.Name = "CameraRig";
    model.Skeleton = &kit.skeletons.back();
    model.InitialPlacement.Orientation[3] = 1.0f;
    for (int i = 0; i < 3; ++i)
        model.InitialPlacement.ScaleShear[i][i] = 1.0f;
    ModelKit::Skeleton* skeletons[1] = {&kit.skeletons.back()};
    ModelKit::Model* models[1] = {&model};
    ModelKit::FileInfo info{};
    info.SkeletonCount = 1;
    info.Skeletons = skeletons;
    info.ModelCount = 1;
    info.Models = models;
    Platform::MemoryBuffer bytes(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(bytes, &info);
    kit.camera.m_pFile = Granny::ReadFileFromMemory(bytes.Data(), bytes.Size());
    if (kit.camera.m_pFile.Get() == nullptr)
        return false;
    entry.m_pCameraFile = &kit.camera;

    constexpr int kSteps = 8;
    const ModelKit::Keyframe* first = nullptr;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / kSteps - 0.5 * std::numbers::pi;
        kit.frames.push_back({kRevealSeconds * float(i) / kSteps,
                              {float(60.0 * std::cos(a)), float(60.0 * std::sin(a)), 40.0f},
                              {0.0f, 0.0f, 0.0f, 1.0f}});
        if (!first)
            first = &kit.frames.back();
    }
    kit.transforms.push_back({"Camera", kSteps + 1, first});
    kit.groups.push_back(ModelKit::TrackGroup{"CameraRig", 0, 0, nullptr, 1, &kit.transforms.back()});
    kit.groupList.push_back(&kit.groups.back());
    static ModelKit::Animation path{};
    path = ModelKit::Animation{"CameraPath", kRevealSeconds, 1.0f / 30.0f, 1, &kit.groupList.back()};
    entry.m_nCameraAnimationBigDataID = AddKitAnimation(package, bigData, "WonderCameraPath", path);
    return true;
}

// Each "<model>=<rrggbb>@<seconds>": a cone of the wonder (side by side along x), whose kit model
// of that name has one bone "Root" and whose mesh the reveal's "visibility" track of that bone
// shows from the given second on.
int WriteWonderMovie(const std::string& out, const std::string& name, int count, char** parts)
{
    if (!Granny::Initialize())
    {
        std::fprintf(stderr, "ArtPackageWriter: the model kit would not start\n");
        return 3;
    }
    BLP::RegisterEntryDescriptors();
    ZhqModelFramework::SetupBinarySerialization();
    KitRecords kit;
    ModelPackage package;
    std::vector<uint8_t> bigData;
    auto* entry = new WonderMoviePackageEntry();
    entry->m_Name.Assign(name.c_str());
    entry->m_nNameHash = BLP::HashName(name.c_str());
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    std::vector<ModelKit::TrackGroup*> groups;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = parts[i];
        std::string model;
        uint32_t colour = 0;
        float shownFrom = 0.0f;
        if (!ReadNamedColourAt(argument, model, colour, shownFrom) ||
            !(shownFrom >= 0.0f && shownFrom < kRevealSeconds))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <model>=<rrggbb>@<seconds below %g>\n", argument.c_str(),
                         double(kRevealSeconds));
            entry->m_pCameraFile = nullptr;
            return 2;
        }
        const float offset = (float(i) - 0.5f * float(count - 1)) * kWonderSpacing;
        ZhqModelFramework::BehaviorDesc& behaviour =
            AddConeModel(package, bigData, *entry, model, colour, "WonderMovie", offset);
        kit.bones.push_back(Bone("Root", -1, 0.0f, 0.0f, 0.0f));
        kit.skeletons.push_back({nullptr, 1, &kit.bones.back(), 0, {}});
        Granny::PackageModel& kitModel = kit.models.emplace_back();
        kitModel.m_ModelSkeleton.m_Skeleton = kit.skeletons.back();
        kitModel.m_ModelSkeleton.m_SkeletonName.Assign(model.c_str());
        kitModel.m_ModelSkeleton.m_Bones.PushBack(kit.bones.back());
        kitModel.m_ModelSkeleton.m_BoneNames.PushBack()->Assign("Root");
        kitModel.m_ModelSkeleton.m_Skeleton.Bones = kitModel.m_ModelSkeleton.m_Bones.Data();
        kitModel.m_ModelName.Assign(model.c_str());
        kitModel.m_Model.Name = kitModel.m_ModelName.c_str();
        kitModel.m_Model.Skeleton = &kitModel.m_ModelSkeleton.m_Skeleton;
        kitModel.m_Model.InitialPlacement.Orientation[3] = 1.0f;
        behaviour.m_GrannyModels.PushBack()->m_Storage.ptr = &kitModel;
        if (i == 0)
        {
            // The road's point: in front of the wonder on its root bone, its y axis pointing away.
            ZhqMatrixRow offset = ZhqMatrixRow::Identity();
            offset.mRow3 = ZhqVector4(0.0f, kWonderRoadReach, 0.0f, 1.0f);
            behaviour.m_SpecialBoneIDs.PushBack(0);
            behaviour.m_SpecialBoneOffsets.PushBack(offset);
            behaviour.m_BoneLabels.PushBack({Platform::HashString(kWonderRoadPoint), 0u});
            *behaviour.m_ModelInfo.PushBack() = {0, 1, 0, 1, 0, 0, 0};
        }
        else
            behaviour.m_ModelInfo.PushBack();
        // Hidden until its second, then shown.
        kit.keys.push_back({0.0f, 0.0f});
        const ModelKit::CurveKey* keys = &kit.keys.back();
        kit.keys.push_back({std::max(shownFrom - 0.01f, 0.0f), 0.0f});
        kit.keys.push_back({shownFrom, 1.0f});
        kit.curves.push_back({"Root", "visibility", 3, keys});
        kit.groups.push_back(
            ModelKit::TrackGroup{kitModel.m_Model.Name, 0, 0, nullptr, 0, nullptr, 1, &kit.curves.back()});
        groups.push_back(&kit.groups.back());
    }
    static ModelKit::Animation reveal{};
    reveal = ModelKit::Animation{"Reveal", kRevealSeconds, 1.0f / 30.0f, int32_t(groups.size()), groups.data()};
    entry->m_nRevealAnimationBigDataID = AddKitAnimation(package, bigData, "WonderReveal", reveal);
    for (uint32_t a = 0; a < package.m_Animations.Size(); ++a)
        entry->AddBigDataDependency({BLP::BigDataType::ANIMATION, a});
    if (!AddWonderCamera(package, bigData, kit, *entry))
    {
        std::fprintf(stderr, "ArtPackageWriter: the wonder's camera kit file could not be made\n");
        entry->m_pCameraFile = nullptr;
        return 3;
    }
    for (uint32_t a = entry->m_nCameraAnimationBigDataID; a < package.m_Animations.Size(); ++a)
        entry->AddBigDataDependency({BLP::BigDataType::ANIMATION, a});
    AddConeFootprint(*entry);
    AddConeDecal(package, *entry);
    // Its road leaves from the front of the wonder.
    AttachmentPointCookData& road = *entry->m_AttachmentPointCookData.PushBack();
    static BLP::PackageString s_roadName;
    s_roadName.Assign(kWonderRoadPoint);
    road.m_pName = &s_roadName;
    auto* connection = new BLP::StringValue();
    static BLP::PackageString s_param, s_value;
    s_param.Assign("ConnectionType");
    s_value.Assign("ROAD");
    connection->m_pParamName = &s_param;
    connection->m_pValue = &s_value;
    road.m_ValueSet.AddValue(connection);
    const int written = WriteModelPackage(out, package, bigData);
    entry->m_pCameraFile = nullptr; // the kit's, freed with it
    return written;
}
// ---- unit bodies ----

// A body's hit locations: the labelled points "FX_Hitloc_01".."03" on its bone "Body" (at its
// front and both flanks) and its bone "FX_Hitloc_04" (its back), all off the cone's axis, so a
// shot aims at one of them rather than at the default above the member's feet.
struct UnitHitMarker
{
    const char* name;
    float x, y, z; // from "Body"
};
constexpr UnitHitMarker kUnitHitMarkers[] = {
    {"FX_Hitloc_01", 3.0f, 0.0f, 0.0f}, {"FX_Hitloc_02", 0.0f, 3.0f, -2.0f}, {"FX_Hitloc_03", 0.0f, -3.0f, -2.0f}};
constexpr int32_t kUnitBodyBone = 1;

// The body's kit model: bones "Root", "Body" (8 up) and "FX_Hitloc_04" (4 behind, 4 up), and
// the markers above on "Body".
void AddUnitKitModel(KitRecords& kit, ZhqModelFramework::BehaviorDesc& behaviour, const std::string& name)
{
    const ModelKit::Bone bones[] = {Bone("Root", -1, 0.0f, 0.0f, 0.0f), Bone("Body", 0, 0.0f, 0.0f, 8.0f),
                                    Bone("FX_Hitloc_04", 0, -4.0f, 0.0f, 4.0f)};
    Granny::PackageModel& kitModel = kit.models.emplace_back();
    Granny::PackageSkeleton& skeleton = kitModel.m_ModelSkeleton;
    for (const ModelKit::Bone& bone : bones)
    {
        skeleton.m_BoneNames.PushBack()->Assign(bone.Name);
        skeleton.m_Bones.PushBack(bone);
    }
    for (uint32_t b = 0; b < skeleton.m_Bones.Size(); ++b)
        skeleton.m_Bones[b].Name = skeleton.m_BoneNames[b].c_str();
    skeleton.m_Skeleton = {nullptr, int32_t(skeleton.m_Bones.Size()), skeleton.m_Bones.Data(), 0, {}};
    skeleton.m_SkeletonName.Assign(name.c_str());
    kitModel.m_ModelName.Assign(name.c_str());
    kitModel.m_Model.Name = kitModel.m_ModelName.c_str();
    kitModel.m_Model.Skeleton = &skeleton.m_Skeleton;
    kitModel.m_Model.InitialPlacement.Orientation[3] = 1.0f;
    behaviour.m_GrannyModels.PushBack()->m_Storage.ptr = &kitModel;
    uint32_t point = 0;
    for (const UnitHitMarker& marker : kUnitHitMarkers)
    {
        ZhqMatrixRow offset = ZhqMatrixRow::Identity();
        offset.mRow3 = ZhqVector4(marker.x, marker.y, marker.z, 1.0f);
        behaviour.m_SpecialBoneIDs.PushBack(kUnitBodyBone);
        behaviour.m_SpecialBoneOffsets.PushBack(offset);
        behaviour.m_BoneLabels.PushBack({Platform::HashString(marker.name), point++});
    }
    const auto markers = static_cast<uint16_t>(point);
    *behaviour.m_ModelInfo.PushBack() = {0, markers, 0, markers, 0, 0, 0};
}

int WriteUnits(const std::string& out, int count, char** units)
{
    if (!Granny::Initialize())
    {
        std::fprintf(stderr, "ArtPackageWriter: the model kit would not start\n");
        return 3;
    }
    BLP::RegisterEntryDescriptors();
    ZhqModelFramework::SetupBinarySerialization();
    KitRecords kit;
    ModelPackage package;
    std::vector<uint8_t> bigData;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = units[i];
        std::string name;
        uint32_t colour = 0;
        float fireAt = 0.0f;
        if (!ReadNamedColourAt(argument, name, colour, fireAt) || !(fireAt > 0.0f && fireAt < kAttackSeconds))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <model name>=<rrggbb>@<fire seconds below %g>\n",
                         argument.c_str(), double(kAttackSeconds));
            return 2;
        }
        ZhqModelFramework::BehaviorDesc& behaviour =
            AddCone(package, bigData, *new ModelPackageEntry(), name, colour, "Unit");
        AddAttackTimeline(behaviour, fireAt);
        AddUnitKitModel(kit, behaviour, name);
    }
    return WriteModelPackage(out, package, bigData);
}
// Each "<element>:<asset>=<rrggbb>": a terrain element without data and a cone terrain asset.
int WriteWonders(const std::string& out, int count, char** pieces)
{
    BLP::RegisterEntryDescriptors();
    ModelPackage package;
    std::vector<uint8_t> bigData;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = pieces[i];
        const size_t colon = argument.find(':'), equals = argument.find('=');
        uint32_t colour = 0;
        if (colon == 0 || colon == std::string::npos || equals == std::string::npos || equals <= colon + 1 ||
            !ReadColour(argument.substr(equals + 1), colour))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <element name>:<asset name>=<rrggbb>\n",
                         argument.c_str());
            return 2;
        }
        auto* element = new TerrainElementPackageEntry();
        const std::string elementName = argument.substr(0, colon);
        element->m_Name.Assign(elementName.c_str());
        element->m_nNameHash = BLP::HashName(elementName.c_str());
        BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
        row.nNameHash = element->m_nNameHash;
        row.pEntry = element;
        AddCone(package, bigData, *new ModelPackageEntry(), argument.substr(colon + 1, equals - colon - 1), colour,
                "TerrainAsset");
    }
    return WriteModelPackage(out, package, bigData);
}

constexpr uint32_t kPlainTextureSide = 4, kPlainTextureFormat = 28;

// A texture of one colour (the bytes r, g, b, a) in the package, its texels in the big data;
// with another stripe colour, texels where (x + y) mod 4 is 2 or 3 take that one.
uint32_t AddPlainTexture(BLP::Package& package, std::vector<uint8_t>& bigData, const std::string& name, uint32_t colour,
                         uint32_t stripe)
{
    std::vector<uint32_t> texels(kPlainTextureSide * kPlainTextureSide, colour);
    for (uint32_t y = 0; y < kPlainTextureSide; ++y)
        for (uint32_t x = 0; x < kPlainTextureSide; ++x)
            if ((x + y) % 4 >= 2)
                texels[y * kPlainTextureSide + x] = stripe;
    BLP::TextureEntry& texture = *package.m_Textures.PushBack();
    texture.m_Name.Assign(name.c_str());
    texture.m_nNameHash = BLP::HashName(name.c_str());
    texture.m_TextureClass.Assign("StrategicView");
    texture.m_eFormat = kPlainTextureFormat;
    texture.m_nWidth = texture.m_nHeight = kPlainTextureSide;
    texture.m_nDepth = texture.m_nArraySize = texture.m_nMips = 1;
    texture.m_nSize = uint32_t(texels.size() * sizeof(uint32_t));
    Append(bigData, texels, texture.m_nOffset);
    return package.m_Textures.Size() - 1;
}

template <class Entry> Entry* AddEntry(BLP::Package& package, const std::string& name, uint32_t texture)
{
    auto* entry = new Entry();
    entry->m_Name.Assign(name.c_str());
    entry->m_nNameHash = BLP::HashName(name.c_str());
    entry->AddBigDataDependency({BLP::BigDataType::TEXTURE, texture});
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

bool WriteTexturePackage(const std::string& out, BLP::Package& package, const std::vector<uint8_t>& bigData)
{
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
    {
        std::fprintf(stderr, "ArtPackageWriter: the package could not be assembled: %s\n", error.c_str());
        return false;
    }
    return WriteFile(out, PackageFile(body, bigData));
}

// One plain texture for each "<entry>=<rrggbb>" argument, with its entry's name; false (with a
// line) at the first argument that is none.
bool AddNamedTextures(BLP::Package& package, std::vector<uint8_t>& bigData, int count, char** arguments,
                      std::vector<std::pair<std::string, uint32_t>>& named)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = arguments[i];
        const size_t equals = argument.find('=');
        const size_t slash = equals == std::string::npos ? std::string::npos : argument.find('/', equals);
        uint32_t colour = 0, stripe = 0;
        const std::string first = argument.substr(equals + 1, slash == std::string::npos ? slash : slash - equals - 1);
        if (equals == 0 || equals == std::string::npos || !ReadColour(first, colour) ||
            (slash != std::string::npos && !ReadColour(argument.substr(slash + 1), stripe)))
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <entry>=<rrggbb>[/<rrggbb>]\n", argument.c_str());
            return false;
        }
        if (slash == std::string::npos)
            stripe = colour;
        const std::string name = argument.substr(0, equals);
        named.emplace_back(name, AddPlainTexture(package, bigData, name + "_texture", colour, stripe));
    }
    return true;
}

// Entries of one texture each, one plain colour a texture, from "<entry>=<rrggbb>" arguments;
// false (with a line) at the first argument that is none.
template <class Entry>
bool AddPlainEntries(BLP::Package& package, std::vector<uint8_t>& bigData, int count, char** arguments)
{
    // Textures first: the entries point into the finished texture list.
    std::vector<std::pair<std::string, uint32_t>> named;
    if (!AddNamedTextures(package, bigData, count, arguments, named))
        return false;
    for (const auto& [name, texture] : named)
        AddEntry<Entry>(package, name, texture)->m_pTexture = &package.m_Textures[texture];
    return true;
}

// A package of entries of one plain texture each.
template <class Entry> int WritePlainEntries(const std::string& out, int count, char** arguments)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    std::vector<uint8_t> bigData;
    if (!AddPlainEntries<Entry>(package, bigData, count, arguments))
        return 2;
    return WriteTexturePackage(out, package, bigData) ? 0 : 3;
}

// Strategic-view routes: the plain texture is both the visible and the revealed array.
int WriteStrategicRoutes(const std::string& out, int count, char** arguments)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    std::vector<uint8_t> bigData;
    std::vector<std::pair<std::string, uint32_t>> named;
    if (!AddNamedTextures(package, bigData, count, arguments, named))
        return 2;
    for (const auto& [name, texture] : named)
    {
        auto* route = AddEntry<StrategicView_RoutePackageEntry>(package, name, texture);
        route->m_pVisibleTextureArrayEntry = route->m_pRevealedTextureArrayEntry = &package.m_Textures[texture];
    }
    return WriteTexturePackage(out, package, bigData) ? 0 : 3;
}

// Route decal materials: the plain texture is the base colour and the fog-of-war colour; the
// height map and the specular texture are the built-in "Black 2D" (index 1, not package data).
int WriteRouteMaterials(const std::string& out, int count, char** arguments)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    std::vector<uint8_t> bigData;
    std::vector<std::pair<std::string, uint32_t>> named;
    if (!AddNamedTextures(package, bigData, count, arguments, named))
        return 2;
    for (const auto& [name, texture] : named)
    {
        auto* material = AddEntry<RouteDecalMaterialPackageEntry>(package, name, texture);
        material->nBaseColorTexIndex = material->nFOWColorTexIndex = texture;
        material->bBaseColorIsBigData = material->bFOWColorIsBigData = true;
        material->nHeightmapTexIndex = material->nSpecTexIndex = 1;
    }
    return WriteTexturePackage(out, package, bigData) ? 0 : 3;
}

// Colour keys: "<key>=<rrggbb>@<share>", each a 32^3 table (red along x, green along y, blue
// along z) of the grading the composite looks the frame's colours up in.
int WriteColorKeys(const std::string& out, int count, char** arguments)
{
    constexpr uint32_t kSide = 32;
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    std::vector<uint8_t> bigData;
    std::vector<std::pair<std::string, uint32_t>> named;
    for (int i = 0; i < count; ++i)
    {
        const std::string argument = arguments[i];
        const size_t equals = argument.find('='), at = argument.find('@');
        uint32_t colour = 0;
        char* end = nullptr;
        const double share = at == std::string::npos ? -1.0 : std::strtod(argument.c_str() + at + 1, &end);
        if (equals == 0 || equals == std::string::npos || at == std::string::npos || at < equals ||
            !ReadColour(argument.substr(equals + 1, at - equals - 1), colour) || *end != 0 || !(share >= 0.0) ||
            share > 1.0)
        {
            std::fprintf(stderr, "ArtPackageWriter: '%s' is no <key>=<rrggbb>@<share in 0..1>\n", argument.c_str());
            return 2;
        }
        const double key[3] = {double(colour & 0xFF), double((colour >> 8) & 0xFF), double((colour >> 16) & 0xFF)};
        std::vector<uint8_t> texels;
        texels.reserve(kSide * kSide * kSide * 4);
        for (uint32_t z = 0; z < kSide; ++z)
            for (uint32_t y = 0; y < kSide; ++y)
                for (uint32_t x = 0; x < kSide; ++x)
                {
                    const uint32_t at3[3] = {x, y, z};
                    for (int c = 0; c < 3; ++c)
                    {
                        const double centre = (at3[c] + 0.5) / kSide * 255.0;
                        texels.push_back(uint8_t(std::lround((1.0 - share) * centre + share * key[c])));
                    }
                    texels.push_back(255);
                }
        const std::string name = argument.substr(0, equals);
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign((name + "_table").c_str());
        texture.m_nNameHash = BLP::HashName((name + "_table").c_str());
        texture.m_TextureClass.Assign("ColorKey");
        texture.m_eFormat = kPlainTextureFormat;
        texture.m_eType = 1; // a volume
        texture.m_nWidth = texture.m_nHeight = texture.m_nDepth = kSide;
        texture.m_nArraySize = texture.m_nMips = 1;
        texture.m_nSize = uint32_t(texels.size());
        Append(bigData, texels, texture.m_nOffset);
        named.emplace_back(name, package.m_Textures.Size() - 1);
    }
    for (const auto& [name, texture] : named)
        AddEntry<ColorKeySystem::PackageEntry>(package, name, texture)->pTexture = &package.m_Textures[texture];
    return WriteTexturePackage(out, package, bigData) ? 0 : 3;
}

// One package per library: a library takes the entries of the packages it loads itself.
int WriteStrategic(const std::string& typesOut, const std::string& blendOut, const std::string& cornersOut, int count,
                   char** types)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package typePackage;
    std::vector<uint8_t> typeData;
    if (!AddPlainEntries<StrategicView_TerrainTypePackageEntry>(typePackage, typeData, count, types))
        return 2;

    BLP::Package blendPackage;
    std::vector<uint8_t> blendData;
    const uint32_t blendWhite =
        AddPlainTexture(blendPackage, blendData, "StrategicViewBlendWhite", 0xFFFFFFFFu, 0xFFFFFFFFu);
    auto* blend = AddEntry<StrategicView_TerrainBlendPackageEntry>(blendPackage, "StrategicViewBlend", blendWhite);
    blend->m_Textures.PushBack(&blendPackage.m_Textures[blendWhite]);
    // Plain land, water edges and both river kinds: every cell finds it.
    blend->m_BlendType =
        StrategicView_TerrainBlendPackageEntry::BlendType(StrategicView_TerrainBlendPackageEntry::TerrainBlend |
                                                          StrategicView_TerrainBlendPackageEntry::RiverbankChannels |
                                                          StrategicView_TerrainBlendPackageEntry::RiverbankSources);

    BLP::Package cornerPackage;
    std::vector<uint8_t> cornerData;
    const uint32_t cornerWhite =
        AddPlainTexture(cornerPackage, cornerData, "StrategicViewCornerWhite", 0xFFFFFFFFu, 0xFFFFFFFFu);
    auto* corners =
        AddEntry<StrategicView_TerrainBlendCornersPackageEntry>(cornerPackage, "StrategicViewCorners", cornerWhite);
    for (auto& corner : corners->m_pTextures)
        corner = &cornerPackage.m_Textures[cornerWhite];

    const bool written = WriteTexturePackage(typesOut, typePackage, typeData) &&
                         WriteTexturePackage(blendOut, blendPackage, blendData) &&
                         WriteTexturePackage(cornersOut, cornerPackage, cornerData);
    return written ? 0 : 3;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "effects") == 0)
        return WriteEffects(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "cones") == 0)
        return WriteCones(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "walls") == 0)
        return WriteCones(argv[2], argc - 3, argv + 3, true);
    if (argc >= 4 && std::strcmp(argv[1], "blocks") == 0)
        return WriteBlocks(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "units") == 0)
        return WriteUnits(argv[2], argc - 3, argv + 3);
    if (argc >= 6 && std::strcmp(argv[1], "strategic") == 0)
        return WriteStrategic(argv[2], argv[3], argv[4], argc - 5, argv + 5);
    if (argc >= 4 && std::strcmp(argv[1], "fog") == 0)
        return WritePlainEntries<FOWTexturePackageEntry>(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "sprites") == 0)
        return WritePlainEntries<StrategicView_SpritePackageEntry>(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "strategicroutes") == 0)
        return WriteStrategicRoutes(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "routes") == 0)
        return WriteRouteMaterials(argv[2], argc - 3, argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "wonders") == 0)
        return WriteWonders(argv[2], argc - 3, argv + 3);
    if (argc == 6 && std::strcmp(argv[1], "waves") == 0)
        return WriteWaves(argv[2], argv[3], argv[4], argv[5]);
    if (argc >= 4 && std::strcmp(argv[1], "colorkeys") == 0)
        return WriteColorKeys(argv[2], argc - 3, argv + 3);
    if (argc >= 5 && std::strcmp(argv[1], "wondermovie") == 0)
        return WriteWonderMovie(argv[2], argv[3], argc - 4, argv + 4);
    std::fprintf(
        stderr,
        "usage: ArtPackageWriter effects <package file> <effect name>=<definition blob file>|model:<rrggbb> ...\n"
        "       ArtPackageWriter waves <package file> <material name> <delay samples> <delay>\n"
        "       ArtPackageWriter cones <package file> <model name>=<rrggbb> ...\n"
        "       ArtPackageWriter units <package file> <model name>=<rrggbb>@<fire seconds> ...\n"
        "       ArtPackageWriter strategic <terrain-type package> <blend package> <corners package>\n"
        "           <terrain-type entry>=<rrggbb> ...\n"
        "       ArtPackageWriter fog <package file> <fog texture entry>=<rrggbb>[/<rrggbb>] ...\n"
        "       ArtPackageWriter sprites <package file> <strategic-view sprite entry>=<rrggbb> ...\n"
        "       ArtPackageWriter strategicroutes <package file> <strategic-view route entry>=<rrggbb> ...\n"
        "       ArtPackageWriter routes <package file> <route decal material>=<rrggbb> ...\n"
        "       ArtPackageWriter wonders <package file> <element name>:<asset name>=<rrggbb> ...\n"
        "       ArtPackageWriter walls <package file> <model name>=<rrggbb> ...\n"
        "       ArtPackageWriter blocks <package file> <block name>=<rrggbb>@<half width>x<half "
        "depth> ...\n"
        "       ArtPackageWriter colorkeys <package file> <key name>=<rrggbb>@<share> ...\n"
        "       ArtPackageWriter wondermovie <package file> <entry name> <model>=<rrggbb>@<seconds> ...\n");
    return 2;
}
