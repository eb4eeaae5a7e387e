#pragma once
// A small model kit for the model vis tests: two models with a bone, a named flag, switches
// and templates, and a system of one slot (or more) over the started software renderer.
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/SubmissionList.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ModelVisTesting
{
using namespace Graphics;

inline constexpr uint32_t kHandBone = Platform::HashStringConstexpr("Hand");
inline constexpr uint32_t kGlowFlag = Platform::HashStringConstexpr("Glow");
inline constexpr uint32_t kFarFlag = Platform::HashStringConstexpr("Far"); // names bit 40

// Submesh 0: mesh bit 0, opaque only, templates 0-1 (pass flags 3, then a draw key 0);
// submesh 1: mesh bit 1, translucent only, template 2 (pass flags 16), switch (1, 1);
// submesh 2: mesh bit 2, both modes, templates 3 (pass flags 4), with constants.
struct TestModel
{
    ModelDrawTemplate templates[4] = {
        {11, 1, 0, 3, 5, 0}, {0, 1, 0, 3, 5, 0}, {12, 2, 0, 16, 6, 0}, {13, 3, 0, 4, 7, 0}};
    ModelSubmeshDesc submeshes[3] = {{0x1, 0x00000000, 0, 2, 0, 0, 100, 0, 1, 0},
                                     {0x2, 0x00010001, 2, 1, 1, 0, 200, 1, 2, 0},
                                     {0x4, 0x00000000, 3, 1, 2, ModelSubmeshDesc::kConstantSource, 300, 1, 3, 16}};
    uint8_t constants[32] = {};
    ModelBindingEntry names[3] = {{kHandBone, 3}, {kGlowFlag, 5}, {kFarFlag, 40}};
    ModelVisModel model;
    ModelVisBinding binding;

    TestModel()
    {
        model.submeshes = submeshes;
        model.submeshCount = 3;
        model.templates = templates;
        model.templateCount = 4;
        model.constants = constants;
        model.constantBytes = sizeof constants;
        model.switchGroups = 2;
        model.switchItems = 2;
        model.boneCount = 4;
        model.vectorCount = 2;
        binding = {&model, names, 3};
    }
};

inline ModelVisInstanceInput Root(const TestModel& m, uint32_t id, uint32_t mask = 0xFFFFFFFFu)
{
    return {&m.model, &m.binding, id, mask, 0, 0};
}
inline ModelVisAttachedInput Child(const TestModel& m, uint32_t id, uint32_t parent, uint32_t bone = 0,
                                   uint32_t mask = 0xFFFFFFFFu)
{
    return {{&m.model, &m.binding, id, mask, 0, 0}, parent, bone};
}

inline ModelVisSystemDesc SmallDesc(uint32_t slots)
{
    return {{64, 64, 4096, slots, 1, 0, 16384, 64}};
}

class ModelVisTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        Start(1);
    }
    void TearDown() override
    {
        system.Reset();
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
    void Start(uint32_t slots, int32_t threads = 1)
    {
        system.Reset();
        Platform::JobManager::Shutdown();
        if (threads > 1)
            Platform::JobManager::Init(threads);
        const ModelVisSystemDesc desc = SmallDesc(slots);
        ASSERT_TRUE(system.Init(nullptr, nullptr, &desc));
    }
    VisHandle* Make(const ModelVisDefinition* definition = nullptr)
    {
        VisHandle* vis = system.CreateVis(0, 0, nullptr, {}, definition);
        EXPECT_NE(vis, nullptr);
        return vis;
    }
    void AddRoots(VisHandle* vis, std::initializer_list<ModelVisInstanceInput> inputs)
    {
        ModelVisInstanceInput* out =
            system.AddInstances(0, vis, static_cast<uint32_t>(inputs.size()), VIS_SOURCE_LOCATION);
        ASSERT_NE(out, nullptr);
        std::copy(inputs.begin(), inputs.end(), out);
    }
    void AddChildren(VisHandle* vis, std::initializer_list<ModelVisAttachedInput> inputs)
    {
        ModelVisAttachedInput* out =
            system.AddAttachedInstances(0, vis, static_cast<uint32_t>(inputs.size()), VIS_SOURCE_LOCATION);
        ASSERT_NE(out, nullptr);
        std::copy(inputs.begin(), inputs.end(), out);
    }
    // Applies the messages and builds one frame.
    void Frame(double time = 1.0)
    {
        system.UpdateVises();
        system.BuildCommandStreams(0, time, view, 0);
    }
    static const ModelVis& Vis(const VisHandle* handle) { return *ModelVisSystem::FindVis(handle); }
    static std::vector<uint32_t> Ids(const ModelVis& vis)
    {
        std::vector<uint32_t> ids;
        for (const ModelVisInstance& instance : vis.instances)
            ids.push_back(instance.id);
        return ids;
    }
    // The draws the slot's lists hold after a build, in list order, once the sort jobs are done.
    std::vector<DrawRecord> Draws(uint32_t slot = 0) const
    {
        system.GetSort()->Wait();
        std::vector<DrawRecord> draws;
        for (const DrawList* list = system.GetSort()->GetSlot(slot).head; list; list = list->m_next)
            draws.insert(draws.end(), list->GetDraws(), list->GetDraws() + list->GetDrawCount());
        return draws;
    }

    TestModel one;
    TestModel other;
    RenderView view;
    ModelVisSystem system;
};
} // namespace ModelVisTesting
