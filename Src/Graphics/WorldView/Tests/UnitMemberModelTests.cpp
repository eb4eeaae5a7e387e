// The member models of the unit context: bodies and attachments as instances of the unit vis,
// hit locations, the preview's model, timeline triggers, placement and culling.
#include "Graphics/WorldView/Tests/UnitSystemTestSupport.h"

namespace
{
using namespace UnitSystemTesting;

// Each living member's body is a root instance of the unit vis with the member index as id;
// its further attachments hang on it by point hash with ids member | ordinal << 16. A member
// whose body draws nothing gets no instances.
TEST_F(UnitSystemTest, MemberBodiesAndAttachmentsBecomeInstancesOfTheUnitVis)
{
    FakeModels fake(art);
    fake.undrawable = fake.byName.at("ASSET_HOOD");
    units.SetModelReader(fake.Reader());
    for (uint64_t id = 1; id <= 6; ++id)
    {
        ASSERT_NE(Add(id, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
        units.SetVisible(0, id, true);
    }
    models.UpdateVises();
    size_t withAttachments = 0, withoutBody = 0;
    for (const auto& unit : units.Units())
    {
        const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(unit->vis);
        ASSERT_NE(vis, nullptr);
        size_t expected = 0;
        for (uint32_t m = 0; m < unit->members.size(); ++m)
        {
            SCOPED_TRACE("unit " + std::to_string(unit->id) + " member " + std::to_string(m));
            const std::vector<UnitAttachmentInstance>& attachments = unit->members[m].attachments;
            const Graphics::ModelVisInstance* body = vis->FindInstance(m);
            if (attachments.empty() || attachments[0].model == fake.undrawable)
            {
                EXPECT_EQ(body, nullptr);
                withoutBody += attachments.empty() ? 0 : 1;
                continue;
            }
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->IsRoot());
            EXPECT_EQ(body->model, fake.ModelOf(attachments[0].model));
            ++expected;
            for (uint32_t k = 1; k < attachments.size(); ++k)
            {
                const Graphics::ModelVisInstance* hung = vis->FindInstance(m | k << 16);
                if (attachments[k].model == fake.undrawable)
                {
                    EXPECT_EQ(hung, nullptr) << "a hood draws nothing";
                    continue;
                }
                ASSERT_NE(hung, nullptr) << k;
                EXPECT_EQ(hung->parentId, m) << "the nested choice's first hangs on the body";
                EXPECT_EQ(hung->boneHash, attachments[k].pointHash);
                EXPECT_EQ(hung->model, fake.ModelOf(attachments[k].model));
                ++expected;
                ++withAttachments;
            }
        }
        EXPECT_EQ(vis->instances.size(), expected) << "nothing else, nothing refused";
    }
    EXPECT_GT(withAttachments, 0u) << "the art gives some members a cape";
    EXPECT_GT(withoutBody, 0u) << "and some a hood that draws nothing";
    units.Shutdown(); // the vises go before the models they name
    models.UpdateVises();
}

// A member type's hit locations come from the first body model made for it, once; markers
// before bones, at most eight, (0, 0, 12) without any.
TEST_F(UnitSystemTest, HitLocationsAreReadOncePerMemberType)
{
    const auto marker = [](int n, float x) {
        return UnitHitMesh::Marker{H(("FX_Hitloc_0" + std::to_string(n)).c_str()), {x, 0, 0}};
    };
    const struct
    {
        const char* name;
        std::vector<UnitHitMesh> meshes;
        std::vector<float> xs;
    } kCases[] = {
        {"markers, then bones of the names no marker has",
         {{{marker(3, 3), marker(1, 1)},
           {{"FX_Hitloc_02", {20, 0, 0}}, {"FX_Hitloc_03", {30, 0, 0}}, {"Spine", {9, 0, 0}}}}},
         {1, 3, 20}},
        {"eight at most, over the meshes",
         {{{marker(1, 1), marker(2, 2), marker(3, 3), marker(4, 4), marker(5, 5)}, {}},
          {{marker(1, 11), marker(2, 12), marker(3, 13), marker(4, 14)}, {}}},
         {1, 2, 3, 4, 5, 11, 12, 13}},
        {"none: one at the member's chest", {{{}, {{"Spine", {9, 0, 0}}}}}, {0}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ZhqVector3> out;
        CollectHitLocations(c.meshes, out);
        std::vector<float> xs;
        for (const ZhqVector3& p : out)
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs);
        if (c.xs == std::vector<float>{0})
        {
            EXPECT_EQ(out[0].z, 12.0f);
        }
    }

    FakeModels fake(art);
    fake.meshes = {{{marker(1, 5), marker(2, -5)}, {}}};
    units.SetModelReader(fake.Reader());
    for (uint64_t id = 1; id <= 3; ++id)
    {
        ASSERT_NE(Add(id, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
        units.SetVisible(0, id, true);
    }
    EXPECT_EQ(fake.hitMeshCalls, 1) << "twelve members of one type";
    const UnitMemberType& foot = *art.FindMemberType(H("MEMBER_FOOT"));
    ASSERT_EQ(foot.hitLocations.size(), 2u);

    // Toward a target ahead the front point is picked nearly always, the back one seldom.
    const UnitVisual& unit = *units.Find(1);
    const UnitMemberVisual& member = unit.members[0];
    const float heading = member.orientation.z;
    const ZhqVector3 ahead{member.position.x + 100.0f * std::cos(heading),
                           member.position.y + 100.0f * std::sin(heading), member.position.z};
    int front = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const ZhqVector3 hit = units.PickHitPoint(unit, 0, ahead);
        const float along = hit.x * std::cos(heading) + hit.y * std::sin(heading);
        front += along > 0.0f ? 1 : 0;
        EXPECT_NEAR(std::hypot(hit.x, hit.y), 5.0f * (member.variation ? member.variation->scale : 1.0f), 1e-3f)
            << "turned with the member, scaled with its variation";
    }
    EXPECT_GT(front, 950);
    EXPECT_LT(front, 1000) << "the back point keeps a small chance";
    const ZhqVector3 none = units.PickHitPoint(unit, 99, ahead);
    EXPECT_EQ(none.z, 12.0f) << "a member out of range";
    units.Shutdown();
    models.UpdateVises();
}

// A shot at a unit whose visual was never made (not yet in sight: no member model set up) still
// aims at its body's hit locations, read then, once.
TEST_F(UnitSystemTest, AShotAtAUnitNeverShownAimsAtItsBodysHitLocations)
{
    const UnitHitMesh::Marker front{H("FX_Hitloc_01"), {5, 0, 0}}, back{H("FX_Hitloc_02"), {-5, 0, 0}};
    FakeModels fake(art);
    fake.meshes = {{{front, back}, {}}};
    units.SetModelReader(fake.Reader());
    ASSERT_NE(Add(7, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
    EXPECT_EQ(fake.hitMeshCalls, 0) << "no model made while hidden";
    const UnitVisual& unit = *units.Find(7);
    const UnitMemberVisual& member = unit.members[0];
    const float scale = member.variation ? member.variation->scale : 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        const ZhqVector3 hit = units.PickHitPoint(unit, 0, {member.position.x + 100.0f, member.position.y, 0.0f});
        EXPECT_NEAR(std::hypot(hit.x, hit.y), 5.0f * scale, 1e-3f) << "one of the body's points, not the chest";
        EXPECT_EQ(hit.z, 0.0f);
    }
    EXPECT_EQ(fake.hitMeshCalls, 1) << "read once for the member type";
    units.Shutdown();
    models.UpdateVises();
}

// The previewer's model of a unit: one member with its body, its tints, then "IDLE" from
// "ANY" for all its models; never culled by the world's volumes.
TEST_F(UnitSystemTest, PreviewModelsShowTheFirstMemberIdle)
{
    FakeModels fake(art);
    units.SetModelReader(fake.Reader());
    ASSERT_NE(Add(5, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
    Graphics::ModelVisSystem preview;
    ASSERT_TRUE(preview.Init(nullptr, nullptr, nullptr));
    uint32_t camera = 0;
    ASSERT_TRUE(units.AddUnitToPreview(0, preview, camera, 5));
    EXPECT_EQ(camera, H("UNIT_WARRIOR"));
    VisJournal::Journal journal;
    journal.Drain("Preview", preview.GetManager(), &UnitModelMessages::DescribeMessage);
    std::vector<std::string> kinds;
    for (const VisJournal::Entry& e : journal.Entries())
        kinds.push_back(e.kind + " " + e.file + ":" + std::to_string(e.line));
    const UnitMemberVisual& first = units.Find(5)->members[0];
    std::vector<std::string> expected = {"UnitInstanceUpdate WorldView_UnitSystem:1167"};
    expected.push_back("Message WorldView_UnitSystem:2973"); // the body
    if (first.attachments.size() > 1)
        expected.push_back("Message WorldView_UnitSystem:3003");
    expected.push_back("UnitAttachmentTints WorldView_UnitSystem:1218");
    expected.push_back("Message WorldView_UnitSystem:3371"); // "IDLE" for every model
    EXPECT_EQ(kinds, expected);
    preview.UpdateVises();
    const Graphics::VisHandle* vis = nullptr;
    preview.GetManager().ForEachHandle([&](Graphics::VisHandle& handle) { vis = &handle; });
    ASSERT_NE(vis, nullptr);
    const Graphics::ModelVis& model = *Graphics::ModelVisSystem::FindVis(vis);
    ASSERT_NE(model.FindInstance(0), nullptr);
    EXPECT_EQ(model.FindInstance(0)->model, fake.ModelOf(first.attachments[0].model));
    // With volumes that see nothing, a world unit in view of none is culled, a preview is not.
    units.SetVisible(0, 5, true);
    Frame();
    Frame(); // the real update: some member visible
    const Graphics::ModelVis& world = *Graphics::ModelVisSystem::FindVis(units.Find(5)->vis);
    CullingVolumeSet nothing;
    nothing.Reset();
    UnitModelMessages::SetCullingVolumes(&nothing);
    EXPECT_EQ(model.definition.viewMask(model, RenderView{}), ~0u) << "a preview is seen by every view";
    EXPECT_EQ(world.definition.viewMask(world, RenderView{}), 0u) << "the world's unit is culled";
    UnitModelMessages::SetCullingVolumes(nullptr);
    EXPECT_EQ(world.definition.viewMask(world, RenderView{}), ~0u) << "no volumes: every view";
    // The software device's model path places a member's draws by their record: its matrix.
    for (const Graphics::ModelVis* vis : {&model, &world})
        for (size_t kind = 0; kind < vis->definition.drawSetups.size(); ++kind)
            EXPECT_EQ(vis->definition.drawSetups[kind], &Graphics::ModelVisDrawSetup::WriteObjectToWorld) << kind;
    preview.DestroyAll();
    preview.UpdateVises();
    units.Shutdown();
    models.UpdateVises();
}

// A member model's timeline trigger reaches the unit callbacks: a sound asks the host for the
// unit's sound object, an animation event is raised at once and starts its state on the
// member's attachments; the model system's own entry 0 stays a no-op for units.
TEST_F(UnitSystemTest, ModelTriggersReachTheUnitCallbacks)
{
    using Action = SerialEvent::UnitSimActionTrigger;
    SerialEventSystem::RegisterEvents();
    TriggerListener listener;
    const auto delegate = Events::ListenerDelegate::Bind<&TriggerListener::OnEvent>(&listener);
    Events::Subscribe<Action>(delegate);
    SoundHost host;
    WorldView_SetHost(&host);
    FakeModels fake(art);
    units.SetModelReader(fake.Reader());
    const uint64_t id = 0x0000000900000003ull;
    ASSERT_NE(Add(id, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
    units.SetVisible(0, id, true);
    Applied();
    auto& vis = const_cast<Graphics::ModelVis&>(*Graphics::ModelVisSystem::FindVis(units.Find(id)->vis));
    // The member with attachments of its own.
    uint32_t member = 0, hung = 0;
    for (uint32_t m = 0; m < 4 && hung == 0; ++m)
        for (const Graphics::ModelVisInstance& instance : vis.instances)
            if (instance.parentId == m && !instance.IsRoot())
                member = m, ++hung;
    ASSERT_GT(hung, 0u) << "the art gives some member a cape";
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    const struct
    {
        const char* name;
        uint32_t kind;
        size_t asked;
        size_t heard;
        size_t requests;
    } kCases[] = {
        {"the model system's no-op", 0, 0, 0, 0},
        {"a sound", 2, 1, 0, 0},
        {"an animation event", 4, 0, 1, hung},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        host.asked.clear();
        listener.heard.clear();
        Graphics::ModelTriggerRecord record{c.kind, -1, 0, 0, 9, 44, 0};
        const uint32_t tag = member | 1u << 16; // raised by the member's first attachment
        const Graphics::ModelTriggerEvent event{&record, tag, matrix, 0, 0, tag, 0};
        vis.definition.triggers[c.kind](0, vis, nullptr, models, event);
        VisJournal::Journal journal;
        journal.Drain("Units", models.GetManager());
        size_t requests = 0;
        for (const VisJournal::Entry& e : journal.Entries())
            requests += e.line == 3090 ? 1 : 0;
        EXPECT_EQ(requests, c.requests) << "the member's attachments take the event's state";
        units.Update(0, 0.1f);
        models.UpdateVises();
        EXPECT_EQ(host.asked.size(), c.asked);
        if (c.asked != 0)
        {
            EXPECT_EQ(host.asked[0], std::make_pair(3, 9)) << "player and unit number of the id";
        }
        ASSERT_EQ(listener.heard.size(), c.heard);
        if (c.heard != 0)
        {
            EXPECT_EQ(listener.heard[0].unitId, id);
            EXPECT_EQ(listener.heard[0].instanceIndex, member) << "the member of the instance";
            EXPECT_EQ(listener.heard[0].triggerId, 44u);
            EXPECT_EQ(listener.heard[0].value, 9u);
            EXPECT_EQ(listener.heard[0].transform.mRow3.x, 5.0f);
        }
    }
    Events::Unsubscribe<Action>(delegate);
    Events::DestroySystems();
    WorldView_SetHost(nullptr);
    units.Shutdown();
    models.UpdateVises();
}

// Bodies are placed from the unit vis record; a unit vis is culled by its sphere, grown by 32.
TEST(UnitVisPlacement, MembersArePlacedAndCulledFromTheirRecord)
{
    UnitModelVisRecord record;
    record.memberCount = 2;
    record.positions[1][0] = 10.0f;
    record.positions[1][1] = 20.0f;
    record.positions[1][2] = 3.0f;
    record.scales[1] = 2.0f;
    record.orientations[1][2] = 1.5707964f;
    float m[16];
    UnitModelMessages::MemberMatrix(record, 1, m);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 2.0f, 1e-6f) << "the x axis turned a quarter and scaled by 2";
    EXPECT_NEAR(m[4], -2.0f, 1e-6f);
    EXPECT_EQ(m[12], 10.0f);
    EXPECT_EQ(m[13], 20.0f);
    EXPECT_EQ(m[14], 3.0f);
    UnitModelMessages::MemberMatrix(record, 2, m);
    EXPECT_EQ(m[0], 1.0f) << "past the member count: the identity";
    EXPECT_EQ(m[12], 0.0f);

    CullingVolumeSet volumes;
    volumes.Reset();
    const ZhqPlane box[4] = {{1, 0, 0, 100}, {-1, 0, 0, 100}, {0, 1, 0, 100}, {0, -1, 0, 100}}; // |x|, |y| <= 100
    volumes.SetPlanes(0, box, 4);
    const struct
    {
        const char* name;
        uint32_t state;
        float x;
        float radius;
        const CullingVolumeSet* volumes;
        uint32_t mask;
    } kCases[] = {
        {"nothing visible", 1, 0, 5, &volumes, 0},
        {"inside", 0, 50, 5, &volumes, 1},
        {"outside, in reach of the margin", 0, 130, 5, &volumes, 1},
        {"outside", 0, 200, 5, &volumes, 0},
        {"outside but driven", 2, 200, 5, &volumes, ~0u},
        {"no volumes", 0, 200, 5, nullptr, ~0u},
    };
    for (const auto& c : kCases)
    {
        record.state = c.state;
        record.sphere[0] = c.x;
        record.sphere[3] = c.radius;
        EXPECT_EQ(UnitModelMessages::ViewMaskOf(record, c.volumes), c.mask) << c.name;
    }
}
} // namespace
