/*
 * Tests the drawing of effect models at two levels. Free functions that blend colour curves, fill
 * shader blocks and order records are checked directly on plain arrays and hand-made records. The
 * fixture tests build effect models in a real vis system, either through CreateEffectModel or
 * through a host that also serves a VisualEffectSystem. There the order is to create or post
 * first, then run Frame(), and then read the instances or the record, because the tests look for
 * posted changes after a frame has applied them.
 */
#include "BLP/Entries/ModelUserData.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelInstanceGroup.h"
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace VFXModelVisTests
{
using namespace Graphics;
using VFXTesting::Hash;

// Returns a zeroed record at full progress. The three tint channels differ, so a writer that swaps
// or shifts them is caught by the comparisons in the block tests.
VFXModelVis PlainRecord()
{
    VFXModelVis record{};
    record.progress = 1.0f;
    record.tint[0] = 0.25f, record.tint[1] = 0.5f, record.tint[2] = 0.75f;
    return record;
}

// The expected values follow from a position of progress * (count - 1) along the colours. With
// three colours, 0.25 gives position 0.5, halfway from {0,0,0,0} to {1,2,3,4}, which is
// {0.5,1,1.5,2}. Likewise 0.75 gives 1.5, and halfway from {1,2,3,4} to {3,2,1,0} is {2,2,2,2}.
TEST(VFXModelCurves, CurvesBlendEvenlyOverProgressAndEndOnTheLastColour)
{
    const ZhqVector4 three[3] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {3, 2, 1, 0}};
    const ZhqVector4 one[1] = {{0.2f, 0.4f, 0.6f, 0.8f}};
    struct Case
    {
        const char* name;
        const ZhqVector4* colours;
        uint32_t count;
        float progress;
        float expected[4];
    };
    const Case cases[] = {
        {"no colours: white", nullptr, 0, 0.5f, {1, 1, 1, 1}},
        {"an empty array is never read", three, 0, 0.5f, {1, 1, 1, 1}},
        {"one colour at the start", one, 1, 0.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"one colour midway", one, 1, 0.37f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"one colour at the end", one, 1, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"first of three", three, 3, 0.0f, {0, 0, 0, 0}},
        {"a quarter: halfway to the second", three, 3, 0.25f, {0.5f, 1, 1.5f, 2}},
        {"three quarters: halfway to the third", three, 3, 0.75f, {2, 2, 2, 2}},
        {"the end is the last", three, 3, 1.0f, {3, 2, 1, 0}},
        {"past the end is the last", three, 3, 7.0f, {3, 2, 1, 0}},
        {"a non-finite progress is the first", three, 3, NAN, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a component that the function leaves unwritten fails the
        // comparison.
        float out[4] = {-1, -1, -1, -1};
        EvaluateColorCurve(c.colours, c.count, c.progress, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
    }
}

// Runs each slot's writer with too much, slightly too much, too little and no per-draw data. In
// all four the return value stays the full block size, the copied part is min(given, area), and
// the rest of the area is zero.
TEST(VFXModelBlocks, EveryWriterCutsThePerDrawDataToItsArea)
{
    struct Case
    {
        uint32_t slot;
        uint32_t block;
        uint32_t dataAt;
        uint32_t area;
    };
    // The data area starts the block for slots 9, 30 and 31 and follows other fields for slots 8,
    // 10 and 11. For slot 10 it fills the block to its end, 96 + 1152 = 1248, while slot 8's area
    // ends at 40 + 2880 = 2920, leaving 8 bytes of the 2928 behind it.
    const Case cases[] = {{8, 2928, 40, 2880}, {9, 96, 0, 48},      {10, 1248, 96, 1152},
                          {11, 144, 96, 48},   {30, 2048, 0, 2048}, {31, 64, 0, 64}};
    std::vector<uint8_t> data(4000);
    // The pattern runs from 1 to 251 and holds no zero, so copied bytes cannot be taken for the
    // zero fill. 4000 bytes is more than the largest area, 2880, so the first given size has to be
    // cut for every slot.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(1 + i % 251);
    const VFXModelVis record = PlainRecord();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        ASSERT_EQ(VFXModelBlocks::BlockBytes(c.slot), c.block);
        for (const uint32_t given : {uint32_t(data.size()), c.area + 1, 10u, 0u})
        {
            SCOPED_TRACE(given);
            // A guard past the block shows a writer that overruns it.
            std::vector<uint8_t> out(c.block + 64, 0xEE);
            VFXModelDrawInput input;
            input.data = data.data();
            input.dataBytes = given;
            ASSERT_EQ(WriteEffectModelBlock(c.slot, input, record, out.data()), c.block);
            // For slot 9 with its 48-byte area, the given sizes 4000, 49, 10 and 0 copy 48, 48, 10
            // and 0 bytes.
            const uint32_t copied = std::min(given, c.area);
            EXPECT_EQ(std::memcmp(out.data() + c.dataAt, data.data(), copied), 0);
            // The buffer was filled with 0xEE beforehand, so zeros here prove that the writer
            // clears the unused part of the area itself and does not rely on a cleared buffer.
            for (uint32_t i = c.dataAt + copied; i < c.dataAt + c.area; ++i)
                ASSERT_EQ(out[i], 0u) << "byte " << i << " past the given data";
            for (uint32_t i = c.block; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xEEu) << "byte " << i << " past the block";
        }
    }
    std::vector<uint8_t> out(8);
    EXPECT_EQ(WriteEffectModelBlock(12, VFXModelDrawInput{}, record, out.data()), 0u) << "no writer for slot 12";
}

// Both slots hold the same group of fields, at different offsets: three tint floats, word1 at +12,
// words2 at +16 and word3 at +32. In slot 8 the group starts at 0 and ends at 40, just where that
// slot's data area begins. In slot 9 it follows the 48 data bytes, so word1 is at 60, words2 at 64
// and word3 at 80.
TEST(VFXModelBlocks, TintAndWordsStandWhereTheShaderReadsThem)
{
    VFXModelDrawInput input;
    input.word1 = 0xA1A2A3A4u;
    // The two byte runs start at different values, 0x10 and 0x30, so the comparisons below fail if
    // words2 and word3 change places.
    std::iota(std::begin(input.words2), std::end(input.words2), uint8_t(0x10));
    std::iota(std::begin(input.word3), std::end(input.word3), uint8_t(0x30));
    const uint8_t data[48] = {9, 9, 9};
    input.data = data;
    input.dataBytes = sizeof data;
    const VFXModelVis record = PlainRecord();
    struct Case
    {
        uint32_t slot;
        uint32_t tintAt;
    };
    for (const Case c : {Case{8, 0}, Case{9, 48}})
    {
        SCOPED_TRACE(c.slot);
        std::vector<uint8_t> out(VFXModelBlocks::BlockBytes(c.slot));
        WriteEffectModelBlock(c.slot, input, record, out.data());
        float tint[3];
        // The fields are copied out with memcpy because the block is a plain byte buffer, and
        // reading it through a float pointer would break the aliasing rules.
        std::memcpy(tint, out.data() + c.tintAt, sizeof tint);
        EXPECT_EQ(tint[0], 0.25f);
        EXPECT_EQ(tint[2], 0.75f);
        uint32_t word1;
        std::memcpy(&word1, out.data() + c.tintAt + 12, 4);
        EXPECT_EQ(word1, 0xA1A2A3A4u);
        EXPECT_EQ(std::memcmp(out.data() + c.tintAt + 16, input.words2, 16), 0);
        EXPECT_EQ(std::memcmp(out.data() + c.tintAt + 32, input.word3, 8), 0);
    }
}

// The 24 floats are four UV offsets of two floats in 0 to 7, two rows of four in 8 to 15, curve
// A's colour in 16 to 19 and curve B's in 20 to 23. An offset is its start plus rate times age:
// 0.5 + 2 * 1.5 = 3.5 and 0.25 - 1 * 1.5 = -1.25 for layer 0, and 3 * 1.5 = 4.5 for the second
// component of layer 3.
TEST(VFXModelBlocks, TheEffectBlockScrollsJittersAndShowsTheCurvesAtProgress)
{
    VFXModelColorCurve a, b;
    a.m_Keys.PushBack(ZhqVector4{1, 0, 0, 1});
    a.m_Keys.PushBack(ZhqVector4{0, 1, 0, 0.5f});
    b.m_Keys.PushBack(ZhqVector4{0.3f, 0.3f, 0.3f, 0.3f});
    ModelMaterialData_VFX material;
    material.m_pLayer0Curve = &a;
    material.m_pLayer1Curve = &b;
    material.m_vUVOffset0 = ZhqVector2{0.5f, 0.25f};
    material.m_vScrollRate0 = ZhqVector2{2.0f, -1.0f};
    material.m_vScrollRate1Alpha = ZhqVector2{0.0f, 3.0f};

    VFXModelVis record = PlainRecord();
    record.age = 1.5f;
    record.progress = 1.0f; // duration 0
    float block[24];
    BuildEffectBlock(&material, record, block);
    EXPECT_FLOAT_EQ(block[0], 0.5f + 2.0f * 1.5f);
    EXPECT_FLOAT_EQ(block[1], 0.25f - 1.5f);
    EXPECT_FLOAT_EQ(block[7], 4.5f) << "layer 3 scrolls by its own rate";
    const float rows[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(block + 8, rows, sizeof rows), 0);
    const float last[4] = {0, 1, 0, 0.5f};
    EXPECT_EQ(std::memcmp(block + 16, last, sizeof last), 0) << "progress 1: curve A's last colour";
    for (int i = 20; i < 24; ++i)
        EXPECT_FLOAT_EQ(block[i], 0.3f) << "a one-colour curve B";

    // A jitter radius moves layers 0 and 1 by one point of its disc, layers 2 and 3 by another.
    material.m_fRandomOffsetRadius0 = 2.0f;
    // Age 0 takes the scrolling out, so what remains is the start offset plus the jitter. A
    // quarter turn at full radius 2 gives (0, 2), which makes layer 0 (0.5, 2.25) and layer 1 (0,
    // 2), as layer 1 has no start offset of its own.
    record.age = 0.0f;
    record.random[0] = 0.25f; // a quarter turn: straight up
    record.random[1] = 1.0f;
    BuildEffectBlock(&material, record, block);
    EXPECT_NEAR(block[0], 0.5f, 1e-5f);
    EXPECT_NEAR(block[1], 0.25f + 2.0f, 1e-5f);
    EXPECT_NEAR(block[3], 2.0f, 1e-5f) << "layer 1 shares the jitter";
    EXPECT_NEAR(block[5], 0.0f, 1e-6f) << "layers 2 and 3 use the second radius (0)";

    // A null material is a valid input. Both curves then read as white, just as a curve without
    // colours does in the curve test.
    BuildEffectBlock(nullptr, record, block);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(block[i], 1.0f) << "no material: white curves";
    // The curves are locals that the material merely points at. Its pointers are cleared before
    // the keys are released, so it is never left pointing at released keys.
    material.m_pLayer0Curve = nullptr;
    material.m_pLayer1Curve = nullptr;
    a.m_Keys.Release();
    b.m_Keys.Release();
}

// Effect models are ordered by depth, then layer, then address, with the smaller value first. The
// address settles full ties, so two different records never compare as equal and their order does
// not change between sorts of the same array.
TEST(VFXModelSort, HeightLeavesDepthAloneAndTiesGoByLayerThenAddress)
{
    // A tilted camera: depth depends on y and z.
    const float view[16] = {1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 10, 1};
    float sort[16];
    std::memcpy(sort, view, sizeof sort);
    // Zeroes the row that a point's z is multiplied by. With the view matrix as it stands, z = 25
    // adds 25 * 0.6 = 15 to the sum of the third column; with this copy it adds nothing, so both
    // points get the same depth.
    sort[8] = sort[9] = sort[10] = sort[11] = 0.0f;
    const float low[3] = {3, 4, 0};
    const float high[3] = {3, 4, 25};
    EXPECT_EQ(EffectSortDepth(sort, low), EffectSortDepth(sort, high));
    EXPECT_NE(EffectSortDepth(view, low), EffectSortDepth(view, high)) << "the view matrix alone would differ";

    // Both records sit in one array, which fixes the order of their addresses for the tie case.
    VFXModelVis pair[2] = {PlainRecord(), PlainRecord()};
    pair[0].sortDepth = pair[1].sortDepth = 5.0f;
    pair[0].sortLayer = pair[1].sortLayer = 1;
    EXPECT_TRUE(EffectModelBefore(&pair[0], &pair[1])) << "the lower address first";
    EXPECT_FALSE(EffectModelBefore(&pair[1], &pair[0]));
    pair[1].sortLayer = 0;
    EXPECT_TRUE(EffectModelBefore(&pair[1], &pair[0]));
    // The first record now has the higher layer, 1 against 0, but the smaller depth, 4 against 5,
    // and still goes first.
    pair[0].sortDepth = 4.0f;
    EXPECT_TRUE(EffectModelBefore(&pair[0], &pair[1])) << "depth before layer";
}

TEST(VFXModelSettings, TheEffectsSystemBuildsOnOneSlotWithSmallScratch)
{
    const ModelVisSystemDesc desc = GetEffectModelSettings();
    const ModelVisSystemDesc base = ModelVisSystem::DefaultDesc();
    EXPECT_EQ(desc.values[0], 128u);
    EXPECT_EQ(desc.values[1], 4096u);
    EXPECT_EQ(desc.values[2], 1048576u);
    EXPECT_EQ(desc.values[3], 1u);
    EXPECT_EQ(desc.values[4], 1u);
    // This value is compared with the default description rather than with a number, so it may
    // change there without breaking the test. The other seven are fixed here.
    EXPECT_EQ(desc.values[5], base.values[5]);
    EXPECT_EQ(desc.values[6], 131072u);
    EXPECT_EQ(desc.values[7], 64u);
}

// Effect models in a real model vis system over the software renderer.
class VFXModelVisTest : public ModelVisTesting::ModelVisTest
{
protected:
    void SetUp() override
    {
        ModelVisTest::SetUp();
        // Keeps a copy of the model in the fixture and points the binding at that copy. The
        // binding thus depends on the address of drawn, so drawn must not be copied or moved after
        // this.
        drawn.model = one.model;
        drawn.binding = {&drawn.model, one.names, 3};
    }
    // Returns the object given along with the callback, whatever asset and model index are asked
    // for. Every model of a test asset therefore resolves to drawn.
    static const ModelVisDrawDataModel* Resolve(void* object, const VFXEffectRecord&, uint32_t)
    {
        return static_cast<const ModelVisDrawDataModel*>(object);
    }
    VisHandle* Create(const VFXTesting::Asset& asset, const VFXRequest& request, uint32_t& instances)
    {
        return CreateEffectModel(0, request, asset.record, system, random, &drawn, &Resolve, instances);
    }
    // Casts the vis's untyped record, so it may be used only on a vis made as an effect model,
    // whose record has this type.
    const VFXModelVis& Record(VisHandle* vis) { return *static_cast<const VFXModelVis*>(Vis(vis).record); }

    ModelVisDrawDataModel drawn;
    // The fixed seed makes the random values of the records the same on every run.
    Math::TinyMT random{7};
};

// Follows a request into the record: startTime becomes the age, position[0] becomes transform[12],
// and a tint channel is raised to the power 2.2, so 0.5 is stored as about 0.218 while 1 stays 1.
// A request whose parameterB is left alone gives sort layer -1.
TEST_F(VFXModelVisTest, AnAssetOfThreeModelsMakesOneVisOfThreeIdleInstances)
{
    VFXTesting::Asset asset{{}, 3};
    VFXRequest request;
    request.startTime = 2.0f;
    request.duration = 0.0f;
    request.tint[0] = 0.5f;
    request.flags = VFXRequestFlags::kFogTested;
    request.position[0] = 12.0f;
    uint32_t instances = 0;
    VisHandle* vis = Create(asset, request, instances);
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(instances, 3u);
    Frame();
    const ModelVis& made = Vis(vis);
    EXPECT_EQ(system.GetVisCount(), 1u);
    ASSERT_EQ(made.instances.size(), 3u);
    for (uint32_t j = 0; j < 3; ++j)
        EXPECT_EQ(made.kit.GetAnimation(j).state, Hash("IDLE")) << j;
    const VFXModelVis& record = Record(vis);
    EXPECT_EQ(record.progress, 1.0f) << "no duration: progress 1 from the start";
    EXPECT_EQ(record.age, 2.0f);
    EXPECT_NEAR(record.tint[0], std::pow(0.5f, 2.2f), 1e-6f);
    EXPECT_EQ(record.tint[1], 1.0f);
    EXPECT_EQ(record.sortLayer, -1);
    EXPECT_EQ(record.fogTested, 1u);
    EXPECT_EQ(record.transform[12], 12.0f);
    for (float r : record.random)
        EXPECT_TRUE(r >= 0.0f && r < 1.0f);

    // The age message and the transform message land in the record.
    PostEffectAge(0, system, vis, 0.25f, 3.0f);
    // The same request is changed and sent as a transform message, with startTime still 2. The
    // record keeps the age 3 from the age message, so the transform message updates place, tint
    // and fog flag but not the age.
    request.tint[1] = 0.0f;
    request.position[0] = -4.0f;
    request.flags = 0;
    PostEffectTransform(0, system, vis, request);
    Frame();
    EXPECT_EQ(Record(vis).age, 3.0f);
    EXPECT_EQ(Record(vis).progress, 0.25f);
    EXPECT_EQ(Record(vis).transform[12], -4.0f);
    EXPECT_EQ(Record(vis).tint[1], 0.0f);
    EXPECT_EQ(Record(vis).fogTested, 0u);
}

TEST_F(VFXModelVisTest, AThousandModelsAreAllShownAndAModelessAssetMakesAnEmptyVis)
{
    VFXTesting::Asset many{{}, 1000};
    uint32_t instances = 0;
    VisHandle* vis = Create(many, VFXRequest{}, instances);
    ASSERT_NE(vis, nullptr);
    Frame();
    EXPECT_EQ(Vis(vis).instances.size(), 1000u);

    // 5000 models exceed what one vis holds. The creation still succeeds, and the reported count
    // is the capped one, not the number asked for, so it agrees with the instances found after the
    // frame.
    VFXTesting::Asset beyond{{}, 5000};
    VisHandle* capped = Create(beyond, VFXRequest{}, instances);
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(instances, ModelVis::kMaxInstances) << "no more than a vis can hold";
    Frame();
    EXPECT_EQ(Vis(capped).instances.size(), size_t(ModelVis::kMaxInstances));
}

// Calls the trigger handlers of the vis type directly, without playing an animation. Each kind is
// tried suppressed, then without an effect system, then live, and only the live call may leave a
// request.
TEST_F(VFXModelVisTest, TriggersPlayFurtherEffectsUnlessSuppressed)
{
    VFXTesting::Registry registry;
    VFXTesting::Asset spark{{1}};
    // No effect is registered by name here, so the default is what gives the triggers an asset to
    // post.
    registry.defaultEffect = &spark.record;
    VFXArtDefConsumer consumer;
    consumer.SetRegistries(&registry, &registry);
    VisualEffectSystem effects;
    consumer.Load(&effects);
    VFXTesting::Asset asset{{}, 1};
    uint32_t instances = 0;
    VisHandle* vis = Create(asset, VFXRequest{}, instances);
    Frame();
    // Vis() returns a const reference while the handlers take a mutable ModelVis, hence the cast.
    ModelVis& model = const_cast<ModelVis&>(Vis(vis));
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    ModelTriggerEvent event{};
    event.transform = transform;
    event.value = 3;
    event.triggerIndex = 2;
    event.id = 9;
    const ModelVisDefinition& type = VFXModelVisType();
    for (const uint32_t kind : {1u, 2u, 5u})
    {
        SCOPED_TRACE(kind);
        event.suppressed = 1;
        type.triggers[kind](0, model, &effects, system, event);
        EXPECT_EQ(effects.GetPendingRequests(), 0u) << "a suppressed trigger posts nothing";
        type.triggers[kind](0, model, nullptr, system, event);
        EXPECT_EQ(effects.GetPendingRequests(), 0u) << "nor one without a system";
        event.suppressed = 0;
        type.triggers[kind](0, model, &effects, system, event);
        EXPECT_EQ(effects.GetPendingRequests(), 1u);
        const VFXRequest posted = effects.PeekRequests().at(0);
        EXPECT_EQ(posted.position[0], 5.0f);
        // The event's value goes into the upper 16 bits of the slots and the trigger index into
        // the lower ones: (3 << 16) | 2 = 0x30002. Kind 2 is checked for its position alone.
        if (kind != 2)
        {
            EXPECT_EQ(posted.key.owner, reinterpret_cast<uintptr_t>(model.record)) << "keyed by the record";
            EXPECT_EQ(posted.key.id, 9u);
            EXPECT_EQ(posted.key.slots, (3u << 16) | 2u);
        }
        // Drops the pending request, so that the next kind starts from the zero count its first
        // two checks expect.
        effects.DestroyAll(0);
    }
    // The system is declared after the consumer and so is destroyed first. The consumer has to let
    // go of it while it still exists.
    consumer.Teardown(&effects);
}

// Sort keys reach a record through the host, which goes over the live effect models. Posting with
// none alive must be harmless and create no vis.
TEST_F(VFXModelVisTest, TheHostPostsSortKeysOfLiveEffectModelsOnly)
{
    VFXTesting::Registry registry;
    VFXTesting::Asset modelled{{}, 1};
    registry.effects[Hash("Modelled")] = &modelled.record;
    VFXArtDefConsumer consumer;
    consumer.SetRegistries(&registry, &registry);
    VisualEffectSystem effects;
    consumer.Load(&effects);
    effects.Configure(VFXSettings{});
    VFXModelVisHost host(system, effects);
    host.SetResolver(&drawn, &Resolve);
    effects.SetEffectModels(&host);
    const float sort[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    host.PostSortKeys(0, sort);
    Frame();
    EXPECT_EQ(system.GetVisCount(), 0u);

    float place[16];
    VFXTesting::Place(place, 1.0f, 2.0f, 50.0f);
    effects.PlayVFX(VFXKey(1, 0, 0, 0), Hash("Modelled"), place, 1.0f, false);
    RenderView view;
    // PlayVFX only queues a request. The update applies it and has the host create the model, so
    // the count is one from here on.
    effects.VFX_Update(0, view);
    ASSERT_EQ(effects.GetEffectModelCount(), 1u);
    host.PostSortKeys(0, sort);
    Frame();
    const VFXInstance& instance = effects.GetInstance(0);
    const VFXModelVis& record = Record(static_cast<VisHandle*>(instance.modelVis));
    EXPECT_EQ(record.sortDepth, EffectSortDepth(sort, instance.position));
    EXPECT_EQ(record.sortLayer, int32_t(instance.parameterB));
    // The order matters. Release needs the host still attached so that the models can be destroyed
    // through it. The host must then be detached, because it is declared after the system and is
    // destroyed before it.
    effects.Release();
    effects.SetEffectModels(nullptr);
    consumer.Teardown(&effects);
}
} // namespace VFXModelVisTests

namespace VFXModelVisTests
{
// Hiding sets the mesh mask of both instances to 0 and showing sets it to all ones. The host is
// called directly here, so the effect system needs no art or settings.
TEST_F(VFXModelVisTest, VisibilityReachesEveryInstanceOfTheVis)
{
    VisualEffectSystem effects;
    VFXModelVisHost host(system, effects);
    host.SetResolver(&drawn, &Resolve);
    VFXTesting::Asset asset{{}, 2};
    void* vis = host.Create(0, asset.record, VFXRequest{});
    ASSERT_NE(vis, nullptr);
    host.PostVisible(0, vis, false); // before the vis was ever applied
    Frame();
    const ModelVis& made = Vis(static_cast<VisHandle*>(vis));
    ASSERT_EQ(made.instances.size(), 2u);
    for (const ModelVisInstance& instance : made.instances)
        EXPECT_EQ(instance.meshMask, 0u) << "hidden";
    host.PostVisible(0, vis, true);
    Frame();
    for (const ModelVisInstance& instance : made.instances)
        EXPECT_EQ(instance.meshMask, ~0u) << "shown";
    host.Destroy(0, vis);
    host.PostVisible(0, vis, false); // a destroyed vis is not posted to
    Frame();
    EXPECT_EQ(system.GetVisCount(), 0u);
}
} // namespace VFXModelVisTests

namespace VFXModelVisTests
{
// The release line's count of mesh particles drawn with a model: only a spawned effect whose
// vis was given a model counts; one whose model does not resolve, or one not spawned, does not.
const ModelVisDrawDataModel* ResolveNoModel(void*, const VFXEffectRecord&, uint32_t)
{
    return nullptr;
}

// Makes three models in turn and reads the count after each: spawned without a model gives 0,
// played with a model gives 0, spawned with a model gives 1.
TEST_F(VFXModelVisTest, OnlySpawnedEffectsWithAModelCountAsDrawnMeshParticles)
{
    VisualEffectSystem effects;
    VFXModelVisHost host(system, effects);
    VFXTesting::Asset asset{{}, 1};
    VFXRequest spawned;
    spawned.flags = VFXRequestFlags::kEffect | VFXRequestFlags::kSpawned;
    VFXRequest played;
    played.flags = VFXRequestFlags::kEffect;

    host.SetResolver(&drawn, &ResolveNoModel);
    void* unresolved = host.Create(0, asset.record, spawned);
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(host.GetSpawnedWithModelCount(), 0u) << "no model to draw";
    // The resolver is looked up when a model is created. The first vis therefore stays without a
    // model and uncounted after the change.
    host.SetResolver(&drawn, &Resolve);
    void* plain = host.Create(0, asset.record, played);
    EXPECT_EQ(host.GetSpawnedWithModelCount(), 0u) << "not a mesh particle";
    void* modelled = host.Create(0, asset.record, spawned);
    EXPECT_EQ(host.GetSpawnedWithModelCount(), 1u);
    Frame();
    const ModelVis& made = Vis(static_cast<VisHandle*>(modelled));
    ASSERT_EQ(made.instances.size(), 1u);
    EXPECT_EQ(made.instances[0].model, &drawn.model) << "drawn with the asset's model";
    // The vis without a model is still a real one that its creator must destroy, or the final
    // count would not be zero.
    for (void* vis : {unresolved, plain, modelled})
        host.Destroy(0, vis);
    Frame();
    EXPECT_EQ(system.GetVisCount(), 0u);
}
} // namespace VFXModelVisTests
