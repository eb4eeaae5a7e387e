// The effect library over effect packages written by our writer and loaded by the package
// loader: the effect records parsed from the values (placements checked against an independent
// script), the package sets and their particle blobs, the name lookups of the particle system,
// and hostile values and blob ids.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "BLP/Values/ValueKinds.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/TextHash.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace VFXLibraryTests
{
// Runs the Python script through a shell and returns everything it wrote to standard output. The
// result is empty when the pipe cannot be opened, and the exit status is not read, so a script
// that fails shows up only in the checks that use its output.
std::string RunFixture(const std::string& arguments)
{
    const std::string command = "python3 '" LIBRARIES_FIXTURES_DIR "/effect_fixtures.py' " + arguments;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        // fread may return less than a full buffer and adds no terminator, so exactly n bytes are
        // appended. A count of zero ends the loop.
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Asks the script for a particle definition of the given version, printed as hex text, and turns
// that text back into bytes.
std::vector<uint8_t> DefinitionBlob(uint32_t version)
{
    const std::string hex = RunFixture("blob " + std::to_string(version));
    std::vector<uint8_t> bytes;
    // Two digits make one byte, and a last character without a partner, such as a line end, is
    // left out: "0aff" plus a line end has 5 characters, so i takes 0 and 2 and two bytes result.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The expected matrix for a placement, computed by the script and so independent of the library
// under test. Angles are in degrees, as in the effect values.
ZhqMatrixRow PlacementOf(float rx, float ry, float rz, float ox, float oy, float oz)
{
    char arguments[128];
    // Each %g prints at most 12 characters, so "matrix" and six numbers with their spaces need at
    // most 6 + 6 * 13 = 84 characters and fit the buffer.
    std::snprintf(arguments, sizeof(arguments), "matrix %g %g %g %g %g %g", double(rx), double(ry), double(rz),
                  double(ox), double(oy), double(oz));
    const std::string text = RunFixture(arguments);
    float v[16] = {};
    const char* cursor = text.c_str();
    for (float& value : v)
    {
        char* end = nullptr;
        // strtof skips the white space between numbers and sets end behind the one it read. Where
        // no number follows, it yields 0 and leaves end at the cursor, so output that is cut short
        // fills the rest of the matrix with zeros.
        value = std::strtof(cursor, &end);
        cursor = end;
    }
    // The sixteen numbers are taken row by row, four to a row.
    return ZhqMatrixRow{
        {v[0], v[1], v[2], v[3]}, {v[4], v[5], v[6], v[7]}, {v[8], v[9], v[10], v[11]}, {v[12], v[13], v[14], v[15]}};
}

// Compares two matrices element by element with an absolute tolerance, because the script and the
// library reach their numbers by different arithmetic. EXPECT is used so that one run reports all
// differing elements.
void ExpectNear(const ZhqMatrixRow& a, const ZhqMatrixRow& b)
{
    for (int r = 0; r < 4; ++r)
    {
        // The row is read as an array starting at x, which relies on its four floats lying next to
        // each other.
        const float* x = &a.Row(r).x;
        const float* y = &b.Row(r).x;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(x[c], y[c], 1e-5f) << "row " << r << " column " << c;
    }
}

// One effect as a test writes it: its values, blob ids, and whether the package owns it
// (internal) and maps it by name.
struct EffectRow
{
    using Floats = std::vector<std::pair<const char*, float>>;
    using Bools = std::vector<std::pair<const char*, bool>>;
    // The defaults let a test write just a name, as in Add({"FX_Plain"}). The arguments are
    // positional, so a test that sets the last two flags must spell out everything before them.
    EffectRow(std::string effect, Floats numbers = {}, Bools flags = {}, const char* time = nullptr,
              std::vector<uint32_t> ids = {}, bool owned = true, bool named = true)
        : name(std::move(effect)), floats(std::move(numbers)), bools(std::move(flags)), timeOfDay(time),
          blobs(std::move(ids)), internal(owned), mapped(named)
    {
    }

    std::string name;
    // Names are kept as plain pointers and not copied, so they must live until the row has been
    // added; the tests pass literals.
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, bool>> bools;
    // Null writes no TimeOfDay value at all, which leaves the choice of the default to the
    // library.
    const char* timeOfDay = nullptr;
    // Positions in the package's blob list, written unchecked so that a test can store one that is
    // out of range.
    std::vector<uint32_t> blobs;
    bool internal = true;
    bool mapped = true;
};

class EffectPackage
{
public:
    // The entry descriptors are registered before any package is assembled. The builder is
    // constructed on m_package, so m_package has to stay declared ahead of m_build.
    EffectPackage() : m_build(m_package) { BLP::RegisterEntryDescriptors(); }

    ResourceTest::PackageBuilder& Build() { return m_build; }
    // A row that is both mapped and internal becomes two separate entries with the same content,
    // one in each list. The library therefore parses such an effect twice, which is why the tests
    // below expect its warnings two times.
    void Add(const EffectRow& row)
    {
        if (row.mapped)
        {
            VFXPackageEntry* entry = Make(row);
            BLP::Package::EntryMap& element = *m_package.m_Entries.PushBack();
            // The map key repeats the hash stored in the entry, and both come from the row's name.
            element.nNameHash = entry->m_nNameHash;
            element.pEntry = entry;
        }
        if (row.internal)
            m_package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(Make(row)));
    }
    std::vector<uint8_t> File()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // ASSERT cannot be used in a function that returns a value, so a failed assembly marks the
        // test as failed and the code carries on with whatever bytes there are.
        EXPECT_TRUE(
            PackageTool::AssemblePackage(bytes, &m_package, Serialization::GetTypeInfo<VFXPackage>(), {}, &error))
            << error;
        return m_build.File(bytes);
    }

private:
    BLP::PackageString* Text(const char* text)
    {
        // Each string has its own allocation, so the pointers already stored in values stay valid
        // while the vector grows. They live as long as this object, which must therefore outlast
        // the call to File.
        m_strings.push_back(std::make_unique<BLP::PackageString>(text));
        return m_strings.back().get();
    }
    // Creates a value of kind V with its name set. The caller fills in the content, since each
    // kind keeps it in a field of its own.
    template <class V> V* Value(const char* name)
    {
        auto* value = new V();
        value->m_pParamName = Text(name);
        return value;
    }
    VFXPackageEntry* Make(const EffectRow& row)
    {
        auto* entry = new VFXPackageEntry();
        entry->m_Name.Assign(row.name.c_str());
        entry->m_nNameHash = BLP::HashName(row.name.c_str());
        entry->m_nAssetNameHash = entry->m_nNameHash;
        // The list a value stands in decides its kind, whatever its name. This is how "Scale" can
        // be written as a bool.
        for (const auto& [name, number] : row.floats)
        {
            auto* value = Value<BLP::FloatValue>(name);
            value->m_fValue = number;
            entry->m_ValueSet.AddValue(value);
        }
        for (const auto& [name, flag] : row.bools)
        {
            auto* value = Value<BLP::BoolValue>(name);
            value->m_bValue = flag;
            entry->m_ValueSet.AddValue(value);
        }
        if (row.timeOfDay != nullptr)
        {
            auto* value = Value<BLP::StringValue>("TimeOfDay");
            value->m_pValue = Text(row.timeOfDay);
            entry->m_ValueSet.AddValue(value);
        }
        for (uint32_t id : row.blobs)
            entry->m_BlobIDs.PushBack(id);
        return entry;
    }

    VFXPackage m_package;
    ResourceTest::PackageBuilder m_build;
    std::vector<std::unique_ptr<BLP::PackageString>> m_strings;
};

struct VFXLibraryTest : ResourceTest::LibraryFixture<VFXLibrary>
{
    // Writes the file, loads it and returns its record for the tests to check. The wait has to
    // come before the files are closed and the record is looked up, because loads may still be
    // running when LoadPackages returns.
    BLP::PackageRecord* Pass(const std::vector<uint8_t>& file, const char* name = "effects.blp")
    {
        LoaderTest::WriteBytes(folder.File(name), file);
        const std::u16string path = folder.Wide(name);
        // The list points into path, so path must stay alive while the loader uses it.
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        // The record is looked up by the hash of the same wide path that was passed to the loader.
        return loader.FindRecord(BLP::HashPath(path.c_str()));
    }
    VFXEntry* Entry(const char* name) { return VFXEntry::FromHeader(library.FindEntry(name)); }
    // Looks an effect up through its package. The record must not be null, so the tests assert
    // that first.
    const VFXEffectRecord* Internal(const BLP::PackageRecord* record, const char* name)
    {
        return library.FindEffect(record->m_pHeaderObject, name, uint32_t(std::strlen(name)));
    }
};

TEST_F(VFXLibraryTest, EffectRecordsTakeTheirValuesOrTheDefaults)
{
    EffectPackage effects;
    effects.Add({"FX_Plain"});
    effects.Add({"FX_Soft",
                 {{"Scale", 2.0f},
                  {"VisibilityRadius", 10.0f},
                  {"SoftParticles_FadeBias", 0.5f},
                  {"SoftParticles_FadeDistance", 4.0f}},
                 {{"SoftParticles_Enabled", true}, {"ApplyLocalScale", false}, {"ForceParticlesToNearPlane", true}},
                 "Night"});
    // Soft particles switched on without a bias give 0, while an effect that leaves them off keeps
    // a bias of 1.
    effects.Add({"FX_SoftUnset", {}, {{"SoftParticles_Enabled", true}}});
    effects.Add({"FX_Ignored", {{"SoftParticles_FadeBias", 0.5f}}}); // read only when enabled
    effects.Add({"FX_WrongKind", {}, {{"Scale", true}}});            // a bool is no scale
    BLP::PackageRecord* record = Pass(effects.File());
    ASSERT_NE(record, nullptr);

    struct Case
    {
        const char* name;
        float scale, radius;
        const char* timeOfDay;
        uint8_t localScale, localOrientation, nearPlane;
        float bias, inverseDistance;
    };
    // FX_Soft stores a fade distance of 4, and the record holds its inverse, 1 / 4 = 0.25. The
    // rows without a usable distance expect 1e8.
    const Case cases[] = {
        {"FX_Plain", 1.0f, 32.0f, "All", 1, 1, 0, 1.0f, 1e8f},
        {"FX_Soft", 2.0f, 10.0f, "Night", 0, 1, 1, 0.5f, 0.25f},
        {"FX_SoftUnset", 1.0f, 32.0f, "All", 1, 1, 0, 0.0f, 1e8f},
        {"FX_Ignored", 1.0f, 32.0f, "All", 1, 1, 0, 1.0f, 1e8f},
        {"FX_WrongKind", 1.0f, 32.0f, "All", 1, 1, 0, 1.0f, 1e8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VFXEntry* entry = Entry(c.name);
        ASSERT_NE(entry, nullptr);
        const VFXEffectRecord* owned = Internal(record, c.name);
        ASSERT_NE(owned, nullptr);
        // Both copies of the effect must agree: the one in the library entry and the package's
        // own. The cast gives both list elements the same pointer type, which the braced list
        // needs.
        for (const VFXEffectRecord* effect : {static_cast<const VFXEffectRecord*>(&entry->m_Effect), owned})
        {
            EXPECT_EQ(effect->fScale, c.scale);
            EXPECT_EQ(effect->fVisibilityRadius, c.radius);
            EXPECT_EQ(effect->nTimeOfDayHash, Platform::HashString(c.timeOfDay));
            EXPECT_EQ(effect->bApplyLocalScale, c.localScale);
            EXPECT_EQ(effect->bApplyLocalOrientation, c.localOrientation);
            EXPECT_EQ(effect->bForceParticlesToNearPlane, c.nearPlane);
            // The soft particle numbers may carry rounding from a division, so they are compared
            // as nearly equal; the values above are taken over unchanged and must match exactly.
            EXPECT_FLOAT_EQ(effect->fSoftParticleFadeBias, c.bias);
            EXPECT_FLOAT_EQ(effect->fSoftParticleInvFadeDistance, c.inverseDistance);
            EXPECT_EQ(effect->mLocalTransform, ZhqMatrixRow::Identity());
            EXPECT_EQ(effect->nAssetNameHash, BLP::HashName(c.name));
        }
        EXPECT_EQ(entry->m_pPackageEntry, entry->m_Header.Resolve());
    }
    loader.UnloadAll();
    EXPECT_TRUE(library.GetPackageSets().empty()) << "the set goes with its package";
}

TEST_F(VFXLibraryTest, PlacementsMatchTheScriptWithTheZAngleNegated)
{
    struct Case
    {
        const char* name;
        float rx, ry, rz, ox, oy, oz;
    };
    // The first three rows turn about one axis each, so a wrong sign or axis shows by itself. The
    // last mixes all angles with an offset, so the order of the steps matters too.
    const Case cases[] = {
        {"FX_RotationX", 90, 0, 0, 0, 0, 0},
        {"FX_RotationY", 0, 90, 0, 0, 0, 0},
        {"FX_RotationZ", 0, 0, 90, 0, 0, 0},
        {"FX_Placed", 30, 45, 60, 1, 2, 3},
    };
    EffectPackage effects;
    for (const Case& c : cases)
        effects.Add({c.name,
                     {{"RotationX", c.rx},
                      {"RotationY", c.ry},
                      {"RotationZ", c.rz},
                      {"OffsetX", c.ox},
                      {"OffsetY", c.oy},
                      {"OffsetZ", c.oz}}});
    Pass(effects.File());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VFXEntry* entry = Entry(c.name);
        // Null ends the test here, so the lookups after the loop can use their entries without
        // another check.
        ASSERT_NE(entry, nullptr);
        ExpectNear(entry->m_Effect.mLocalTransform, PlacementOf(c.rx, c.ry, c.rz, c.ox, c.oy, c.oz));
    }
    // Z turns the other way from X and Y.
    ZhqMatrixRow minus90;
    // The effect stores 90 degrees and the rotation functions take radians, so the expected turn
    // is -1.5707963. This check does not depend on the script.
    ExpectNear(Entry("FX_RotationZ")->m_Effect.mLocalTransform, ZhqMatrixRow::RotationZ(minus90, -1.5707963f));
    ZhqMatrixRow plus90;
    ExpectNear(Entry("FX_RotationX")->m_Effect.mLocalTransform, ZhqMatrixRow::RotationX(plus90, 1.5707963f));
    loader.UnloadAll();
}

TEST_F(VFXLibraryTest, PackageTexturesAreFoundWithOrWithoutThePrefix)
{
    EffectPackage effects;
    effects.Build().Texture("TEXTURE_Smoke", 4, 4, 1);
    effects.Build().Texture("Spark", 4, 4, 1);
    effects.Build().Texture("", 4, 4, 1);
    // This name begins like the first texture's, so a lookup that compares just the beginning
    // could confuse the two.
    effects.Build().Texture("TEXTURE_SmokeTrail", 4, 4, 1);
    effects.Add({"FX_Fire"}); // an internal entry: every texture is made
    BLP::PackageRecord* record = Pass(effects.File());
    ASSERT_NE(record, nullptr);
    const BLP::Package& package = *record->m_pHeaderObject;
    struct Case
    {
        const char* name;
        uint32_t length;
        int texture; // -1: none
    };
    // The length decides how much of the name counts: "Smoke.dds" with length 5 is looked up as
    // "Smoke". The last number of a row is the texture's position in the order of the calls above.
    const Case cases[] = {
        {"Smoke", 5, 0}, {"Smoke.dds", 5, 0}, // the caller cuts before the last '.'
        {"Spark", 5, 1}, {"SmokeTrail", 10, 3},
        {"Smok", 4, -1}, {"TEXTURE_Smoke", 13, -1}, // the prefix is dropped from the package's names only
        {"", 0, -1},
    };
    for (const Case& c : cases)
    {
        // Handles are given out during the load, so the expected number is read from the loaded
        // package.
        const uint16_t expected =
            c.texture < 0 ? 0 : uint16_t(package.m_Textures[uint32_t(c.texture)].m_hGraphicsHandle);
        EXPECT_EQ(VFXLibrary::FindPackageTexture(&package, c.name, c.length), expected) << c.name;
        if (c.texture >= 0)
        {
            // Without this check a texture that was never made would have handle 0 and pass as
            // equal to the result for a failed lookup.
            EXPECT_NE(expected, 0u) << c.name;
        }
    }
    EXPECT_EQ(VFXLibrary::FindPackageTexture(nullptr, "Spark", 5), 0u);
    loader.UnloadAll();
}

TEST_F(VFXLibraryTest, EffectsAreFoundInTheirPackageThenByEntryName)
{
    EffectPackage effects;
    effects.Add({"FX_Fire"});
    // Not being internal, this effect gets no record in the package set, so the set below holds
    // one record and not two.
    effects.Add({"FX_Mapped", {}, {}, nullptr, {}, false, true}); // only a library entry
    BLP::PackageRecord* record = Pass(effects.File());
    ASSERT_NE(record, nullptr);
    const BLP::Package* package = record->m_pHeaderObject;
    ASSERT_EQ(library.GetPackageSets().size(), 1u);
    const VFXPackageSet& set = library.GetPackageSets()[0];
    ASSERT_EQ(set.nRecords, 1u);

    // The length 7 leaves out ".fx". Comparing addresses shows that the package's record wins over
    // the library entry, which was built from the same row and holds equal values.
    EXPECT_EQ(library.FindEffect(package, "FX_Fire.fx", 7), &set.pRecords[0]) << "the package's own record";
    EXPECT_EQ(library.FindEffect(package, "FX_Mapped", 9), &Entry("FX_Mapped")->m_Effect) << "the library entry";
    EXPECT_EQ(library.FindEffect(package, "FX_None", 7), nullptr);
    EXPECT_EQ(library.FindEffect(package, "", 0), nullptr);
    BLP::Package stranger;
    EXPECT_EQ(library.FindEffect(&stranger, "FX_Fire", 7), nullptr) << "a package the library has not loaded";
    // FX_Mapped is a valid library entry, yet it is not returned here: the search by entry name is
    // reached only for a package that has a set in the library.
    EXPECT_EQ(library.FindEffect(&stranger, "FX_Mapped", 9), nullptr);
    loader.UnloadAll();
}

TEST_F(VFXLibraryTest, ParticleBlobsArePreparedOncePerPackage)
{
    // The capture has to exist before Pass, since the messages counted below are written during
    // the load.
    ArtTest::LogCapture log;
    EffectPackage effects;
    effects.Build().Blob("fire.pfx", DefinitionBlob(118));
    effects.Build().Blob("old.pfx", DefinitionBlob(117));
    effects.Add({"FX_Fire", {}, {}, nullptr, {0, 1}});
    effects.Add({"FX_Warning"});
    // The bad id comes first, so the test also shows that the good id after it is still taken.
    effects.Add({"FX_Hostile", {{"RotationZ", std::nanf("")}, {"Scale", INFINITY}}, {}, nullptr, {0xFFFFFFFFu, 0}});
    BLP::PackageRecord* record = Pass(effects.File());
    ASSERT_NE(record, nullptr);
    BLP::Package& package = *record->m_pHeaderObject;

    // The offset, 772 bytes, is where the tests read the matrix in both blobs, whichever version
    // they have.
    const size_t matrixAt = 16 + 272 + 484;
    auto matrixOf = [&](uint32_t blob) {
        ZhqMatrixRow m;
        // The bytes are copied out because 772 is no multiple of 16, so the matrix may lie at an
        // address that does not suit its type.
        std::memcpy(&m, static_cast<const uint8_t*>(package.m_Blobs[blob].GetStorage()) + matrixAt, sizeof(m));
        return m;
    };
    ASSERT_NE(package.m_Blobs[0].GetStorage(), nullptr);
    EXPECT_EQ(matrixOf(0), VFXLibrary::DefinitionAxes()) << "the identity taken into the world's axes";
    EXPECT_EQ(matrixOf(1), ZhqMatrixRow::Identity()) << "another version is not prepared";
    EXPECT_EQ(log.Count(" Effect package 'effects.blp': 1 blobs are no particle definition"), 1u);
    // FX_Fire and FX_Hostile both name blob 0, and a further FinishLoad must not take its matrix
    // through the axes again.
    library.FinishLoad();
    EXPECT_EQ(matrixOf(0), VFXLibrary::DefinitionAxes()) << "prepared once";
    // Blob 0 is counted once although two effects use it, and blob 1 counts although it was not
    // prepared.
    EXPECT_EQ(library.CountUsedBlobs(), 2u);

    const VFXEffectRecord& fire = Entry("FX_Fire")->m_Effect;
    ASSERT_EQ(fire.nBlobNames, 2u);
    EXPECT_STREQ(fire.pBlobNames[1].pName, "old.pfx");
    EXPECT_EQ(fire.pBlobNames[0].nKey, VFXLibrary::MakeBlobKey(record, &package.m_Blobs[0]));
    // The key holds the package's path hash in its upper 32 bits and the blob's name hash in its
    // lower 32, so equal blob names in two packages give different keys.
    EXPECT_EQ(fire.pBlobNames[0].nKey >> 32, record->m_nPathHash);
    EXPECT_EQ(uint32_t(fire.pBlobNames[0].nKey), BLP::HashName("fire.pfx"));

    const VFXEffectRecord& hostile = Entry("FX_Hostile")->m_Effect;
    // A skipped id keeps its empty slot, so the position of a name still matches the position of
    // its id in the entry.
    ASSERT_EQ(hostile.nBlobNames, 2u);
    EXPECT_EQ(hostile.pBlobNames[0].pName, nullptr) << "an id outside the blobs is skipped";
    EXPECT_EQ(hostile.pBlobNames[0].nKey, 0u);
    EXPECT_STREQ(hostile.pBlobNames[1].pName, "fire.pfx");
    // A value that is not finite is treated as if it were missing: the NaN angle leaves the
    // identity and the infinite scale leaves 1.
    EXPECT_EQ(hostile.mLocalTransform, ZhqMatrixRow::Identity());
    EXPECT_EQ(hostile.fScale, 1.0f);
    // The library entry and the package's own record each parse it once.
    EXPECT_EQ(log.Count(" Effect 'FX_Hostile': blob id 4294967295 is outside"), 2u);
    EXPECT_EQ(log.Count(" Effect 'FX_Hostile': \"RotationZ\" is no finite number"), 2u);

    EXPECT_EQ(library.GetWarningEffect(), &Entry("FX_Warning")->m_Effect);
    loader.UnloadAll();
    EXPECT_EQ(library.GetWarningEffect(), nullptr) << "never outlives its package";
    EXPECT_EQ(library.CountUsedBlobs(), 0u);
}

// Resources are made for internal entries. A package with only a mapped entry marks none of any
// kind, yet it still gets a set, with no records in it.
TEST_F(VFXLibraryTest, APackageWithoutInternalEntriesMarksNothing)
{
    EffectPackage effects;
    effects.Build().Texture("TEXTURE_Smoke", 4, 4, 1);
    effects.Build().Blob("fire.pfx", DefinitionBlob(118));
    effects.Add({"FX_Mapped", {}, {}, nullptr, {}, false, true});
    BLP::PackageRecord* record = Pass(effects.File());
    ASSERT_NE(record, nullptr);
    for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
        EXPECT_EQ(CountMarked(*record, kind), 0u) << "kind " << kind;
    // Handle 0 means that the texture was not made.
    EXPECT_EQ(record->m_pHeaderObject->m_Textures[0].m_hGraphicsHandle, 0u);
    ASSERT_EQ(library.GetPackageSets().size(), 1u);
    EXPECT_EQ(library.GetPackageSets()[0].nRecords, 0u);
    EXPECT_EQ(library.CountUsedBlobs(), 0u);
    loader.UnloadAll();
}
} // namespace VFXLibraryTests
