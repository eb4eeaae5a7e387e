// The graphics modules' static names: hashes checked by an independent script, the unit
// tables in their order, interned names by identity, and the start-up registrations.
#include "NameHashCheck.h"

#include "Graphics/WorldView/GraphicsRegistrations.h"
#include "Graphics/WorldView/Overlays/BorderBuilderBlocks.h"
#include "Graphics/WorldView/Units/UnitAnimationNames.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetApplicationMessages.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const std::string kScript = std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/name_hash_check.py";

TEST(WorldViewNames, EveryNameIsItsNameHash)
{
    std::vector<std::pair<const char*, uint32_t>> rows;
    for (const WorldViewNames::NameRow& row : WorldViewNames::kRows)
        rows.emplace_back(row.literal, row.hash);
    int status = 0;
    const std::string output = WorldViewTest::CheckNameHashes(rows, kScript.c_str(), status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("checked " + std::to_string(rows.size())), std::string::npos) << output;

    // The script itself tells a wrong hash.
    rows = {{"UNIT_CREATED", WorldViewNames::WorldView::kEffectUnitCreated + 1}};
    WorldViewTest::CheckNameHashes(rows, kScript.c_str(), status);
    EXPECT_NE(status, 0);
}

TEST(WorldViewNames, TablesKeepTheirOrderAndReaders)
{
    using namespace WorldViewNames;
    for (uint32_t i = 0; i < 8; ++i)
    {
        const std::string name = "FX_Hitloc_0" + std::to_string(i + 1);
        EXPECT_EQ(kUnitHitLocations[i], Platform::HashString(name.c_str())) << name;
    }
    // Each reader keeps its own copy of a shared name, with the same value.
    EXPECT_EQ(Clutter::kAny, Landmark::kAny);
    EXPECT_EQ(kUnitRequest.state, Platform::HashString("IDLE"));
    EXPECT_EQ(kVisualEffectRequest.name, Platform::HashString("ANY"));
    EXPECT_NE(Unit::kAny, Unit::kAnyState);
    EXPECT_EQ(Landmark::kDontCare, Platform::HashString("DON'T CARE"));
    // The event handlers' names are these.
    EXPECT_EQ(WorldViewEvents::kEffectUnitSelected, WorldViewNames::WorldView::kEffectUnitSelected);

    EXPECT_EQ(BorderBuilderBlocks::kFirstBlockEntries, 381u);
    EXPECT_EQ(BorderBuilderBlocks::kSecondBlockEntries, 512u);
}

TEST(WorldViewNames, UnitAnimationStatesAreInterned)
{
    const String::Global idle("IDLE");
    EXPECT_EQ(UnitAnimationName(UnitAnimationState::kIdle).c_str(), idle.c_str());
    EXPECT_EQ(&UnitAnimationName(UnitAnimationState::kRunStop), &UnitAnimationName(UnitAnimationState::kRunStop));
    EXPECT_STREQ(UnitAnimationName(UnitAnimationState::kIdleCombat).c_str(), "IDLE_COMBAT");
    EXPECT_NE(UnitAnimationName(UnitAnimationState::kRun), UnitAnimationName(UnitAnimationState::kRunStart));
    EXPECT_TRUE(UnitAnimationName(UnitAnimationState::kCount).IsEmpty());
    EXPECT_EQ(UnitAnimationLiteral(UnitAnimationState::kCount), nullptr);
}

// The application's classes stand here as plain messages of their ids.
template <uint32_t Id> class RegisteredApplicationMessage final : public FNetMessage
{
public:
    RegisteredApplicationMessage() : FNetMessage(Id, 0) {}
    int32_t ToString(char* buffer, uint32_t capacity) const override
    {
        return std::snprintf(buffer, capacity, "RegisteredApplicationMessage%u", Id);
    }
    void Handle(FNetSession*) override {}
    static FNetMessage* Create() { return new RegisteredApplicationMessage(); }
};

TEST(GraphicsRegistrations, MessagesOnce)
{
    // Nothing else in this program registers messages: the first registration makes the factory.
    EXPECT_EQ(FNetMessageFactory::GetInstance(), nullptr);
    // Before the application installs its table, nothing is registered and a later call tries
    // again.
    SetNetApplicationMessageCreators(nullptr);
    Graphics_RegisterStartupEntries();
    EXPECT_EQ(FNetMessageFactory::GetInstance(), nullptr);
    static const NetApplicationMessageCreators creators{&RegisteredApplicationMessage<kNetGameConfiguration>::Create,
                                                        &RegisteredApplicationMessage<kNetPlayerInformation>::Create,
                                                        &RegisteredApplicationMessage<kNetModStatus>::Create,
                                                        &RegisteredApplicationMessage<kNetGameCoreMessage>::Create};
    SetNetApplicationMessageCreators(&creators);
    Graphics_RegisterStartupEntries();
    ASSERT_NE(FNetMessageFactory::GetInstance(), nullptr);
    for (uint32_t id : {kNetGameConfiguration, kNetGameCoreMessage, kNetModStatus, kNetPlayerInformation})
    {
        const std::unique_ptr<FNetMessage> message = FNetMessageFactory::CreateMessage(id);
        ASSERT_NE(message, nullptr) << id;
        EXPECT_EQ(message->m_uiMessageID, id);
        char text[64];
        EXPECT_GT(message->ToString(text, sizeof text), 0);
    }
    // A second call registers nothing again: a creator put in place since stays.
    FNetMessageFactory::RegisterMessage(*FNetMessageFactory::GetInstance(), creators.modStatus, kNetGameConfiguration);
    Graphics_RegisterStartupEntries();
    EXPECT_EQ(FNetMessageFactory::CreateMessage(kNetGameConfiguration)->m_uiMessageID, kNetModStatus);
    FNetMessageFactory::RegisterMessage(*FNetMessageFactory::GetInstance(), creators.gameConfiguration,
                                        kNetGameConfiguration);
    SetNetApplicationMessageCreators(nullptr);
}
} // namespace
