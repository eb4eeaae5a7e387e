// The landmark record kinds are built in the model-vis system's storage from their payloads
// and go with their vises.
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Landmarks/LandmarkModelVisRecords.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisType.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

// Construct builds the record in storage the caller owns and returns that same address. Null
// storage is answered with null for both record kinds, whatever the payload.
TEST(LandmarkModelVisRecords, ConstructCopiesThePayloadAndNullStorageGivesNull)
{
    const uint32_t params[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFFFFu};
    EXPECT_EQ(LandmarkParamVisRecord::Construct(nullptr, params), nullptr);
    LandmarkTransformVisRecord::Payload payload{};
    for (int i = 0; i < 16; ++i)
        payload.transform[i] = static_cast<float>(i) * 0.5f;
    payload.value = 0x1122334455667788ull;
    std::memcpy(payload.params, params, sizeof params);
    EXPECT_EQ(LandmarkTransformVisRecord::Construct(nullptr, &payload), nullptr);

    // One buffer, sized for the transform record, serves both kinds in turn. The 0xAB fill makes a
    // field that Construct leaves unwritten read as garbage, where zeroed memory could pass for a
    // copied value.
    alignas(16) unsigned char storage[sizeof(LandmarkTransformVisRecord)];
    std::memset(storage, 0xAB, sizeof storage);
    const LandmarkParamVisRecord* plain = LandmarkParamVisRecord::Construct(storage, params);
    ASSERT_EQ(static_cast<const void*>(plain), storage);
    EXPECT_EQ(std::vector<uint32_t>(plain->params, plain->params + 9), std::vector<uint32_t>(params, params + 9));
    // This overwrites the parameter record in the same bytes, so plain must not be read from here
    // on.
    const LandmarkTransformVisRecord* placed = LandmarkTransformVisRecord::Construct(storage, &payload);
    ASSERT_NE(placed, nullptr);
    // Element 15 was filled with 15 * 0.5 = 7.5. Checking the last element of each array catches a
    // copy that stops short.
    EXPECT_EQ(placed->transform[15], 7.5f);
    EXPECT_EQ(placed->value, payload.value);
    EXPECT_EQ(placed->params[8], 0xFFFFFFFFu);
}

TEST(LandmarkModelVisRecords, VisesHoldTheirRecordsUntilDestroyed)
{
    Graphics::ModelVisSystem models;
    const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
    ASSERT_TRUE(models.Init(nullptr, nullptr, &desc));
    const uint32_t params[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    LandmarkTransformVisRecord::Payload payload{};
    payload.transform[0] = 2.0f;
    payload.value = 42;
    std::memcpy(payload.params, params, sizeof params);
    Graphics::VisHandle* blocks = LandmarkParamVisRecord::Create(models, 0, params, nullptr, 256);
    Graphics::VisHandle* district = LandmarkTransformVisRecord::Create(models, 0, payload, nullptr);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(district, nullptr);
    const auto* blockRecord = static_cast<const LandmarkParamVisRecord*>(Graphics::ModelVisSystem::FindRecord(blocks));
    const auto* districtRecord =
        static_cast<const LandmarkTransformVisRecord*>(Graphics::ModelVisSystem::FindRecord(district));
    ASSERT_NE(blockRecord, nullptr);
    ASSERT_NE(districtRecord, nullptr);
    EXPECT_EQ(blockRecord->params[0], 9u);
    // One record past blockRecord is the first byte of the 256 extra bytes asked for in Create.
    const auto* room = reinterpret_cast<const unsigned char*>(blockRecord + 1);
    EXPECT_EQ(std::vector<unsigned char>(room, room + 256), std::vector<unsigned char>(256, 0))
        << "the creator's room behind the record, zeroed";
    EXPECT_EQ(districtRecord->transform[0], 2.0f);
    EXPECT_EQ(districtRecord->value, 42u);
    EXPECT_EQ(districtRecord->params[8], 1u);
    // Destroyed with their vises, once (the sanitizer build catches a second free).
    models.DestroyVis(0, blocks, VIS_SOURCE_LOCATION);
    models.DestroyVis(0, district, VIS_SOURCE_LOCATION);
    // The lookups wait for this update, so the test leaves open whether DestroyVis or UpdateVises
    // lets the records go. They also have to run before Reset, while the system still backs the
    // handles.
    models.UpdateVises();
    EXPECT_EQ(Graphics::ModelVisSystem::FindRecord(blocks), nullptr);
    EXPECT_EQ(Graphics::ModelVisSystem::FindRecord(district), nullptr);
    models.Reset();
}

// A landmark vis is drawn only in the views its bounds (the front of its parameter block) reach:
// one outside every view draws in none; before the frame's volumes are set, in every view.
TEST(LandmarkModelVisRecords, ALandmarkOutsideEveryViewIsInNoViewsMask)
{
    CullingVolumeSet volumes;
    volumes.Reset();
    // A plane (a, b, c, d) keeps the points where a*x + b*y + c*z + d >= 0, so the second one, -x
    // + 100 >= 0, means x <= 100. View 0 gets both planes and view 1 just the first, which leaves
    // view 1 open towards positive x.
    const ZhqPlane inFront[2] = {{1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 100.0f}}; // 0 <= x <= 100
    volumes.SetPlanes(0, inFront, 2);
    volumes.SetPlanes(1, inFront, 1); // x >= 0
    LandmarkTransformVisRecord record{};
    // The box goes in as the raw bits of six floats, minimum x, y, z and then maximum x, y, z, in
    // the first six parameters. The vis points at this same record, so each call changes what the
    // next mask sees.
    const auto setBounds = [&record](float x0, float x1) {
        const float bounds[6] = {x0, -5.0f, 0.0f, x1, 5.0f, 8.0f};
        for (int i = 0; i < 6; ++i)
            record.params[i] = std::bit_cast<uint32_t>(bounds[i]);
    };
    Graphics::ModelVis vis;
    vis.Construct(&LandmarkVisuals::LandmarkVisDefinition());
    vis.record = &record;
    ASSERT_NE(vis.definition.viewMask, nullptr);
    const RenderView view{};
    const auto mask = [&] { return vis.definition.viewMask(vis, view); };
    setBounds(-40.0f, -20.0f);
    // This has to be checked before any volumes are set, and it relies on earlier tests having
    // cleared theirs.
    EXPECT_EQ(mask(), ~0u) << "no volumes yet";
    LandmarkVisuals::SetLandmarkCullingVolumes(&volumes);
    EXPECT_EQ(mask(), 0u) << "behind both views";
    setBounds(40.0f, 60.0f);
    EXPECT_EQ(mask(), 0b11u);
    setBounds(140.0f, 160.0f);
    // The nearest face gives -140 + 100 = -40, outside view 0's second plane, so bit 0 is clear.
    // View 1 has no such plane and keeps bit 1.
    EXPECT_EQ(mask(), 0b10u);
    // The volumes are a local of this test, while the pointer to them is held outside it. Left
    // set, it would dangle for later mask calls.
    LandmarkVisuals::SetLandmarkCullingVolumes(nullptr);
    vis.record = nullptr;
}
