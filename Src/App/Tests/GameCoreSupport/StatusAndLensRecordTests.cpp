// Status messages from the gameplay library become StatusMessage records for the local player
// only; the lens reservations give records of their events, prepared, or nothing when full.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_Serializer_StatusMessage.h"
#include "App/GameCoreSupport/UI/LensEventRecords.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameCore_Hash.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::GameCoreFixture;

// Ends with a slash, so that a script's name can be added directly.
const std::string kRecordFixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/";

// The sample library's local player is 2 in all of these tests, so a message for player 2 is
// posted and one for player 3 is not. What was posted is read from the raw bytes of the event
// queue's write buffer, by comparing the buffer before and after the call.
class StatusMessageTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", "2", 1);
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        // GetLocalPlayerID() answers from these interfaces, so they must be set before it is asked
        // here.
        GameCore::SetGameInterfaces(context);
        ASSERT_EQ(GameCore::GetLocalPlayerID(), 2);
    }

    // The game-core queue's write buffer as it stands.
    static std::vector<uint8_t> Queued()
    {
        // A copy, because the queue's own buffer goes on changing as records are added.
        Events::QueueBuffer& buffer = g_EventSystemGameCore.CurrentQueue().WriteBuffer();
        return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_uSize);
    }

    // The last record of the write buffer, or empty when nothing was added since before.
    static std::vector<uint8_t> Added(const std::vector<uint8_t>& before)
    {
        // The tail beyond the old size is a single record only if the test posted once between the
        // two snapshots.
        std::vector<uint8_t> after = Queued();
        if (after.size() <= before.size())
            return {};
        return std::vector<uint8_t>(after.begin() + std::ptrdiff_t(before.size()), after.end());
    }

    // Has Python unpack the record, so the layout is checked without the C++ structs that wrote
    // it. A script that fails gives a text no expected value equals, and the comparison then shows
    // it.
    std::string Fields(const std::vector<uint8_t>& record, const std::string& fields)
    {
        const std::string dump = m_Home + "/record.bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Python reads it.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        const std::string out = m_Home + "/fields.txt";
        if (GameCoreTest::RunPython(GameCoreTest::Quote(kRecordFixtures + "event_record_fields.py") + " " +
                                    GameCoreTest::Quote(dump) + " " + fields + " > " + GameCoreTest::Quote(out)) != 0)
            return "python failed";
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }
};

// The offset must leave four bytes in the record, so callers assert the record's size first.
uint32_t Word(const std::vector<uint8_t>& record, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
}

TEST_F(StatusMessageTest, OnlyTheLocalPlayersTextsArePosted)
{
    Data::TypedVariantMap number;
    number.SetInt(GameCoreSerializer::kStatusTextKey, 12);
    Data::TypedVariantMap empty;
    empty.SetString(GameCoreSerializer::kStatusTextKey, "");
    Data::TypedVariantMap text;
    text.SetString(GameCoreSerializer::kStatusTextKey, "Hold the line");
    struct Case
    {
        const char* what;
        int32_t forPlayer;
        const Data::TypedVariantMap* message;
    } cases[] = {
        {"another player", 3, &text},
        {"an integer text entry", 2, &number},
        {"an empty text", 2, &empty},
        {"no message", 2, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> before = Queued();
        // The target is -1, everyone, in each case, so a refusal can come only from the player or
        // from the text.
        EXPECT_FALSE(GameCoreSerializer::PostStatusMessage(-1, c.forPlayer, c.message)) << c.what;
        EXPECT_TRUE(Added(before).empty()) << c.what;
    }
}

TEST_F(StatusMessageTest, TypeAndTargetFillTheRecord)
{
    const uint32_t kSet = 0x1234ABCDu;
    struct Case
    {
        const char* what;
        int kind; // 0 absent, 1 number, 2 text, 3 float
        int32_t target;
        uint32_t type;
        uint32_t field;
        uint32_t flags;
    } cases[] = {
        {"no type, everyone", 0, -1, GameCoreSerializer::kDefaultStatusType, 0, 2},
        {"a number type, player 3", 1, 3, kSet, 3, 0},
        {"a text type", 2, 0, GameCore::MakeHash("STATUS_NOTICE"), 0, 0},
        {"a float type", 3, -1, 0, 0, 2},
        {"a negative target other than -1", 0, -7, GameCoreSerializer::kDefaultStatusType, 0, 2},
    };
    for (const Case& c : cases)
    {
        Data::TypedVariantMap message;
        message.SetString(GameCoreSerializer::kStatusTextKey, "Hold the line");
        // Kind 0 adds no entry and so gets the default type. The float is a different matter: the
        // entry is there but is neither a whole number nor text, and the type becomes 0.
        if (c.kind == 1)
            message.SetUInt(GameCoreSerializer::kStatusTypeKey, kSet);
        else if (c.kind == 2)
            message.SetString(GameCoreSerializer::kStatusTypeKey, "STATUS_NOTICE");
        else if (c.kind == 3)
            message.SetFloat(GameCoreSerializer::kStatusTypeKey, 2.5f);
        const std::vector<uint8_t> before = Queued();
        ASSERT_TRUE(GameCoreSerializer::PostStatusMessage(c.target, 2, &message)) << c.what;
        const std::vector<uint8_t> record = Added(before);
        ASSERT_EQ(record.size(), 1120u) << c.what;
        // The payload starts at byte 80 of the record and the type is at 1028 within it, so the
        // word read is at 1108.
        EXPECT_EQ(Word(record, 80 + 1028), c.type) << c.what;
        EXPECT_EQ(Word(record, 64), c.field) << c.what;
        EXPECT_EQ(Word(record, 68), 0u) << c.what;
        // The flags keep player 0 apart from everyone, as the target field is 0 in both cases:
        // target 0 gives flags 0, and any negative target gives flags 2.
        EXPECT_EQ(Word(record, 72), c.flags) << c.what;
    }

    // One record read as bytes: header {size, type, sequence}, the payload's sequence, the
    // text at payload 4, the type at payload 1028, the key's words at 64, 68 and 72, and the
    // key's participants -1.
    Data::TypedVariantMap message;
    message.SetString(GameCoreSerializer::kStatusTextKey, "Hold the line");
    const std::vector<uint8_t> before = Queued();
    ASSERT_TRUE(GameCoreSerializer::PostStatusMessage(3, 2, &message));
    const std::vector<uint8_t> record = Added(before);
    // Read from the record, because the number depends on what was posted before. The payload must
    // repeat the same one.
    const uint32_t sequence = Word(record, 8);
    // A text field comes back as its length, a slash and the text, so 13 is the length of the
    // message. Offsets count from the start of the record: 84 is payload 4, and 1108 is payload
    // 1028.
    EXPECT_EQ(Fields(record, "0:II 80:I 84:text:1024 1108:I 64:III 16:ii"),
              "1120 1120,185 " + std::to_string(sequence) + " 13/Hold the line " +
                  std::to_string(GameCoreSerializer::kDefaultStatusType) + " 3,0,0 -1,-1");
}

TEST_F(StatusMessageTest, LongTextsAreCutAtAWholeLetter)
{
    // Two-byte and three-byte letters in turn, whole letters up to 2,000 bytes.
    std::string text;
    // Each pair of letters takes 5 bytes, so the loop stops at exactly 2,000 bytes after 400
    // pairs.
    for (int letter = 0; text.size() + 3 <= 2000; ++letter)
        text += letter % 2 == 0 ? "\xC3\xA9" : "\xE2\x82\xAC";
    Data::TypedVariantMap message;
    message.SetString(GameCoreSerializer::kStatusTextKey, text.c_str());
    const std::vector<uint8_t> before = Queued();
    ASSERT_TRUE(GameCoreSerializer::PostStatusMessage(-1, 2, &message));
    const std::vector<uint8_t> record = Added(before);
    ASSERT_EQ(record.size(), 1120u);
    const char* field = reinterpret_cast<const char*>(record.data() + 84);
    // The field holds 1,024 bytes, one of them for the terminator. Of the whole letters that fit,
    // 204 pairs make 1,020 and a two-byte letter makes 1,022; the three-byte letter after it would
    // reach 1,025.
    const size_t length = strnlen(field, 1024);
    EXPECT_LE(length, 1023u);
    EXPECT_GE(length, 1020u);
    EXPECT_EQ(std::string(field, length), text.substr(0, length));
    // The next byte of the source starts a letter: nothing was cut in half.
    EXPECT_NE(static_cast<uint8_t>(text[length]) & 0xC0u, 0x80u);
    // The type stands directly behind the text field, at 4 + 1024 = 1028, so a text written too
    // far would have changed it.
    EXPECT_EQ(Word(record, 80 + 1028), GameCoreSerializer::kDefaultStatusType);
}

class LensRecordTest : public GameCoreFixture
{
};

TEST_F(LensRecordTest, EachReservationGivesItsRecordPrepared)
{
    struct Case
    {
        uint32_t id;
        // The size of the whole record with its 16 header bytes, so a record of 128 has 112 bytes
        // of payload.
        uint32_t size;
    } cases[] = {{20, 128}, {21, 128}, {22, 640}, {23, 128}, {24, 128}, {25, 128}, {26, 128}, {27, 2176}, {28, 2176}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(LensEventRecords::GetRecordSize(c.id), c.size) << c.id;
        Events::Reservation<void> reservation = LensEventRecords::Reserve(c.id);
        ASSERT_TRUE(reservation) << c.id;
        const uint8_t* payload = static_cast<const uint8_t*>(reservation.Get());
        // The record header before the payload: its size and its event id.
        uint32_t header[2];
        std::memcpy(header, payload - 16, sizeof header);
        EXPECT_EQ(header[0], c.size) << c.id;
        EXPECT_EQ(header[1], c.id) << c.id;
        const uint32_t payloadBytes = c.size - 16;
        if (c.id == 22 || c.id == 27)
        {
            // The clear and the path records read back with Python's struct as well.
            const std::string dump = m_Home + "/lens.bin";
            std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(payload - 16), c.size);
            const std::string out = m_Home + "/lens.txt";
            // Offsets here count from the header, so the payload begins at 16. In the path layout,
            // 516 integers fill the 2,064 bytes up to the last field, which is therefore at 2080.
            const char* layout = c.id == 22 ? " 0:2I 16:H 20:128I 532:B" : " 0:2I 16:516i 2080:i";
            ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(kRecordFixtures + "event_record_fields.py") + " " +
                                              GameCoreTest::Quote(dump) + layout + " > " + GameCoreTest::Quote(out)),
                      0);
            std::string fields;
            std::getline(std::ifstream(out), fields);
            // Builds the comma-separated zeros that the script prints for a repeated field: 3
            // gives 0,0,0.
            auto zeros = [](int n) {
                std::string text = "0";
                for (int i = 1; i < n; ++i)
                    text += ",0";
                return text;
            };
            const std::string head = std::to_string(c.size) + " " + std::to_string(c.size) + "," + std::to_string(c.id);
            EXPECT_EQ(fields, c.id == 22 ? head + " 0 " + zeros(128) + " 0" : head + " " + zeros(516) + " -1");
        }
        if (c.id == 27 || c.id == 28)
        {
            int32_t tail = 0;
            // This field is set to -1 when the record is prepared, so the zero check below has to
            // stop in front of it.
            std::memcpy(&tail, payload + 2064, 4);
            EXPECT_EQ(tail, -1) << c.id;
            for (uint32_t at = 0; at < 2064; ++at)
                ASSERT_EQ(payload[at], 0) << c.id << " at " << at;
        }
        else
        {
            for (uint32_t at = 0; at < payloadBytes; ++at)
                ASSERT_EQ(payload[at], 0) << c.id << " at " << at;
        }
    }
    // 28 is the last lens record; an unknown id has size 0 and gets no reservation.
    EXPECT_EQ(LensEventRecords::GetRecordSize(29), 0u);
    EXPECT_FALSE(LensEventRecords::Reserve(29));
    EXPECT_FALSE(LensEventRecords::Reserve(0xFFFFFFFFu));
    // Drops the reserved records, so that none of them is left in the queue for a later test.
    EventSystem_Serial::Discard();
}

TEST_F(LensRecordTest, AFullQueueHalfGivesNothing)
{
    // Fill the current half with the largest records and the rest with the smallest, then ask
    // for each lens record.
    int filled = 0;
    // Large records alone would leave a gap of up to one large record at the end. The smallest
    // size then fills that gap until not even 128 bytes are free, so no lens record can fit.
    for (uint32_t id : {27u, 20u})
    {
        while (true)
        {
            Events::Reservation<void> reservation = LensEventRecords::Reserve(id);
            if (!reservation)
                break;
            // The limit ends the test if a reservation never fails, where the loop would otherwise
            // run forever.
            ASSERT_LT(++filled, 100000);
        }
    }
    // Shows that the half really was filled, and not that reserving failed from the start.
    EXPECT_GT(filled, 900);
    for (uint32_t id = 20; id <= 28; ++id)
        EXPECT_FALSE(LensEventRecords::Reserve(id)) << id;
    EventSystem_Serial::Discard();
}
} // namespace
