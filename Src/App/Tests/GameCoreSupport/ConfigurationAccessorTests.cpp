/*
 * Checks the typed accessors that players, maps and map pins offer over the variant maps holding
 * their settings. Most tests write through a setter or straight into the map, then read back
 * through a getter and often through the raw key as well, because a getter's default can hide
 * whether a key is stored. Values of the wrong type count as much as absent ones here. Most tests
 * build a configuration of their own, while the pin tests work on the live one, which is therefore
 * reset after every test. Pins are records bound to the map, so direct map edits need a Rebind
 * before they show.
 */
#include "ConfigurationEventRecorder.h"
#include "GameCoreTestSupport.h"
#include "NetworkServicesDouble.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "DataVariant/Data_TypedVariantMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::ConfigurationEvent;

// Makes null printable and keeps it apart from an empty string; building a std::string from a null
// pointer would be undefined.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

class ConfigurationAccessorTest : public GameCoreTest::GameCoreFixture
{
protected:
    void TearDown() override
    {
        // The live configuration is emptied before the base fixture takes down what it set up, so
        // pins and teams do not reach the next test.
        if (GameCoreConfiguration* live = GameCoreConfiguration::Get())
            live->Reset();
        GameCoreFixture::TearDown();
    }
};

// Covers the setters that rewrite their input or drop a key. In a nickname each bare brace gets a
// backslash while one already escaped is left alone, so a second pass would change nothing. An
// empty nickname leaves no key.
TEST_F(ConfigurationAccessorTest, PlayerTextSetters)
{
    GameCoreConfiguration configuration;
    PlayerConfiguration& player = *configuration.GetPlayer(4);
    struct Case
    {
        const char* input;
        const char* nick;
    } nicks[] = {
        {"a{b\\{c", "a\\{b\\{c"}, {"plain", "plain"}, {"{", "\\{"}, {"\\{\\{", "\\{\\{"}, {"", "(null)"},
    };
    for (const Case& c : nicks)
    {
        player.SetNickName(c.input);
        // Read from the raw key with a null fallback, because GetNickName answers "" for a missing
        // name and would hide the difference.
        EXPECT_EQ(Text(ConfigurationKeys::ReadText(player.GetMap()->FindOrNone(ConfigKey::NICK_NAME), nullptr)), c.nick)
            << c.input;
    }

    struct NetworkCase
    {
        const char* name;
        const char* nick;
        const char* identifier;
    } names[] = {
        {"x@y@z", "x@y", "z"},
        {"stone", "stone", "(null)"},
        {"@lead", "(null)", "lead"},
        {"", "(null)", "(null)"},
    };
    // The name is split at its last @, so "x@y@z" gives the nickname "x@y" and the identifier "z".
    // An empty part leaves no key. All cases use one player, so "stone" also has to clear the "z"
    // left by the case before.
    for (const NetworkCase& c : names)
    {
        player.SetNetworkName(c.name);
        EXPECT_STREQ(player.GetNetworkName(), c.name);
        EXPECT_EQ(Text(ConfigurationKeys::ReadText(player.GetMap()->FindOrNone(ConfigKey::NICK_NAME), nullptr)), c.nick)
            << c.name;
        EXPECT_EQ(Text(player.GetNetworkIdentifier()), c.identifier) << c.name;
    }
    // A long network name is cut at 127 bytes, never inside a character.
    std::string longName(126, 'a');
    // Each accented letter takes two bytes. The first would end at byte 128, past the limit of
    // 127, so the whole letter goes and 126 bytes remain.
    longName += "\xC3\xA9\xC3\xA9@id";
    player.SetNetworkName(longName.c_str());
    EXPECT_EQ(std::string(player.GetNickName()), std::string(126, 'a'));

    struct LeaderCase
    {
        const char* name;
        bool present;
        const char* stored;
        uint32_t id;
    } leaders[] = {
        {"random", true, "", 0xFFFFFFFFu},
        {"Undefined", false, nullptr, 0},
        {"LEADER_STONE", true, "LEADER_STONE", GameCore::MakeHash("LEADER_STONE")},
        {nullptr, true, "", 0xFFFFFFFFu},
        {"RANDOMLY", true, "RANDOMLY", GameCore::MakeHash("RANDOMLY")},
    };
    // "random" and null both store an empty name with the id 0xFFFFFFFF, while "Undefined" removes
    // both keys, after which the name reads null and the id 0. "RANDOMLY" shows that the whole
    // word has to match, not just its beginning.
    for (const LeaderCase& c : leaders)
    {
        // Another leader is stored first, so every case has to overwrite or remove something and
        // cannot pass on an untouched player.
        player.SetLeaderTypeName("LEADER_OTHER");
        player.SetLeaderTypeName(c.name);
        const Data::TypedVariantMap* map = player.GetMap();
        EXPECT_EQ(map->Find(ConfigKey::LEADER_TYPE_NAME) != nullptr, c.present) << Text(c.name);
        EXPECT_EQ(map->Find(ConfigKey::LEADER_TYPE_ID) != nullptr, c.present) << Text(c.name);
        EXPECT_EQ(Text(player.GetLeaderTypeName()), Text(c.stored)) << Text(c.name);
        EXPECT_EQ(player.GetLeaderTypeID(), c.id) << Text(c.name);
    }

    EXPECT_EQ(player.GetHandicapTypeID(), 0xFFFFFFFFu);
    player.SetHandicapTypeID(0x1234u);
    EXPECT_EQ(player.GetHandicapTypeID(), 0x1234u);
    // 0xFFFFFFFF is both what a missing handicap reads as and the value that removes the key. The
    // colour below follows the same rule with -1.
    player.SetHandicapTypeID(0xFFFFFFFFu);
    EXPECT_EQ(player.GetMap()->Find(ConfigKey::HANDICAP_TYPE_ID), nullptr);
    EXPECT_EQ(player.GetColor(), 0xFFFFFFFFu);
    player.SetColor(3);
    EXPECT_EQ(player.GetColor(), 3u);
    player.SetColor(-1);
    EXPECT_EQ(player.GetMap()->Find(ConfigKey::PLAYER_COLOR_TYPE), nullptr);
}

// Checks what reads give for missing, wrongly typed and empty values, then how SetDefaults, Reset
// and an unbound record behave.
TEST_F(ConfigurationAccessorTest, PlayerPresenceRules)
{
    GameCoreConfiguration configuration;
    PlayerConfiguration& player = *configuration.GetPlayer(1);
    EXPECT_TRUE(player.IsAlive());
    player.GetMap()->SetBool(ConfigKey::IS_ALIVE, false);
    EXPECT_FALSE(player.IsAlive());
    // A missing key means alive, but a present key that is not a boolean does not.
    player.GetMap()->SetString(ConfigKey::IS_ALIVE, "yes");
    EXPECT_FALSE(player.IsAlive());
    EXPECT_EQ(player.GetStartingPosition(), std::make_pair(-9999, -9999));
    // A single integer is not a pair, so the position stays at its -9999 default.
    player.GetMap()->SetInt(ConfigKey::STARTING_POSITION, 5);
    EXPECT_EQ(player.GetStartingPosition(), std::make_pair(-9999, -9999));
    const int32_t pair[2] = {12, -4};
    // The position is one element of pair type, eight bytes long, holding x and then y.
    player.GetMap()->SetData(ConfigKey::STARTING_POSITION, Data::dvt_PairInt32, pair, sizeof(pair), 1, Data::VF_Owned);
    EXPECT_EQ(player.GetStartingPosition(), std::make_pair(12, -4));
    // Text read as "" when empty, never as null.
    player.SetLeaderName("");
    EXPECT_STREQ(player.GetLeaderName(), "");
    // An empty leader name is stored as such, unlike an empty nickname, which leaves no key.
    ASSERT_NE(player.GetMap()->Find(ConfigKey::LEADER_NAME), nullptr);

    // Defaults fill only what is missing.
    player.SetTeam(4);
    player.SetDefaults();
    EXPECT_EQ(player.GetTeam(), 4);
    // The default leader is the random one: an empty name with the id 0xFFFFFFFF.
    EXPECT_STREQ(player.GetLeaderTypeName(), "");
    EXPECT_EQ(player.GetLeaderTypeID(), 0xFFFFFFFFu);
    EXPECT_EQ(player.GetHandicapTypeID(), GameCore::MakeHash("DIFFICULTY_PRINCE"));
    EXPECT_EQ(player.GetAurevantLevelTypeID(), GameCore::MakeHash("AUREVANT_LEVEL_FULL_VLQ"));
    EXPECT_FALSE(player.IsAlive()); // set to false above, kept
    player.Reset();
    // Reset leaves the slot closed, whereas a slot with no status at all counts as open in the
    // slot tests below.
    EXPECT_EQ(player.GetSlotStatus(), SS_CLOSED);
    EXPECT_EQ(player.GetHandicapTypeID(), 0xFFFFFFFFu);
    EXPECT_TRUE(player.GetMapPins().empty());
    // The pin map itself stays, only empty, since new pins are added to it.
    EXPECT_NE(player.GetMap()->Find(ConfigKey::MAP_PINS), nullptr);
    player.SetDefaults();
    EXPECT_TRUE(player.IsAlive());
    EXPECT_EQ(player.GetTeam(), -1);

    // An unbound record reads defaults and ignores setters.
    PlayerConfiguration unbound;
    unbound.SetTeam(3);
    unbound.SetNickName("x");
    // An unbound record reads team 0, not the -1 that SetDefaults gives a bound one.
    EXPECT_EQ(unbound.GetTeam(), 0);
    EXPECT_STREQ(unbound.GetNickName(), "");
    EXPECT_TRUE(unbound.IsAlive());
    EXPECT_EQ(unbound.AddMapPin(), nullptr);
}

// The columns build on one another: a participant is a computer or a human, a possible participant
// is also an open slot, and a slot in use is also an observer. Statuses outside 0 to 4 answer
// false to everything, whereas a missing or textual status counts as open.
TEST_F(ConfigurationAccessorTest, SlotTestsOverEveryStatus)
{
    struct Case
    {
        const char* what;
        int status; // -100: absent, -200: text
        bool available, ai, human, observer, participant, possible, inUse;
    } cases[] = {
        {"absent", -100, true, false, false, false, false, true, true},
        {"text", -200, true, false, false, false, false, true, true},
        {"open", 0, true, false, false, false, false, true, true},
        {"computer", 1, false, true, false, false, true, true, true},
        {"closed", 2, false, false, false, false, false, false, false},
        {"taken", 3, false, false, true, false, true, true, true},
        {"observer", 4, false, false, false, true, false, false, true},
        {"bound", 5, false, false, false, false, false, false, false},
        {"nine", 9, false, false, false, false, false, false, false},
        {"negative", -7, false, false, false, false, false, false, false},
    };
    GameCoreConfiguration configuration;
    PlayerConfiguration& player = *configuration.GetPlayer(6);
    for (const Case& c : cases)
    {
        // Removed first, or the absent case would see an earlier status.
        player.GetMap()->Remove(ConfigKey::SLOT_STATUS);
        if (c.status == -200)
            player.GetMap()->SetString(ConfigKey::SLOT_STATUS, "3");
        else if (c.status != -100)
            player.SetSlotStatus(c.status);
        EXPECT_EQ(player.IsAvailable(), c.available) << c.what;
        EXPECT_EQ(player.IsAI(), c.ai) << c.what;
        EXPECT_EQ(player.IsHuman(), c.human) << c.what;
        EXPECT_EQ(player.IsObserver(), c.observer) << c.what;
        EXPECT_EQ(player.IsParticipant(), c.participant) << c.what;
        EXPECT_EQ(player.IsPossibleParticipant(), c.possible) << c.what;
        EXPECT_EQ(player.IsInUse(), c.inUse) << c.what;
    }
}

// Open and closed slots show their label even when names are set. A computer slot shows its
// leader, or the random-leader text without one. A taken slot shows its nickname, and without one
// the short description, or the human label in hot seat. For an occupied slot the player name is
// the short description in single player and the nickname in the multiplayer modes.
TEST_F(ConfigurationAccessorTest, SlotAndPlayerNamesPerGameMode)
{
    struct Case
    {
        uint32_t mode;
        int status;
        bool named; // NICK_NAME and LEADER_NAME set
        const char* slotName;
        const char* playerName;
    } cases[] = {
        {ConfigKey::SINGLEPLAYER, SS_OPEN, true, "LOC_SLOTTYPE_OPEN", "LOC_SLOTTYPE_OPEN"},
        {ConfigKey::SINGLEPLAYER, SS_COMPUTER, true, "Leader", "Short"},
        {ConfigKey::SINGLEPLAYER, SS_COMPUTER, false, "LOC_RANDOM_LEADER", "Short"},
        {ConfigKey::SINGLEPLAYER, SS_CLOSED, true, "LOC_SLOTTYPE_CLOSED", "LOC_SLOTTYPE_CLOSED"},
        {ConfigKey::SINGLEPLAYER, SS_TAKEN, true, "Nick", "Short"},
        {ConfigKey::SINGLEPLAYER, SS_TAKEN, false, "Short", "Short"},
        {ConfigKey::HOTSEAT, SS_TAKEN, false, "LOC_SLOTTYPE_HUMAN", ""},
        {ConfigKey::HOTSEAT, SS_TAKEN, true, "Nick", "Nick"},
        {ConfigKey::LAN, SS_TAKEN, true, "Nick", "Nick"},
        {ConfigKey::LAN, SS_OBSERVER, false, "Short", "Short"},
        {ConfigKey::LAN, SS_MAX_SLOT_STATUS, true, "Bad slot type!", "Bad slot type!"},
        {ConfigKey::LAN, 6, true, "Unknown Slot Type!", "Unknown Slot Type!"},
    };
    for (const Case& c : cases)
    {
        GameCoreConfiguration configuration;
        // The mode is set on the configuration, and the player's name lookups depend on it.
        configuration.SetGameMode(c.mode);
        PlayerConfiguration& player = *configuration.GetPlayer(2);
        player.SetSlotStatus(c.status);
        player.GetMap()->SetString(ConfigKey::AUREVANT_SHORT_DESCRIPTION, "Short");
        if (c.named)
        {
            player.SetNickName("Nick");
            player.SetLeaderName("Leader");
        }
        const std::string what = std::to_string(c.mode) + " " + std::to_string(c.status);
        EXPECT_STREQ(player.GetSlotName(), c.slotName) << what;
        if (c.mode == ConfigKey::HOTSEAT && !c.named)
        {
            // Hot seat counts as multiplayer: the (absent) nickname.
            EXPECT_STREQ(player.GetPlayerName(), "") << what;
            continue;
        }
        EXPECT_STREQ(player.GetPlayerName(), c.playerName) << what;
    }
    GameCoreConfiguration configuration;
    configuration.SetGameMode(ConfigKey::LAN);
    configuration.GetPlayer(0)->SetSlotStatus(SS_TAKEN);
    // Outside hot seat mode the call is ignored, so the nickname stays missing and reads "".
    configuration.GetPlayer(0)->SetHotseatName("seat");
    EXPECT_STREQ(configuration.GetPlayer(0)->GetNickName(), "");
    configuration.SetGameMode(ConfigKey::HOTSEAT);
    configuration.GetPlayer(0)->SetHotseatName("seat");
    EXPECT_STREQ(configuration.GetPlayer(0)->GetNickName(), "seat");
}

// Checks which map settings raise events and how the script name is converted on its way out.
TEST_F(ConfigurationAccessorTest, MapSettingsAndMajorPlayerEvents)
{
    GameCoreTest::ConfigurationEventRecorder recorder;
    GameCoreConfiguration configuration;
    MapConfiguration& map = configuration.GetMapConfiguration();
    map.SetMinMajorPlayers(4);
    map.SetMaxMajorPlayers(8);
    // Discards the events of the set-up above, so that the checks below see only later ones.
    recorder.Take();
    // Take empties the recorder, so each call gives only the events since the last one. Only
    // numbers 55 and 56 are kept, the minimum and maximum player events, so other events do not
    // disturb the comparison.
    auto majors = [&] {
        std::vector<ConfigurationEvent> events;
        for (const ConfigurationEvent& event : recorder.Take())
            if (event.number == 55 || event.number == 56)
                events.push_back(event);
        return events;
    };
    // Setting the value already stored queues nothing.
    map.SetMinMajorPlayers(4);
    EXPECT_TRUE(majors().empty());
    map.SetMinMajorPlayers(2);
    map.SetMaxMajorPlayers(6);
    EXPECT_EQ(majors(), (std::vector<ConfigurationEvent>{{55, 2}, {56, 6}}));
    // Queued with tracking off too.
    ChangeTrackingSuspension suspension = configuration.SuspendChangeTracking();
    map.SetMinMajorPlayers(4);
    EXPECT_EQ(majors(), (std::vector<ConfigurationEvent>{{55, 4}}));
    // Tracking is back on, and the value written while it was off has been kept.
    suspension.Restore();
    EXPECT_EQ(map.GetMinMajorPlayers(), 4u);

    map.SetScript(u"Gr\u00fcn.lua");
    char buffer[16];
    // Stored as UTF-16 and read as UTF-8: eight characters become nine bytes, ten with the
    // terminator, which fits in 16.
    ASSERT_TRUE(map.GetScript(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "Gr\xC3\xBCn.lua");
    // Five bytes cannot hold the ten needed. The call must fail and leave an empty string, not a
    // cut one. The block is exactly that size, so a memory checker can catch a write past its end.
    auto tight = std::make_unique<char[]>(5);
    EXPECT_FALSE(map.GetScript(tight.get(), 5));
    EXPECT_STREQ(tight.get(), "");
    map.SetMapSize(0x77u);
    EXPECT_EQ(map.GetMapSize(), 0x77u);
    // A map name that was never set reads as null, unlike the player's texts, which read as "".
    EXPECT_EQ(map.GetMapName(), nullptr);
}

// A new pin gets the lowest free key, not one past the highest. With 0, 1 and 3 present the next
// is 2; after 1 is deleted it is 1 again; with 0 to 3 all in use it is 4.
TEST_F(ConfigurationAccessorTest, MapPinsKeysAndBroadcast)
{
    GameCoreConfiguration* live = GameCoreConfiguration::Get();
    live->Reset();
    PlayerConfiguration& player = *live->GetPlayer(3);
    Data::TypedVariantMap* pins = player.GetMap()->FindOrNone(ConfigKey::MAP_PINS).AsTypedVariantMap();
    ASSERT_NE(pins, nullptr);
    for (uint32_t key : {0u, 1u, 3u})
        pins->SetMap(key, new Data::TypedVariantMap(pins->GetManager()));
    player.ApplyFromMap(*player.GetMap(), nullptr); // same map: nothing
    // The pins were written straight into the map, so the player's pin list shows them only after
    // a rebind.
    live->Rebind();
    ASSERT_EQ(player.GetMapPins().size(), 3u);
    // The list is dense while the keys are not: the third pin has ID 3.
    EXPECT_EQ(player.GetMapPins()[2].GetID(), 3);
    MapPinConfiguration* pin = player.AddMapPin();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetID(), 2);
    player.DeleteMapPin(1);
    pin = player.AddMapPin();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetID(), 1);
    EXPECT_EQ(pin->GetPlayerID(), 3);

    // Set up only now, so the broadcasts it records start with the AddMapPinAt call below.
    GameCoreTest::NetworkServicesDouble network;
    pin = player.AddMapPinAt(7, 9, "ICON_WELL", "well", -2);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetID(), 4);
    EXPECT_EQ(pin->GetHexX(), 7u);
    EXPECT_EQ(pin->GetHexY(), 9u);
    EXPECT_STREQ(pin->GetIconName(), "ICON_WELL");
    EXPECT_STREQ(pin->GetName(), "well");
    EXPECT_EQ(pin->GetVisibility(), -2);
    EXPECT_EQ(network.m_broadcastSlots, std::vector<int32_t>{3}) << "the player's pins go to the others";

    // MAP_PINS that is not a map: no pins, and nothing is added or sent.
    player.GetMap()->SetUInt(ConfigKey::MAP_PINS, 5);
    live->Rebind();
    EXPECT_TRUE(player.GetMapPins().empty());
    EXPECT_EQ(player.AddMapPin(), nullptr);
    EXPECT_EQ(player.AddMapPinAt(1, 1, "a", "b", 0), nullptr);
    // Still the single entry from before: the failed add sent nothing.
    EXPECT_EQ(network.m_broadcastSlots, std::vector<int32_t>{3});
}

// The owner is slot 3. Visibility -2 means everyone, -3 the owner's team, and a slot number that
// slot and the owner. Viewer 1000 is the observer and sees everything, while -1 and 64 are not
// slots and see nothing, even with -2.
TEST_F(ConfigurationAccessorTest, PinVisibility)
{
    GameCoreConfiguration* live = GameCoreConfiguration::Get();
    struct Case
    {
        const char* what;
        int32_t visibility;
        int32_t ownerTeam;
        int32_t slot;
        bool visible;
    } cases[] = {
        {"observer", 5, -1, 1000, true}, {"minus one", -2, -1, -1, false},
        {"slot 64", -2, -1, 64, false},  {"owner", 9, -1, 3, true},
        {"everyone", -2, -1, 7, true},   {"team mate", -3, 2, 7, true},
        {"other team", -3, 2, 8, false}, {"no team: owner only", -3, -1, 9, false},
        {"that slot", 7, -1, 7, true},   {"another slot", 7, -1, 8, false},
    };
    for (const Case& c : cases)
    {
        live->Reset();
        // Everyone starts without a team. In the "no team" case the owner and slot 9 both hold -1,
        // and those equal values must not count as a shared team.
        for (int slot = 0; slot < 64; ++slot)
            live->GetPlayer(slot)->SetTeam(-1);
        live->GetPlayer(3)->SetTeam(c.ownerTeam);
        // Slot 7 is in team 2 and slot 8 in team 5, so an owner in team 2 has one team mate and
        // one outsider.
        live->GetPlayer(7)->SetTeam(2);
        live->GetPlayer(8)->SetTeam(5);
        MapPinConfiguration* pin = live->GetPlayer(3)->AddMapPin();
        ASSERT_NE(pin, nullptr);
        pin->SetVisibility(c.visibility);
        EXPECT_EQ(pin->IsVisible(c.slot), c.visible) << c.what;
    }
    MapPinConfiguration* pin = live->GetPlayer(3)->AddMapPin();
    // A pin limited to its owner's own slot counts as private.
    pin->SetVisibility(3);
    EXPECT_TRUE(pin->IsPrivate());
}
} // namespace
