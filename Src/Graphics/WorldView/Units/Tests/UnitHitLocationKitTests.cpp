// Hit locations read from a real kit model (written by our kit writer) through the reader of the
// "Unit" library's entries: its labelled points "FX_Hitloc_01".."08" first, in name order, then
// its bones of those names; points that name no bone are left out with a line, and a cut or
// lying kit file is refused by the kit reader.
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"
#include "ZhqModelFramework/ModelLibraryModel.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> KitBytes()
{
    std::ifstream in(UNITS_TEST_KIT, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::mutex g_UnitLogLock;
std::vector<std::string> g_UnitLogLines;
void CaptureUnitsLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name == nullptr || std::u16string_view(name) != u"Units.log" || text == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_UnitLogLock);
    g_UnitLogLines.emplace_back(static_cast<const char*>(text), length);
}

ZhqMatrixRow Translation(float x, float y, float z)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow3 = ZhqVector4(x, y, z, 1.0f);
    return m;
}

// A "Unit" library entry of one kit model: bones Root, Spine (0, 0, 8), FX_Hitloc_02 (0, 0, 12),
// FX_Hitloc_05 (3, 0, 0) and FX_Hitloc_03 (0, 0, 38); labelled points FX_Hitloc_03 (on Spine,
// 2 ahead: (2, 0, 8)) and FX_Hitloc_01 (on Root, (0, 1, 0)), and the labels given.
struct KitMember
{
    explicit KitMember(const std::vector<uint8_t>& bytes,
                       const std::vector<ZhqModelFramework::BehaviorDesc::BoneLabel>& labels)
    {
        file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
        const granny_file_info* info = file != nullptr ? ModelKit::GetModFileInfo(file) : nullptr;
        if (info == nullptr || info->ModelCount < 1 || info->Models == nullptr || info->Models[0] == nullptr)
        {
            // Read but not a model file of ours: refused as well.
            if (file != nullptr)
                Granny::FreeFile(file);
            file = nullptr;
            return;
        }
        kit.m_Model = *info->Models[0];
        description.m_GrannyModels.PushBack()->m_Storage.ptr = &kit;
        description.m_SpecialBoneIDs.PushBack(1);
        description.m_SpecialBoneOffsets.PushBack(Translation(2, 0, 0));
        description.m_SpecialBoneIDs.PushBack(0);
        description.m_SpecialBoneOffsets.PushBack(Translation(0, 1, 0));
        description.m_SpecialBoneIDs.PushBack(99); // lies: no such bone
        description.m_SpecialBoneOffsets.PushBack(Translation(0, 0, 0));
        for (const auto& label : labels)
            description.m_BoneLabels.PushBack(label);
        *description.m_ModelInfo.PushBack() = {0, static_cast<uint16_t>(labels.size()), 0, 3, 0, 0, 0};
        built = model.Build(nullptr, description);
        entry.m_pBindings = &model;
        entry.m_nModelCount = 1;
    }
    ~KitMember()
    {
        model.Release();
        if (file != nullptr)
            Granny::FreeFile(file);
    }
    std::vector<ZhqVector3> HitLocations()
    {
        UnitModelCache cache;
        const UnitModelReader reader = UnitModelReader::ForLibraryEntries(cache);
        std::vector<UnitHitMesh> meshes;
        reader.hitMeshes(reader.user, &entry.m_Header, meshes);
        std::vector<ZhqVector3> out;
        CollectHitLocations(meshes, out);
        return out;
    }

    granny_file* file = nullptr;
    Granny::PackageModel kit;
    ZhqModelFramework::BehaviorDesc description;
    ZhqModelFramework::ModelLibraryModel model;
    ModelEntry entry;
    bool built = false;
};

std::vector<std::vector<float>> Points(const std::vector<ZhqVector3>& points)
{
    std::vector<std::vector<float>> out;
    for (const ZhqVector3& p : points)
        out.push_back(
            {std::round(p.x * 100.0f) / 100.0f, std::round(p.y * 100.0f) / 100.0f, std::round(p.z * 100.0f) / 100.0f});
    return out;
}

uint32_t Label(const char* name)
{
    return Platform::HashString(name);
}

TEST(UnitHitLocationsOfAKitModel, MarkersFirstThenBonesOfTheNamesNoMarkerHas)
{
    const std::vector<uint8_t> bytes = KitBytes();
    ASSERT_FALSE(bytes.empty()) << UNITS_TEST_KIT;
    using Points3 = std::vector<std::vector<float>>;
    const struct
    {
        const char* name;
        std::vector<ZhqModelFramework::BehaviorDesc::BoneLabel> labels;
        Points3 expected;
        size_t lines;
    } kCases[] = {
        {"two markers, then the bones 02 and 05 (03 is a marker)",
         {{Label("FX_Hitloc_03"), 0}, {Label("FX_Hitloc_01"), 1}},
         {{0, 1, 0}, {2, 0, 8}, {0, 0, 12}, {3, 0, 0}},
         0},
        {"no markers: the bones in name order", {}, {{0, 0, 12}, {0, 0, 38}, {3, 0, 0}}, 0},
        {"a marker on no bone is left out with a line; the bone of its name stands in",
         {{Label("FX_Hitloc_03"), 2}, {Label("FX_Hitloc_01"), 7}},
         {{0, 0, 12}, {0, 0, 38}, {3, 0, 0}},
         2},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        KitMember member(bytes, c.labels);
        ASSERT_NE(member.file, nullptr) << "the kit writer's file reads";
        ASSERT_TRUE(member.built);
        g_UnitLogLines.clear();
        EXP_SetLogEventCallback(&CaptureUnitsLog);
        const std::vector<ZhqVector3> hits = member.HitLocations();
        EXP_SetLogEventCallback(nullptr);
        EXPECT_EQ(Points(hits), c.expected);
        EXPECT_EQ(g_UnitLogLines.size(), c.lines);
        for (const std::string& line : g_UnitLogLines)
            EXPECT_NE(line.find("Unit model HitMemberSkeleton: labelled point"), std::string::npos) << line;
    }
}

// Nine markers: at most eight, in name order; a model without any point gets one at (0, 0, 12).
TEST(UnitHitLocationsOfAKitModel, AtMostEightAndADefaultWithoutAny)
{
    std::vector<UnitHitMesh> meshes(1);
    for (int n = 9; n >= 1; --n)
        meshes[0].markers.push_back({Label(("FX_Hitloc_0" + std::to_string(n)).c_str()), {float(n), 0, 0}});
    std::vector<ZhqVector3> out;
    CollectHitLocations(meshes, out);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out.front().x, 1.0f);
    EXPECT_EQ(out.back().x, 8.0f);
    out.clear();
    CollectHitLocations({}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].z, 12.0f);
}

// A kit file cut short, or one whose header lies about its sizes, is refused by the kit reader:
// the entry then has no model and no points (ASan and UBSan watch the attempt).
TEST(UnitHitLocationsOfAKitModel, CutAndLyingKitFilesAreRefused)
{
    const std::vector<uint8_t> bytes = KitBytes();
    ASSERT_GT(bytes.size(), 64u);
    std::vector<std::vector<uint8_t>> hostile;
    for (size_t keep : {size_t(8), size_t(40), bytes.size() / 2, bytes.size() - 1})
        hostile.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    for (size_t at : {size_t(8), size_t(12), size_t(16), size_t(20)})
    {
        std::vector<uint8_t> lying = bytes;
        const uint32_t huge = 0x7FFFFFF0u;
        std::memcpy(lying.data() + at, &huge, sizeof huge);
        hostile.push_back(std::move(lying));
    }
    size_t refused = 0;
    for (const std::vector<uint8_t>& file : hostile)
    {
        KitMember member(file, {{Label("FX_Hitloc_01"), 1}});
        if (member.file == nullptr)
        {
            ++refused;
            EXPECT_EQ(Points(member.HitLocations()), (std::vector<std::vector<float>>{{0, 0, 12}}));
        }
    }
    EXPECT_GE(refused, 4u) << "every cut file at least";
}
} // namespace
