/*
 * Builds, writes, damages and walks the packages that the entry tests share. The builders add
 * textures and buffers first and then entries that refer to them; Write turns the result into
 * bytes, or into an empty vector on failure. LoadAndWalk loads bytes and hands the package to a
 * walker such as Exercise, which reads through the entries and follows indices and texture
 * pointers only after CheckIndices accepts them. SweepFlippedBytes repeats a load for one damaged
 * byte at a time, at positions chosen by IsSweptByte. What the walk reads is added to a volatile
 * sink so that the reads really happen.
 */
#include "EntryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <string>

#include "BLP/Package/Hash.h"
#include "Platform/TextHash.h"
#include "PackageTool/PackageAssembler.h"
#include "Serialization/Package/PackageFormat.h"
#include "BLP/Tests/UserDataTestKinds.h"

namespace EntryTest
{
namespace
{
// The value is allocated with a plain new and belongs to no one until the caller passes it to
// AddValue; from then on it goes when the package is destroyed. The name stays a pointer to a
// string made by the pool, which must outlive the value.
template <class V> V* Named(ValueTest::StringPool& strings, const char* name)
{
    V* value = new V();
    value->m_pParamName = strings.Make(name);
    return value;
}

// Sets the limits for every index in the sample: textures 0 and 1, vertex buffer 0 and index
// buffer 0. It must run before any entry takes the address of a texture, since adding a texture
// later could move the array.
void AddResources(BLP::Package& package)
{
    for (const char* name : {"diffuse", "cube"})
    {
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(name);
        // The hash is filled in beside the name because the walk reads the hash, not the name,
        // from a referenced texture.
        texture.m_nNameHash = BLP::HashName(name);
    }
    package.m_VBs.PushBack()->m_nVertexCount = 4;
    package.m_IBs.PushBack()->m_nIndexCount = 6;
}

// Fills each part of a landmark with values that differ from one another, so that fields swapped
// or shifted in storage show up in the tests. The numbers are repeated as expectations in the
// round-trip tests, so the two must change together.
void FillLandmark(LandmarkPackageEntry& landmark, ValueTest::StringPool& strings)
{
    DecalDesc& decal = *landmark.m_DecalDescs.PushBack();
    decal.nModelIndex = 1;
    decal.fDecalPriority = 0.5f;
    decal.kAABB = ZhqRect{{-1.0f, -2.0f}, {3.0f, 4.0f}};
    decal.nIndices = 6;
    decal.nBaseColorTexIndex = 0;
    decal.bSpecIsBigData = true;
    // Adding this element may move the array, so the reference to the first decal must not be used
    // from here on.
    DecalDesc& second = *landmark.m_DecalDescs.PushBack();
    second.nIndexInModel = 2;
    second.nHeightmapTexIndex = 1;

    ObstructionProfileGeometry& obstruction = landmark.m_Obstruction;
    // The outline and the triangle list get the same three corners but keep separate arrays, each
    // with its own indices.
    for (ZhqVector2 v : {ZhqVector2{0, 0}, ZhqVector2{1, 0}, ZhqVector2{0, 1}})
    {
        obstruction.m_PolygonVertices.PushBack(v);
        obstruction.m_TriangleVertices.PushBack(v);
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Gives the closed outline {0,1}, {1,2}, {2,0} and the single triangle 0, 1, 2.
        obstruction.m_PolygonIndices.PushBack(TZhqUInt2{i, (i + 1) % 3});
        obstruction.m_TriangleIndices.PushBack(uint16_t(i));
    }

    for (const char* name : {"Flag", "Smoke"})
    {
        AttachmentPointCookData& point = *landmark.m_AttachmentPointCookData.PushBack();
        point.m_pName = strings.Make(name);
        auto* height = Named<BLP::FloatValue>(strings, "Height");
        // Flag gets a height of 2 and Smoke a height of 3, so a mix-up of the two value sets can
        // be seen.
        height->m_fValue = name[0] == 'F' ? 2.0f : 3.0f;
        point.m_ValueSet.AddValue(height);
    }

    ZhqModel::ContainerDesc& model = *landmark.m_ModelDesc.PushBack();
    model.m_AssetClassName.Assign("Landmark");
    model.m_AssetStates.PushBack(0x1234u);
    model.m_UserData.Add(UserDataTest::MakeDerived(1, 0.25f, 0));
    ZhqModel::ContainerDesc::Material& material = *model.m_Materials.PushBack();
    material.m_UserData.Add(UserDataTest::MakeBase(0, 1.5f));
    ZhqModel::ContainerDesc::Mesh& mesh = *model.m_Meshes.PushBack();
    // The counts agree with the arrays: one group for the mesh, one mesh for the model, and a
    // group that uses material 0, the only one.
    mesh.m_nGroupCount = 1;
    model.m_PrimGroups.PushBack()->m_nMaterialID = 0;
    model.m_Models.PushBack()->m_nMeshCount = 1;

    ZhqModelFramework::BehaviorDesc& behavior = *landmark.m_BehaviorDesc.PushBack();
    behavior.m_Timelines.Name.Assign("Idle");
    behavior.m_SpecialBoneIDs.PushBack(7);
    behavior.m_nReserved = 9;
    landmark.m_ModelAABBs.PushBack(ZhqBoundBox{{0, 0, 0}, {1, 2, 3}});
    landmark.m_AssetStateNames.PushBack(Platform::HashString("Built"));
}
} // namespace

// Adds seven entries, among them a landmark left empty and a colour key without a texture, so that
// null references are stored as well as real ones. The resources come first because the entries
// below point into them.
void BuildSample(BLP::Package& package, ValueTest::StringPool& strings)
{
    AddResources(package);
    FillLandmark(*MakeEntry<LandmarkPackageEntry>(package, "Tower"), strings);
    MakeEntry<LandmarkPackageEntry>(package, "Empty");
    auto* block = MakeEntry<CityBlockPackageEntry>(package, "Block");
    block->m_eShape = 12;
    block->m_DecalDescs.PushBack()->nVBIndex = 0;

    auto* dawn = MakeEntry<GameEnvironmentPackageEntry>(package, "Dawn");
    // This is the address of an element, so m_Textures must not grow after this point.
    dawn->m_pCube = &package.m_Textures[1];
    dawn->m_vSunDirection = ZhqVector3{0.0f, -1.0f, 0.5f};
    dawn->m_vSunIntensity = ZhqVector3{2.0f, 1.5f, 1.0f};
    // The 28 coefficients are written as one run of floats from R0, the same way the round-trip
    // test reads them back.
    float* coefficient = &dawn->m_kSHCoeffs.R0[0];
    for (uint32_t i = 0; i < 28; ++i)
        coefficient[i] = 0.125f * float(i + 1);

    MakeEntry<ColorKeySystem::PackageEntry>(package, "KeyNone");
    MakeEntry<ColorKeySystem::PackageEntry>(package, "KeyTex")->pTexture = &package.m_Textures[0];

    auto* lamp = MakeEntry<LightPackageEntry>(package, "Lamp");
    lamp->m_nClassNameHash = Platform::HashString("Generic_PointLight");
    auto* color = Named<BLP::RGBValue>(strings, "Color");
    color->m_Value = ZhqVector3{255.0f, 128.0f, 0.0f};
    lamp->m_ValueSet.AddValue(color);
    auto* intensity = Named<BLP::FloatValue>(strings, "Intensity");
    intensity->m_fValue = 2.0f;
    lamp->m_ValueSet.AddValue(intensity);
    auto* radius = Named<BLP::FloatValue>(strings, "Radius");
    radius->m_fValue = 40.0f;
    lamp->m_ValueSet.AddValue(radius);
}

// The landmark needs the textures and buffers even on its own: its decals index them, and
// CheckIndices would refuse it without them.
void BuildLandmarkOnly(BLP::Package& package, ValueTest::StringPool& strings)
{
    AddResources(package);
    FillLandmark(*MakeEntry<LandmarkPackageEntry>(package, "Tower"), strings);
}

// Runs a fixture script that writes a package to a temporary file, and returns the file's bytes.
// Every failure, whether of the temporary file, the script or the reading, shows up as an empty
// vector, so callers must test for that.
std::vector<uint8_t> RunPythonWriter(const char* script)
{
    std::vector<uint8_t> bytes;
    char path[] = "/tmp/blp_entry_package_XXXXXX";
    // mkstemp replaces the X characters in place, which is why the path is a writable array. It
    // also creates the file, so the name is taken before the script starts.
    const int fd = mkstemp(path);
    if (fd < 0)
        return bytes;
    // Only the name is needed: the script gets the path and opens the file itself.
    close(fd);
    const std::string root = AUREVANT_SOURCE_DIR;
    const std::string command = "python3 '" + root + "/Libs/BLP/Entries/Tests/Fixtures/" + script + "' '" + root +
                                "/Tools/PackageTool' '" + root + "/Libs/BLP/Tests/Fixtures' " + path;
    // After a non-zero exit status the file is not read, so half-written output never reaches a
    // test.
    if (std::system(command.c_str()) == 0)
    {
        if (FILE* file = std::fopen(path, "rb"))
        {
            uint8_t buffer[4096];
            size_t got;
            // Appends as many bytes as each read delivered: a file of 10000 bytes comes in as
            // 4096, 4096 and 1808.
            while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
            std::fclose(file);
        }
    }
    unlink(path);
    return bytes;
}

// Gives one string of name@offset items separated by spaces, such as "a@0 b@8". Comparing it whole
// checks the names, offsets, order and number of fields at once.
std::string DescribeFields(const Reflection::TypeInfo* type)
{
    std::string list;
    for (uint32_t i = 0; i < type->fieldCount; ++i)
        list += std::string(i ? " " : "") + type->fields[i].name.m_sz + "@" + std::to_string(type->fields[i].offset);
    return list;
}

// Returns how many damaged copies still loaded. The positions are gathered first and then divided,
// so the parts are nearly equal in loads and not merely in bytes. part must be below parts.
uint32_t SweepFlippedBytes(const std::vector<uint8_t>& bytes, uint32_t part, uint32_t parts,
                           const std::function<bool(const std::vector<uint8_t>&)>& loadAndWalk)
{
    std::vector<size_t> swept;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (IsSweptByte(bytes, i))
            swept.push_back(i);
    }
    uint32_t loads = 0;
    std::vector<uint8_t> damaged = bytes;
    // Neighbouring parts share the same rounded bound, so no position is missed or taken twice.
    // Ten positions in four parts give 0-2, 2-5, 5-7 and 7-10, with the end excluded.
    const size_t end = swept.size() * (part + 1) / parts;
    for (size_t k = swept.size() * part / parts; k < end; ++k)
    {
        const size_t i = swept[k];
        // Inverting all eight bits always changes the byte: 0x00 becomes 0xFF and 0x0F becomes
        // 0xF0.
        damaged[i] = uint8_t(bytes[i] ^ 0xFF);
        loads += loadAndWalk(damaged) ? 1 : 0;
        // Putting the byte back keeps each copy wrong in exactly one place without copying the
        // whole vector again.
        damaged[i] = bytes[i];
    }
    return loads;
}

// Takes every byte outside the type layouts and one in 61 inside them. With layouts starting at
// 1000, positions 1000, 1061 and 1122 are taken. The header is read from bytes itself, so pass the
// intact package, at least as long as preamble and header, and not a damaged or shortened copy.
bool IsSweptByte(const std::vector<uint8_t>& bytes, size_t at)
{
    Serialization::PackageHeader header;
    std::memcpy(&header, bytes.data() + sizeof(Serialization::PackagePreamble), sizeof(header));
    const auto& layouts = header.stripes[Serialization::PackageHeader::kTypeInfoStripe];
    // Widening before the addition keeps the end of the stripe from wrapping round in a narrower
    // type.
    const bool inLayouts = at >= layouts.uiStart && at < size_t(layouts.uiStart) + layouts.uiSize;
    return !inLayouts || (at - layouts.uiStart) % 61 == 0;
}

// Registers the descriptors itself, so a caller can write without doing so first. On failure the
// reason goes to stderr and the result is empty.
std::vector<uint8_t> Write(const void* root, const Reflection::TypeInfo* type,
                           const PackageTool::AssembleOptions& options)
{
    BLP::RegisterEntryDescriptors();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, root, type, options, &error))
    {
        std::fprintf(stderr, "writing the %s package failed: %s\n", type->name.m_sz, error.c_str());
        // Drops whatever the assembler may have put there before it failed, so that empty always
        // means failure.
        bytes.clear();
    }
    return bytes;
}

std::vector<uint8_t> Write(const BLP::Package& package)
{
    return Write(&package, Serialization::GetTypeInfo<BLP::Package>(), {});
}

// Written once and shared by the sweeps through a const reference; SweepFlippedBytes therefore
// damages its own copy.
const std::vector<uint8_t>& LandmarkOnlyBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        ValueTest::StringPool strings;
        BLP::Package package;
        BuildLandmarkOnly(package, strings);
        return Write(package);
    }();
    return s_bytes;
}

// The walker runs only on a package that loaded, and false means the bytes were refused. The same
// LoadedPackage can be passed again for the next load, as the sweeps do.
bool LoadAndWalk(PackageTest::LoadedPackage& loaded, const uint8_t* bytes, size_t size,
                 void (*walk)(const BLP::Package& package))
{
    if (!loaded.Load(bytes, size))
        return false;
    walk(*loaded.Get());
    return true;
}

// Checks each row with EXPECT, so one wrong descriptor does not hide the rest. Each row needs a
// type that is not null.
void ExpectDescriptors(const DescriptorRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DescriptorRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.type->name.m_sz, row.name);
        EXPECT_EQ(row.type->size, row.size);
        EXPECT_EQ(row.type->traits, row.traits);
        EXPECT_EQ(row.type->base, row.base);
        EXPECT_EQ(DescribeFields(row.type), row.fields);
        // Compares addresses: the registry must return this very descriptor, not another one of
        // the same name.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(row.type->name), row.type)
            << "registered by name";
        if (row.traits == Reflection::TRAIT_POLYMORPHIC)
        {
            EXPECT_NE(row.type->operations, nullptr) << "virtual table captured";
        }
    }
}

namespace
{
// Volatile accesses may not be optimised away, so the values added here have to be read from the
// package, where a sanitizer can notice a bad address.
volatile uint64_t g_sink = 0;

// A damaged float may be anything: read its bits, never convert it.
uint64_t Bits(float value)
{
    // Converting a NaN or an out-of-range float to an integer is undefined, while copying its
    // bytes works for any pattern; 1.0f gives 0x3F800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void Touch(const ZhqModel::UserDataCollection& collection)
{
    // The lookup may find nothing, as when the collection is empty, and then there is no object to
    // read.
    if (const UserDataTest::BaseKind* base = collection.Find<UserDataTest::BaseKind>())
        g_sink = g_sink + base->m_nTexture;
    ZhqModel::BigDataDependencyList list;
    BLP::ExtensibleCollection::CollectBigDataDependencies(collection, list);
    g_sink = g_sink + list.Size();
    list.Release();
}

// Names, values and user data are read before the index check because they use no index into
// another array. Everything after the check follows indices and depends on it.
void ExerciseLandmark(const BLP::Package& package, const LandmarkPackageEntry& landmark)
{
    for (const ZhqModel::ContainerDesc& model : landmark.m_ModelDesc)
    {
        g_sink = g_sink + model.m_AssetClassName.Length() + model.m_AssetStates.Size();
        Touch(model.m_UserData);
        for (const auto& material : model.m_Materials)
            Touch(material.m_UserData);
        for (const auto& mesh : model.m_Meshes)
            Touch(mesh.m_UserData);
        for (const auto& part : model.m_Models)
            Touch(part.m_UserData);
        for (const auto& group : model.m_PrimGroups)
            Touch(group.m_UserData);
    }
    for (const AttachmentPointCookData& point : landmark.m_AttachmentPointCookData)
    {
        g_sink = g_sink + Bits(point.m_ValueSet.GetFloat("Height", 0.0f));
        if (point.m_pName)
            g_sink = g_sink + point.m_pName->Length();
    }
    // A damaged package may load with indices that name nothing. Such a landmark is left here,
    // before the first index is used.
    if (!landmark.CheckIndices(package))
        return;
    for (const DecalDesc& decal : landmark.m_DecalDescs)
    {
        g_sink = g_sink + package.m_VBs[decal.nVBIndex].m_nVertexCount + package.m_IBs[decal.nIBIndex].m_nIndexCount;
        for (uint32_t texture :
             {decal.nBaseColorTexIndex, decal.nHeightmapTexIndex, decal.nSpecTexIndex, decal.nFOWColorTexIndex})
        {
            // The check accepts UINT32_MAX as no texture, so it has to be skipped here; used as an
            // index it would run far past the array.
            if (texture != UINT32_MAX)
                g_sink = g_sink + package.m_Textures[texture].m_nNameHash;
        }
    }
    ObstructionProfileGeometry::View view;
    ObstructionProfileGeometry::MakeView(view, landmark.m_Obstruction);
    // CheckIndices has already held each triangle index against the number of triangle vertices,
    // so the nested lookup stays within the array.
    for (uint32_t i = 0; i < view.nTriangleIndices; ++i)
        g_sink = g_sink + Bits(view.pTriangleVertices[view.pTriangleIndices[i]].x);
    for (uint32_t i = 0; i < view.nPolygonIndices; ++i)
        g_sink = g_sink + Bits(view.pPolygonVertices[view.pPolygonIndices[i].j].y);
}
} // namespace

// Takes any package that loaded, damaged or not, and also one built on the heap. Entries are told
// apart by descriptor before any cast.
void Exercise(const BLP::Package& package)
{
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        if (entry == nullptr)
            continue;
        const Reflection::TypeInfo* type = entry->GetTypeInfo();
        String::Global name;
        entry->GetTypeName(name);
        g_sink = g_sink + entry->m_Name.Length() + type->size;
        // The class itself or one derived from it is accepted, so a city block is walked as a
        // landmark too. The other classes below are matched exactly.
        const auto derives = [type](const Reflection::TypeInfo* kind) {
            return type == kind || type->IsDerivedFrom(kind);
        };
        if (derives(Serialization::GetTypeInfo<LandmarkPackageEntry>()))
            ExerciseLandmark(package, *static_cast<const LandmarkPackageEntry*>(entry));
        if (type == Serialization::GetTypeInfo<GameEnvironmentPackageEntry>())
        {
            const auto& environment = *static_cast<const GameEnvironmentPackageEntry*>(entry);
            // The order matters: the check first proves that the pointer is null or names a
            // texture of this package, then null is ruled out, and only then is the texture read.
            if (environment.CheckIndices(package) && environment.m_pCube)
                g_sink = g_sink + environment.m_pCube->m_nNameHash;
        }
        if (type == Serialization::GetTypeInfo<ColorKeySystem::PackageEntry>())
        {
            const auto& key = *static_cast<const ColorKeySystem::PackageEntry*>(entry);
            if (key.CheckIndices(package) && key.pTexture)
                g_sink = g_sink + key.pTexture->m_nNameHash;
        }
        if (type == Serialization::GetTypeInfo<LightPackageEntry>())
        {
            const auto& light = *static_cast<const LightPackageEntry*>(entry);
            g_sink = g_sink + Bits(light.m_ValueSet.GetFloat("Radius", 0.0f)) +
                     Bits(light.m_ValueSet.GetRGB("Color", ZhqVector3{}).x);
        }
    }
}
} // namespace EntryTest
