// Handle sets: ids for a draw kind's shader object, what they record, refusals and release.
#include "Graphics/Renderer.h"

#include <gtest/gtest.h>

namespace HandleSetTests
{
using Graphics::Renderer;

TEST(HandleSet, CreateRecordRefuseAndRelease)
{
    const uint16_t constants[2] = {7, 9};
    const uint16_t set = Renderer::CreateHandleSet(72, 0x48, constants, 2);
    // Id 0 is the failure value of CreateHandleSet, so a real set can never have it.
    ASSERT_NE(set, 0u);
    Renderer::HandleSetRecord record;
    ASSERT_TRUE(Renderer::GetHandleSetInfo(set, record));
    EXPECT_EQ(record.kind, 72u);
    EXPECT_EQ(record.instance, 0x48u);
    ASSERT_EQ(record.constantSetCount, 2u);
    EXPECT_EQ(record.constantSets[0], 7u);
    EXPECT_EQ(record.constantSets[1], 9u);

    const uint16_t many[Renderer::kMaxHandleSetConstants + 1] = {1, 2, 3, 4, 5};
    // Each row breaks one rule and keeps the others, so a refusal points at that rule. The last
    // row's count of 1 would otherwise lead to a read through null.
    const struct
    {
        const char* name;
        uint16_t instance;
        const uint16_t* constants;
        uint32_t count;
    } refused[] = {{"no instance", 0, constants, 2},
                   {"too many constant sets", 0x48, many, Renderer::kMaxHandleSetConstants + 1},
                   {"count without a list", 0x48, nullptr, 1}};
    for (const auto& test : refused)
        EXPECT_EQ(Renderer::CreateHandleSet(72, test.instance, test.constants, test.count), 0u) << test.name;

    // The arguments of the next call are valid, as the call after it shows by succeeding with the
    // same ones, so the 0 can only come from the refusal set here.
    Renderer::SetHandleSetRefusals(1);
    EXPECT_EQ(Renderer::CreateHandleSet(72, 0x48, nullptr, 0), 0u);
    const uint16_t second = Renderer::CreateHandleSet(72, 0x48, nullptr, 0);
    EXPECT_NE(second, 0u) << "only the next creation is refused";
    // The first set is still held, so its id may not be handed out again.
    EXPECT_NE(second, set);

    EXPECT_TRUE(Renderer::ReleaseHandleSet(set));
    EXPECT_FALSE(Renderer::GetHandleSetInfo(set, record));
    // A released id, the id 0 and an id that was not handed out all have to be reported as false.
    EXPECT_FALSE(Renderer::ReleaseHandleSet(set)) << "released twice";
    EXPECT_FALSE(Renderer::ReleaseHandleSet(0));
    EXPECT_FALSE(Renderer::GetHandleSetInfo(uint16_t(60000), record));
    EXPECT_TRUE(Renderer::ReleaseHandleSet(second));
}
} // namespace HandleSetTests
