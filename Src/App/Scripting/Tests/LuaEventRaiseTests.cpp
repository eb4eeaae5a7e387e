// Raising bound events from Lua: the records Call appends to each system's queue, what the
// readers make of every kind of argument, and CallImmediate's delivery at once.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "App/Scripting/LuaEvents/RaiseEvent.h"
#include "App/Scripting/ScriptExposures.h"
#include "Events/Core/ListenerList.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace LuaEventRaiseTests
{
using LuaSystem::BoundEventSystem;

// Filled by NoteRaiseReport, the error sink that SetUp installs. Run compares its size before and
// after a chunk to find that chunk's own report, and tests that expect no error end by requiring
// it to be empty, which also catches handler errors that do not fail the calling script.
std::vector<std::string> g_RaiseReports;
void NoteRaiseReport(void*, const char* text)
{
    g_RaiseReports.emplace_back(text);
}

// The write side of a system's queue: where the next record goes.
struct WriteArea
{
    // A snapshot, not a live view: a later append changes the size, a growable buffer may move its
    // bytes, and a publish turns to the other half. Take a new one after running a chunk.
    const uint8_t* base;
    size_t used;
};

// Reads the queues' own members rather than going through a publish, so a test can look at bytes
// that are still waiting. For the four queues that expose halves, the low bit of the selector
// names the half now being written, and masking it keeps the index at 0 or 1 whatever the selector
// holds.
WriteArea WriteAreaOf(BoundEventSystem system)
{
    switch (system)
    {
    case BoundEventSystem::GameCore:
    {
        Events::QueueBuffer& buffer = g_EventSystemGameCore.m_Queue.WriteBuffer();
        return {buffer.m_pData, buffer.m_uSize};
    }
    case BoundEventSystem::LocalMachine:
    case BoundEventSystem::Serial:
    {
        Events::LockFreeEventQueue& queue =
            system == BoundEventSystem::Serial ? g_EventSystemSerial.m_Queue : g_EventSystemLocalMachine.m_Queue;
        const Events::LockFreeHalf& half = queue.m_aHalves[queue.m_uSelector & 1u];
        return {half.m_aArea, half.m_uUsed};
    }
    case BoundEventSystem::Sequence:
    case BoundEventSystem::UI:
    {
        Events::BufferedEventQueue& queue =
            system == BoundEventSystem::UI ? g_UIEventSystem.m_Queue : g_EventSystemSequencer.m_Queue;
        const Events::QueueBuffer& buffer = queue.m_aBuffers[queue.m_uSelector & 1u];
        return {buffer.m_pData, buffer.m_uSize};
    }
    }
    // Reached by a value outside the five systems; with a size of 0 it adds nothing to a sum and
    // no bytes are read through the null base.
    return {nullptr, 0};
}

// Used to show that a call queued nothing anywhere, not just in the system it names. Two totals
// compare meaningfully when no publish lies between them, or when both were taken on drained
// queues.
size_t TotalWritten()
{
    size_t total = 0;
    for (BoundEventSystem system : {BoundEventSystem::GameCore, BoundEventSystem::LocalMachine,
                                    BoundEventSystem::Serial, BoundEventSystem::Sequence, BoundEventSystem::UI})
        total += WriteAreaOf(system).used;
    return total;
}

// Delivers what is queued in the five systems and so gives the next case empty write sides. Tests
// call it between rows, which also keeps many rows from adding up to a full half.
void PublishAll()
{
    EventSystem_GameCore::Publish();
    EventSystem_LocalMachine::Publish();
    EventSystem_Serial::Publish();
    EventSystem_Sequence::Publish();
    KilnUI::UIEventSystem::Publish();
}

// Copies instead of casting, since the bytes come from plain byte storage and an offset need not
// suit the alignment of T. The offset is not checked: the caller must know that offset + sizeof(T)
// lies within the bytes.
template <typename T> T At(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Checks a payload against words "kOFF=VALUE": i int32, h int16, y uint8, p fixed string
// (its pointer at its own characters and its length), a character array's length, t its
// text, z a run of zero bytes. home is where the payload lies (the copy checked may be
// elsewhere). Returns the first mismatch, or "".
std::string CheckPayload(const uint8_t* payload, size_t size, const std::string& words, const uint8_t* home)
{
    // Words are split at blanks, so an expected text cannot contain one. An empty list has no
    // words and passes, which is how a row says that its payload is not described and just its
    // size and header count.
    std::istringstream in(words);
    std::string word;
    while (in >> word)
    {
        const char kind = word[0];
        char* end = nullptr;
        // For "i12=5" the kind is 'i', the number read is 12 and the parse must stop at '=';
        // whatever follows is the expected value. Anything else there is reported as a bad word,
        // so a typing slip in a table fails instead of being skipped.
        const size_t offset = std::strtoul(word.c_str() + 1, &end, 10);
        if (*end != '=')
            return "bad word " + word;
        const std::string text = end + 1;
        // Base 0 lets the tables use hexadecimal, as in i32=0x6B25012E. An 'i' field is read as a
        // signed 32-bit value, so a word with its top bit set has to be written as a negative
        // number. For 't' words this number is not used.
        const long long expected = std::strtoll(text.c_str(), nullptr, 0);
        long long got = 0;
        switch (kind)
        {
        case 'i':
            got = At<int32_t>(payload, offset);
            break;
        case 'h':
            got = At<int16_t>(payload, offset);
            break;
        case 'y':
            got = At<uint8_t>(payload, offset);
            break;
        case 'p':
        {
            // A fixed string is an 8-byte pointer, a 4-byte length at +8 and the characters from
            // +16. The pointer was set for the record in the queue, so it is compared with home
            // and not with the copy being read: for p8 at home H it must equal H + 24. The
            // characters themselves are read from the copy.
            const auto* chars = At<const char*>(payload, offset);
            if (chars != reinterpret_cast<const char*>(home + offset + 16))
                return word + ": the text does not point at its own characters";
            if (At<uint32_t>(payload, offset + 8) != std::strlen(reinterpret_cast<const char*>(payload + offset + 16)))
                return word + ": length and text differ";
            got = At<uint32_t>(payload, offset + 8);
            break;
        }
        case 'a':
            // A bare character array carries no length, so it is measured, and the bound is what
            // remains of the payload. A missing terminator then gives a wrong length to report
            // instead of a read past the end.
            got = static_cast<long long>(::strnlen(reinterpret_cast<const char*>(payload + offset), size - offset));
            break;
        case 't':
            // Compares up to the first zero byte, so "t4=" asks for an empty text. The continue
            // passes over the numeric comparison below, which would have nothing to compare.
            if (std::string(reinterpret_cast<const char*>(payload + offset)) != text)
                return word + ": got " + reinterpret_cast<const char*>(payload + offset);
            continue;
        case 'z':
            // Here the value is a count of bytes: z4=12 checks bytes 4 to 15. It shows that an
            // ignored argument left no trace and that the record's filler is cleared.
            for (long long i = 0; i < expected; ++i)
                if (payload[offset + size_t(i)] != 0)
                    return word + ": byte " + std::to_string(offset + size_t(i)) + " is not zero";
            continue;
        default:
            return "bad word " + word;
        }
        if (got != expected)
            return word + ": got " + std::to_string(got);
    }
    return "";
}

// SetUp registers the event systems when one of them looks unregistered, which, after other
// cases in the same process, registers the rest again over live lists: each case of the suite
// runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(LuaEventRaise);

// Gives each case a live script system with one initialised context and an error sink that
// collects reports. Set-up and teardown mirror each other: the context is made by the system and
// must be gone before the system is deleted.
class LuaEventRaise : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::RegisterScriptExposures();
        // A null listener list is taken as the sign that a system's events are not registered yet;
        // one event per system answers for the system's whole table.
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        if (!Events::LocalMachineSystem::Get().Descriptors()[2].m_pListeners)
            LocalMachineEventSystem::RegisterEvents();
        if (!Events::SerialSystem::Get().Descriptors()[1].m_pListeners)
            SerialEventSystem::RegisterEvents();
        if (!Events::SequencerSystem::Get().Descriptors()[1].m_pListeners)
            SequenceEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        // Drains records left by earlier work before the context exists, so none of them can reach
        // this case's handlers or count among its bytes.
        PublishAll();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        g_RaiseReports.clear();
        // The sink goes in before the context is made, and the reports are cleared just before
        // that, so an error raised while the context is initialised is kept and fails the tests
        // that expect no reports.
        m_previousSink = LuaSystem::SetErrorSink({nullptr, &NoteRaiseReport});
        m_context.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_context.get());
        m_pThread = m_context->GetThread();
    }
    void TearDown() override
    {
        // The context goes first because the system made it. The final publish comes last, when
        // this case's Lua handlers no longer exist, so records still queued are drained without
        // running any of them.
        m_context.reset();
        if (m_pSystem)
            App::AppLuaScriptSystem::Delete();
        LuaSystem::RestoreErrorSink(m_previousSink);
        PublishAll();
    }
    // Runs a chunk; "" or the report of its error.
    std::string Run(const std::string& chunk)
    {
        // The count taken here separates this chunk's report from older ones. An error in a
        // handler that the chunk merely triggered is reported too, but RunString still succeeds
        // and the result is "", so tests look at g_RaiseReports for those.
        const size_t before = g_RaiseReports.size();
        if (LuaSystem::RunString(m_pThread, chunk.c_str()))
            return "";
        // A failure without a report still returns a non-empty text; otherwise it would read as
        // success.
        return g_RaiseReports.size() > before ? g_RaiseReports.back() : "<failed>";
    }
    // The expression is compiled into the same chunk, so it can use the chunk's locals, and its
    // value leaves through the global __result. tostring takes the first of several values and
    // turns nil into "nil", which is what the next(got) check for an empty table relies on.
    std::string Eval(const std::string& chunk, const char* expression)
    {
        const std::string text = chunk + "\n__result = tostring(" + expression + ")";
        const std::string error = Run(text);
        if (!error.empty())
            return "<failed> " + error;
        // The stack is touched directly from here on, which needs the Lua lock. It is taken after
        // Run has returned, and the text is copied into a std::string before the pop, as Lua owns
        // the characters.
        LuaSystem::ScopedLock lock;
        lua_getglobal(m_pThread, "__result");
        std::string value = lua_isstring(m_pThread, -1) ? lua_tostring(m_pThread, -1) : "<none>";
        lua_pop(m_pThread, 1);
        return value;
    }
    // The bytes a chunk appended to the system's write side.
    std::vector<uint8_t> AppendedBy(BoundEventSystem system, const std::string& chunk, std::string* error = nullptr)
    {
        // Works by difference: the size before and after the chunk bounds what it appended, so
        // earlier records may stay in the queue. The chunk must not publish this system, or the
        // two sizes would belong to different halves.
        const size_t before = WriteAreaOf(system).used;
        const std::string failure = Run(chunk);
        if (error)
            *error = failure;
        else
            EXPECT_EQ(failure, "") << chunk;
        // Asked for anew since the buffer may have moved while it grew. The returned bytes are a
        // copy; m_pLastRecord keeps the address in the queue, which CheckPayload needs for text
        // pointers and which goes stale at the next publish or growth.
        const WriteArea after = WriteAreaOf(system);
        m_pLastRecord = after.base + before;
        // Nothing appended gives an empty vector, which is how tests recognise a dropped or
        // refused record. Without an error argument, the chunk itself must still have run without
        // failing.
        if (after.used <= before)
            return {};
        return std::vector<uint8_t>(after.base + before, after.base + after.used);
    }
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    const uint8_t* m_pLastRecord = nullptr; // where the last AppendedBy found its bytes
    LuaSystem::ErrorSink m_previousSink;
    // Owns the context; m_pThread below is its Lua state and is valid just as long as this pointer
    // holds it.
    std::unique_ptr<LuaSystem::LuaThread> m_context;
    lua_State* m_pThread = nullptr;
};

// The size covers the whole record, while payload offsets count from the payload's own start.
// UnitTeleported has 16 bytes of header, 64 of key block and 32 of payload, 112 in all; outside
// the game-core system the key block is absent and the payload begins at byte 16.
struct RecordCase
{
    BoundEventSystem system;
    const char* chunk;
    uint32_t size;
    uint32_t id;
    const char* payload; // CheckPayload words
};

constexpr BoundEventSystem GC = BoundEventSystem::GameCore, LM = BoundEventSystem::LocalMachine,
                           SE = BoundEventSystem::Serial, SQ = BoundEventSystem::Sequence;

// Call appends one record per call: its header, the key block of a game-core record, and the
// payload as the reader and the initial values leave it.
TEST_F(LuaEventRaise, CallAppendsTheRecordTheReaderFills)
{
    const std::string long300(300, 'x');
    // The rows pin down the conversions. Movement points are stored in 1/256ths, so 2.5 gives 640;
    // a byte keeps the low 8 bits, so 300 gives 44; fractions are cut towards zero; numbers beyond
    // int32, and NaN, give -2147483648. Flags mostly follow Lua truth, where 0 and '' count as
    // true. Overlong text is cut to 255 characters in a fixed string but leaves a plain array
    // empty. MultiplayerGameListUpdated stores its second argument last, at offset 12.
    const RecordCase cases[] = {
        {GC, "Events.UnitTeleported.Call(1, 5, 10, 12)", 112, 17, "h8=1 h10=0 i12=5 i16=10 i20=12"},
        // Absent arguments give 0, not the initial -1 and -9999.
        {GC, "Events.UnitTeleported.Call()", 112, 17, "h8=0 h10=0 i12=0 i16=0 i20=0"},
        {GC, "Events.TurnBegin.Call(5)", 96, 3, "z4=12"},
        {GC, "Events.UnitKilledInCombat.Call(1, 7, 2, 9)", 112, 25, "h8=1 h10=0 i12=7 h16=2 h18=0 i20=9"},
        {GC, "Events.UnitMovementPointsChanged.Call(0, 4, 2.5)", 112, 20, "h8=0 i12=4 i16=640"},
        {GC, "Events.UnitMovementPointsChanged.Call(0, 4, -0.5)", 112, 20, "i16=-128"},
        {GC, "Events.UnitMoveComplete.Call(2, 3)", 128, 19, "h8=2 h10=0 i12=3 i16=0 i20=0 i32=0x6B25012E"},
        // The plot, three values behind the two component ids (whose type parts stay) and a flag
        // that only a non-zero number sets.
        {GC, "Events.BuildingAddedToMap.Call(1, 2, 3, 4, 5, 7)", 144, 131,
         "i8=1 i12=2 h16=-1 h18=2 i20=-1 h24=-1 h26=3 i28=-1 i36=3 i40=4 i44=5 y48=1"},
        {GC, "Events.BuildingAddedToMap.Call(1, 2, 3, 4, 5, true)", 144, 131, "y48=0"},
        {GC, "Events.FeatureAddedToMap.Call(-4, 9)", 96, 85, "i4=-4 i8=9"},
        {GC, "Events.DiplomacyStatement.Call(6, 8)", 112, 100, "i8=6 i12=8"},
        {GC, "Events.StatusMessage.Call()", 1120, 185, "z4=1024 i1028=0x062F90CE i1032=0"},
        {SE, "Events.LensLayerOn.Call(300)", 128, 24, "y0=44"},
        {SE, "Events.UnitSelectionChanged.Call(3, 17)", 128, 1, "h0=3 h2=1 i4=17 y8=0 y9=0 i24=0 i28=0 i32=0"},
        {SE, "Events.UnitSelectionChanged.Call(-1, 2, 3, 4, 5, 0, false)", 128, 1,
         "h0=-1 h2=1 i4=2 i24=3 i28=4 i32=5 y8=1 y9=0"},
        {SE, "Events.CitySelectionChanged.Call()", 128, 2, "i0=0 i4=0 y8=0"},
        {SE, "Events.DistrictSelectionChanged.Call(1, 2, 3, 4, 5, true, 'x')", 128, 3,
         "i0=1 i4=2 i24=3 i28=4 i32=5 y8=1 y9=1"},
        {SE, "Events.UnitSimPositionChanged.Call(7)", 128, 10, "h0=-1 h2=1 i4=-1"},
        {SE, "Events.CombatVisBegin.Call()", 128, 45,
         "h0=-1 i4=-1 h8=-1 i12=-1 h16=-1 i20=-1 h24=-1 i28=-1 i44=-9999 i48=-9999"},
        {SE, "Events.FinishedGameplayContentChange.Call()", 128, 53, "y0=1"},
        {SE, "Events.AutomationTestComplete.Call('x')", 384, 47, "p0=0"},
        {SE, "Events.RequestSave.Call('x')", 640, 33, "z0=532"},
        {SQ, "Events.MainMenuStateDone.Call(3.9)", 32, 2, "i0=3"},
        {SQ, "Events.MainMenuStateDone.Call(-3.9)", 32, 2, "i0=-3"},
        {SQ, "Events.MainMenuStateDone.Call(2^31)", 32, 2, "i0=-2147483648"},
        {SQ, "Events.MainMenuStateDone.Call(3e9)", 32, 2, "i0=-2147483648"},
        {SQ, "Events.MainMenuStateDone.Call(3e10)", 32, 2, "i0=-2147483648"},
        {SQ, "Events.MainMenuStateDone.Call(0/0)", 32, 2, "i0=-2147483648"},
        {SQ, "Events.MainMenuStateDone.Call('12')", 32, 2, "i0=12"},
        {SQ, "Events.MainMenuStateDone.Call({})", 32, 2, "i0=0"},
        // The colon form reads the object, a table, as argument 1.
        {SQ, "Events.MainMenuStateDone:Call(7)", 32, 2, "i0=0"},
        {SQ, "Events.MainMenuStateDone(9)", 32, 2, "i0=9"},
        {SQ, "Events.AppInitComplete.Call(0)", 32, 1, "y0=1"},
        {SQ, "Events.AppInitComplete.Call('')", 32, 1, "y0=1"},
        {SQ, "Events.AppInitComplete.Call(nil)", 32, 1, "y0=0"},
        {SQ, "Events.AppInitComplete.Call(false)", 32, 1, "y0=0"},
        {SQ, "Events.AppInitComplete.Call()", 32, 1, "y0=0"},
        {LM, "Events.GamePauseStateChanged.Call(true)", 128, 21, "y0=1"},
        {LM, "Events.PlayerInfoChanged.Call(-7.5)", 128, 64, "i0=-7"},
        {LM, "Events.MultiplayerPrePlayerDisconnected.Call(5)", 128, 53, ""},
        {LM, "Events.MultiplayerGameListUpdated.Call(1, 2, 3, 4)", 128, 43, "i0=1 i4=3 i8=4 i12=2"},
        {LM, "Events.ShowLeaderScreen.Call(string.rep('x', 300))", 384, 12, "a0=0 y256=0"},
        {LM, "Events.ShowLeaderScreen.Call(string.rep('x', 255))", 384, 12, "a0=255 y256=0"},
        {LM, "Events.ARXTap.Call(string.rep('x', 256))", 384, 107, "a0=0"},
        {LM, "Events.ARXTap.Call('ab\\0cd')", 384, 107, "t0=ab a0=2"},
        {LM, "Events.FrontEndPopup.Call(string.rep('x', 300))", 384, 46, "p0=255"},
        {LM, "Events.FrontEndPopup.Call(12.5)", 384, 46, "p0=4 t16=12.5"},
        {LM, "Events.FrontEndPopup.Call({})", 384, 46, "p0=0"},
        {LM, "Events.UserSetupWarning.Call(7, 'hi')", 384, 47, "i0=7 p8=2 t24=hi"},
        {LM, "Events.OptionChanged.Call(3, 'x')", 256, 85, "i0=0 p8=0"},
        {LM, "Events.LeaderAnimationChanged.Call('a', 'b')", 384, 16, "p0=0 p144=0"},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        // Read before the call, because the post advances the counter: the new record must carry
        // this value plus one.
        const uint32_t counter = g_EventSystemGameCore.m_Queue.m_uSequenceCounter;
        const std::vector<uint8_t> record = AppendedBy(c.system, c.chunk);
        // Stops the test on a wrong size, since the fixed offsets read below would run past the
        // end of a shorter copy.
        ASSERT_EQ(record.size(), c.size);
        // The header is four words: the record size, the event id, the sequence number and a zero.
        // The sequence is used by game-core records; the other systems leave it 0.
        EXPECT_EQ(At<uint32_t>(record.data(), 0), c.size);
        EXPECT_EQ(At<uint32_t>(record.data(), 4), c.id);
        EXPECT_EQ(At<uint32_t>(record.data(), 12), 0u);
        size_t payload = 16;
        if (c.system == GC)
        {
            // The next sequence number, in the header and in the payload's first word; the key
            // block in its empty form.
            EXPECT_EQ(At<uint32_t>(record.data(), 8), counter + 1);
            EXPECT_EQ(At<uint32_t>(record.data(), 80), counter + 1);
            // Compared as raw bytes from offset 16, where the key block lies between the header
            // and the payload at 80. A raise from Lua has no key to give, so the block must equal
            // the default one byte for byte.
            const GameCoreEventKey empty = GameCoreEventKey::Default();
            EXPECT_EQ(std::memcmp(record.data() + 16, &empty, sizeof empty), 0);
            payload = 80;
        }
        else
        {
            EXPECT_EQ(At<uint32_t>(record.data(), 8), 0u);
        }
        EXPECT_EQ(CheckPayload(record.data() + payload, record.size() - payload, c.payload, m_pLastRecord + payload),
                  "");
        PublishAll();
    }
    EXPECT_TRUE(g_RaiseReports.empty());
}

// Values as handlers see them: "a,1,true".
constexpr const char* kSerialise = R"(
function ser(...)
  local t = {}
  for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
  return table.concat(t, ',')
end
)";

// Records a native listener receives: the payload's bytes, one entry per delivery.
template <typename E> struct PayloadProbe
{
    // Keeps copies, because the payload belongs to the delivery and may be reused or gone by the
    // time a test looks at it.
    std::vector<std::vector<uint8_t>> m_Seen;
    std::vector<const void*> m_Where;
    void OnEvent(const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        m_Seen.emplace_back(bytes, bytes + sizeof(typename E::Data));
        m_Where.push_back(payload);
    }
    // Builds an equal delegate on each call from the same object and method, and that is what
    // Unsubscribe is given to find the entry. The probe's address is part of it, so a subscribed
    // probe must not be copied or moved.
    Events::ListenerDelegate Delegate() { return Events::ListenerDelegate::Bind<&PayloadProbe::OnEvent>(this); }
    PayloadProbe() { Events::Subscribe<E>(Delegate()); }
    // May come after RemoveProbe has already unsubscribed the same delegate, so this second
    // removal has to find nothing and do no harm.
    ~PayloadProbe() { Events::Unsubscribe<E>(Delegate()); }
};

TEST_F(LuaEventRaise, SystemUpdateUIReadsEveryArgumentAndRejectsOthers)
{
    // The error is searched for as a part of the report, as the full text also carries the chunk
    // and line. An empty error means that the call must append a record, whose payload is then
    // checked.
    struct Case
    {
        const char* arguments;
        const char* error; // "" when the record is appended
        const char* payload;
    };
    // From the third argument on, values are sorted by type: numbers and booleans fill the words
    // at 260 and 264, strings the texts at 268 and 525, in order of arrival. In the first row true
    // and 5 take the words, 'x' and 'y' the texts, and 7 and 'z' find no place left and are
    // ignored. A number as second argument becomes text, so 12 gives "12".
    const Case cases[] = {
        {"1, 'a', true, 'x', 5, 'y', 7, 'z'", "", "i0=1 t4=a i260=1 i264=5 t268=x t525=y"},
        {"1, nil, 4", "", "i0=1 t4= i260=4 i264=0 t268="},
        {"2, 12, false, 3.9", "", "t4=12 i260=0 i264=3"},
        {"3, string.rep('y', 300), string.rep('q', 300)", "", "a4=255 a268=255 t525="},
        {"1, 'a', {}", "bad argument #3", ""},
        {"1, 'a', 'b', nil", "bad argument #4", ""},
        {"1, {}", "bad argument #2", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        std::string error;
        const std::vector<uint8_t> record =
            AppendedBy(BoundEventSystem::UI, std::string("Events.SystemUpdateUI.Call(") + c.arguments + ")", &error);
        if (*c.error)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // The second argument has its own type check with other wording, so the general
            // message is looked for just with the later arguments.
            if (std::string(c.error) != "bad argument #2")
            {
                EXPECT_NE(error.find("Argument must be [boolean, number, or string]."), std::string::npos) << error;
            }
            // The arguments are checked before anything is queued: a refused call must not leave a
            // half-filled record behind.
            EXPECT_TRUE(record.empty());
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_EQ(record.size(), 816u);
        EXPECT_EQ(At<uint32_t>(record.data(), 4), 1u);
        EXPECT_EQ(CheckPayload(record.data() + 16, record.size() - 16, c.payload, m_pLastRecord + 16), "");
        PublishAll();
    }

    // DragCamera and Camera_Updated cannot be raised from Lua, with or without arguments.
    PayloadProbe<UIEvent::DragCamera> drag;
    // The two probes complete the byte counts in the loop: an immediate delivery would not change
    // a queue's size but would reach a native listener. The publish after the loop would likewise
    // bring out a record that the counts had missed.
    PayloadProbe<LocalMachineEvent::Camera_Updated> camera;
    for (const char* name : {"DragCamera", "Camera_Updated"})
        for (const char* call : {".Call()", ".Call(1, 2)", ".CallImmediate()", ".CallImmediate('x')", "()"})
        {
            const std::string chunk = std::string("Events.") + name + call;
            const size_t before = TotalWritten();
            EXPECT_NE(Run(chunk).find("Don't call this"), std::string::npos) << chunk;
            EXPECT_EQ(TotalWritten(), before) << chunk;
        }
    PublishAll();
    EXPECT_TRUE(drag.m_Seen.empty());
    EXPECT_TRUE(camera.m_Seen.empty());
}

// Queued records reach Lua handlers at their system's next publish, through the same pushers
// as native records.
TEST_F(LuaEventRaise, QueuedRecordsArriveAtTheNextPublish)
{
    // One handler per event writes its arguments as text under the event's name, so an entry in
    // got shows both that the event arrived and what it carried. A later delivery would overwrite
    // it.
    ASSERT_EQ(Run(std::string(kSerialise) +
                  "got = {} "
                  "for _, name in ipairs({'UnitSelectionChanged', 'MultiplayerGameListUpdated', "
                  "'OptionChanged', 'FrontEndPopup', 'RequestSave', 'UnitTeleported', "
                  "'AppInitComplete', 'SystemUpdateUI', 'LensLayerOn'}) do "
                  "  Events[name].Add(function(...) got[name] = ser(...) end) "
                  "end"),
              "");
    const std::vector<uint8_t> option = AppendedBy(BoundEventSystem::LocalMachine, "Events.OptionChanged.Call()");
    ASSERT_EQ(option.size(), 256u);
    EXPECT_EQ(At<uint32_t>(option.data(), 4), 85u);
    // The semicolon before the last line matters: Lua would otherwise take the opening parenthesis
    // as a call of the previous result. The popup text is 81 characters built in a function that
    // returns at once, so it arrives intact only if the record holds its own copy.
    ASSERT_EQ(Run("Events.UnitSelectionChanged.Call(3, 17) "
                  "Events.MultiplayerGameListUpdated.Call(1, 2, 3, 4) "
                  "Events.RequestSave.Call() "
                  "Events.UnitTeleported.Call(1, 5, 10, 12) "
                  "Events.AppInitComplete.Call(true) "
                  "Events.SystemUpdateUI.Call(1, 'a', true, 'x', 5, 'y') "
                  "Events.LensLayerOn.Call(300); "
                  // The caller's frame and its text are gone long before the publish.
                  "(function() local text = string.rep('ab', 40) .. '!' Events.FrontEndPopup.Call(text) end)()"),
              "");
    // Call must not deliver by itself, so before the publish the table is still empty.
    EXPECT_EQ(Eval("", "next(got)"), "nil");
    PublishAll();
    std::string popup;
    for (int i = 0; i < 40; ++i)
        popup += "ab";
    // The pushers do not simply repeat the call. The game list comes back as 1,2,3,4 although it
    // is stored as 1,3,4,2; SystemUpdateUI gives its two numbers before its two texts, so
    // true,'x',5,'y' arrives as 1,5,x,y; an option left at 0 arrives as the name None with an
    // empty text.
    const std::pair<const char*, std::string> expected[] = {
        {"UnitSelectionChanged", "3,17,0,0,0,false,false"},
        {"MultiplayerGameListUpdated", "1,2,3,4"},
        {"OptionChanged", "None,"},
        {"FrontEndPopup", popup + "!"},
        {"RequestSave", ",0,0"},
        {"UnitTeleported", "1,5,10,12"},
        {"AppInitComplete", "true"},
        {"SystemUpdateUI", "1,a,1,5,x,y"},
        {"LensLayerOn", "44"},
    };
    for (const auto& [name, values] : expected)
        EXPECT_EQ(Eval("", (std::string("got.") + name).c_str()), values) << name;
    EXPECT_TRUE(g_RaiseReports.empty());
}

// The game-core post leaves the queue's lock at once, also from inside a delivery.
TEST_F(LuaEventRaise, GameCoreCallsNumberInTurnAndLeaveTheLock)
{
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    // Tries the lock from another thread, because a try on the calling thread proves little: a
    // recursive mutex lets its owner in again. The join makes the answer final before it is read,
    // and the helper thread gives back what it took.
    auto lockFreeForAnotherThread = [&queue] {
        bool taken = false;
        std::thread([&] {
            taken = pthread_mutex_trylock(&queue.m_Lock) == 0;
            if (taken)
                pthread_mutex_unlock(&queue.m_Lock);
        }).join();
        return taken;
    };
    // The two calls run with nothing posted between them, so their sequence numbers must be
    // neighbours. In both records the number stands in the header at 8 and again in the payload's
    // first word at 80.
    const std::vector<uint8_t> first = AppendedBy(BoundEventSystem::GameCore, "Events.TurnEnd.Call()");
    EXPECT_TRUE(lockFreeForAnotherThread());
    const std::vector<uint8_t> second = AppendedBy(BoundEventSystem::GameCore, "Events.PhaseBegin.Call()");
    EXPECT_TRUE(lockFreeForAnotherThread());
    ASSERT_EQ(first.size(), 96u);
    ASSERT_EQ(second.size(), 96u);
    EXPECT_EQ(At<uint32_t>(second.data(), 8), At<uint32_t>(first.data(), 8) + 1);
    EXPECT_EQ(At<uint32_t>(second.data(), 80), At<uint32_t>(second.data(), 8));

    // From a handler of a native delivery (under the Lua lock).
    ASSERT_EQ(Run("Events.TurnBegin.Add(function(t) Events.UnitTeleported.Call(t, 2, 3, 4) end)"), "");
    const size_t before = WriteAreaOf(BoundEventSystem::GameCore).used;
    GameCoreEvent::TurnBegin::Data turn;
    turn.m_iValue = 6;
    // Raise delivers at once without queuing TurnBegin, so the 112 bytes expected below are the
    // handler's UnitTeleported alone. The 6 travels from the native payload through the handler's
    // argument into the new record, at byte 88: the payload begins at 80 and its first field
    // follows at 8.
    Events::Raise<GameCoreEvent::TurnBegin>(turn);
    EXPECT_TRUE(lockFreeForAnotherThread());
    const WriteArea after = WriteAreaOf(BoundEventSystem::GameCore);
    ASSERT_EQ(after.used, before + 112);
    EXPECT_EQ(At<int16_t>(after.base + before, 88), 6);
    EXPECT_TRUE(g_RaiseReports.empty());
}

// A lock-free half takes records up to exactly 2 MiB; a record that does not fit is dropped
// without a word and fits again after the publish.
TEST_F(LuaEventRaise, TheHalfBoundaryDropsSilently)
{
    // 2097024 / 128 is 16383 records of 128 bytes, which leaves room for exactly one more: 2097024
    // + 128 = 2097152, or 2 MiB. The next call must still fit, so the limit itself belongs to the
    // allowed range.
    for (int i = 0; i < 2097024 / 128; ++i)
        ASSERT_TRUE(Events::Queue<LocalMachineEvent::BeginWonderReveal>());
    ASSERT_EQ(WriteAreaOf(BoundEventSystem::LocalMachine).used, 2097024u);
    EXPECT_EQ(AppendedBy(BoundEventSystem::LocalMachine, "Events.ExitToMainMenu.Call()").size(), 128u);
    EXPECT_EQ(WriteAreaOf(BoundEventSystem::LocalMachine).used, 2097152u);
    // With the half full, neither the 256-byte nor the 128-byte record finds room. AppendedBy also
    // requires the chunk to run without an error, so the script cannot notice the drop.
    EXPECT_TRUE(
        AppendedBy(BoundEventSystem::LocalMachine, "Events.OptionChanged.Call() Events.ExitToMainMenu.Call()").empty());
    EXPECT_TRUE(g_RaiseReports.empty());
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(AppendedBy(BoundEventSystem::LocalMachine, "Events.OptionChanged.Call()").size(), 256u);
}

// One log for every context, and hooks scripts call from inside deliveries.
std::string g_ImmediateLog;
// Owned through this pointer: SubscribeLateProbe creates the probe inside a delivery, and the test
// deletes it after its checks. The pointer below merely borrows a probe that lives on a test's
// stack.
PayloadProbe<GameCoreEvent::TurnBegin>* g_pLateProbe = nullptr;
PayloadProbe<GameCoreEvent::TurnBegin>* g_pRemovedProbe = nullptr;
// Accepts numbers as well as strings, since luaL_checkstring converts them; handlers can therefore
// note a bare value, and 3 is logged as "3".
int NoteInLog(lua_State* state)
{
    g_ImmediateLog += luaL_checkstring(state, 1);
    return 0;
}
// Subscribes on the first call and does nothing after that, so a handler that runs twice does not
// add a second probe or lose the first.
int SubscribeLateProbe(lua_State*)
{
    if (!g_pLateProbe)
        g_pLateProbe = new PayloadProbe<GameCoreEvent::TurnBegin>();
    return 0;
}
// Ends the subscription but leaves the probe object alone, so the test can still ask what it has
// seen.
int RemoveProbe(lua_State*)
{
    if (g_pRemovedProbe)
        Events::Unsubscribe<GameCoreEvent::TurnBegin>(g_pRemovedProbe->Delegate());
    return 0;
}
// Reports the number of entries still linked in the list. During a delivery that includes entries
// that were unsubscribed but not yet unlinked, which is what the removal test measures.
int LinkedTurnListeners(lua_State* state)
{
    lua_pushnumber(state, Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_uCount);
    return 1;
}

// Globals belong to one context, so each context whose scripts use the hooks needs its own call.
// The lock covers the direct use of the Lua stack.
void InstallHooks(lua_State* thread)
{
    LuaSystem::ScopedLock lock;
    for (const auto& [name, function] :
         {std::pair{"Note", &NoteInLog}, std::pair{"SubscribeLate", &SubscribeLateProbe},
          std::pair{"RemoveProbe", &RemoveProbe}, std::pair{"LinkedTurnListeners", &LinkedTurnListeners}})
    {
        lua_pushcfunction(thread, function);
        lua_setglobal(thread, name);
    }
}

TEST_F(LuaEventRaise, CallImmediateDeliversBeforeItReturns)
{
    // A local owner, so this context is destroyed when the test body ends, before TearDown deletes
    // the system that made it.
    std::unique_ptr<LuaSystem::LuaThread> second(m_pSystem->CreateContext(0));
    m_pSystem->InitializeContext(second.get());
    InstallHooks(m_pThread);
    InstallHooks(second->GetThread());
    const size_t written = TotalWritten();

    // The record: built as Call builds it, no header, sequence word 0.
    {
        // The block limits the probes' lives: they unsubscribe at its end and take no part in the
        // cases below.
        PayloadProbe<GameCoreEvent::TurnBegin> turn;
        PayloadProbe<GameCoreEvent::UnitTeleported> teleported;
        ASSERT_EQ(Run("Events.TurnBegin.CallImmediate(5) Events.UnitTeleported.CallImmediate(2, 7) "
                      "Events.EndTurnDirty.CallImmediate()"),
                  "");
        ASSERT_EQ(turn.m_Seen.size(), 1u);
        // TurnBegin ignores its argument, so the 5 leaves no trace, and without a queue there is
        // no sequence number to fill in: the 16 bytes stay zero.
        EXPECT_EQ(turn.m_Seen[0], std::vector<uint8_t>(16, 0));
        ASSERT_EQ(teleported.m_Seen.size(), 1u);
        // No text fields are checked here, so there is no need to say where the payload lay and
        // home can be null.
        EXPECT_EQ(CheckPayload(teleported.m_Seen[0].data(), 32, "i0=0 h8=2 h10=0 i12=7 i16=0 i20=0", nullptr), "");
    }

    struct Case
    {
        const char* name;
        const char* setupA; // in this context
        const char* setupB; // in the second
        const char* action; // in this context
        const char* log;    // what the handlers noted when the action returned
    };
    // Values noted for TurnBegin are 0, as its arguments are ignored. In the nested case the outer
    // raise notes a0 and raises again; the inner raise runs both handlers, a0 and b0, and then the
    // outer one goes on to b0, giving a0a0b0b0. The global inner stops further nesting. In the
    // error case 'x' is missing since the first handler's error ends that context's turn, while B4
    // and 'after' show that the second context and the calling script go on.
    const Case cases[] = {
        {"two contexts in subscription order", "Events.LensLayerOn.Add(function(v) Note('A' .. v) end)",
         "Events.LensLayerOn.Add(function(v) Note('B' .. v) end)", "Events.LensLayerOn.CallImmediate(3)", "A3B3"},
        {"an immediate raise before the queued ones", "Events.LensLayerOn.Add(function(v) Note(v) end)", "",
         "Events.LensLayerOn.Call(1) Events.LensLayerOn.Call(2) Events.LensLayerOn.CallImmediate(3)", "3"},
        {"the colon form reads the object", "Events.LensLayerOn.Add(function(v) Note(v) end)", "",
         "Events.LensLayerOn:CallImmediate(3)", "0"},
        {"a nested raise of the same event completes first",
         "Events.TurnBegin.Add(function(t) Note('a' .. t) "
         "  if not inner then inner = true Events.TurnBegin.CallImmediate(8) end end) "
         "Events.TurnBegin.Add(function(t) Note('b' .. t) end)",
         "", "Events.TurnBegin.CallImmediate(7)", "a0a0b0b0"},
        {"a handler error stops its context only",
         "Events.LensLayerOn.Add(function() error('stop') end) Events.LensLayerOn.Add(function() Note('x') "
         "end)",
         "Events.LensLayerOn.Add(function(v) Note('B' .. v) end)", "Events.LensLayerOn.CallImmediate(4) Note('after')",
         "B4after"},
        {"a listener subscribed during the delivery is reached", "Events.TurnBegin.Add(function() SubscribeLate() end)",
         "", "Events.TurnBegin.CallImmediate()", ""},
        {"no game-core record is current outside a publish",
         "Events.UnitMoved.Add(function() Note('r' .. ReferenceCurrentGameCoreEvent()) end)", "",
         "Events.UnitMoved.CallImmediate()", "r0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_ImmediateLog.clear();
        g_RaiseReports.clear();
        // The order of the two set-ups is the order of subscription, on which the expected A3B3
        // depends.
        ASSERT_EQ(Run(c.setupA), "");
        ASSERT_EQ(LuaSystem::RunString(second->GetThread(), c.setupB), true);
        ASSERT_EQ(Run(c.action), "");
        EXPECT_EQ(g_ImmediateLog, c.log);
        const std::string name = c.name;
        if (name == "an immediate raise before the queued ones")
        {
            // The two queued records are delivered now, in the order they were called, behind the
            // immediate one: 3, then 1 and 2.
            EventSystem_Serial::Publish();
            EXPECT_EQ(g_ImmediateLog, "312");
        }
        if (name == "a handler error stops its context only")
        {
            ASSERT_EQ(g_RaiseReports.size(), 1u);
            EXPECT_NE(g_RaiseReports[0].find("stop"), std::string::npos);
        }
        else
        {
            EXPECT_TRUE(g_RaiseReports.empty());
        }
        if (name == "a listener subscribed during the delivery is reached")
        {
            ASSERT_NE(g_pLateProbe, nullptr);
            // The probe joined the list while it was being walked and still received this
            // delivery, once. It is deleted here so that later cases run without an extra listener
            // on TurnBegin.
            EXPECT_EQ(g_pLateProbe->m_Seen.size(), 1u);
            delete g_pLateProbe;
            g_pLateProbe = nullptr;
        }
        // Handlers outlive the case that added them, so both contexts drop theirs for the events
        // used in the table; otherwise they would add to the log of the next case.
        for (const char* event : {"LensLayerOn", "TurnBegin", "UnitMoved"})
        {
            const std::string clear = std::string("Events.") + event + ".RemoveAll()";
            EXPECT_EQ(Run(clear), "");
            EXPECT_TRUE(LuaSystem::RunString(second->GetThread(), clear.c_str()));
        }
        PublishAll();
    }
    // Equal totals after the final drain show that the immediate raises added nothing to any queue
    // and that the cases which did queue left nothing behind.
    EXPECT_EQ(TotalWritten(), written);
}

TEST_F(LuaEventRaise, CallImmediateInsideAPublishAndDeferredRemovals)
{
    InstallHooks(m_pThread);
    // From a handler of a published game-core record, the queued record is current.
    ASSERT_EQ(Run("Events.UnitMoved.Add(function() held = ReferenceCurrentGameCoreEvent() end) "
                  "Events.TurnBegin.Add(function() Events.UnitMoved.CallImmediate() end)"),
              "");
    uint32_t sequence = 0;
    {
        // Posts through the native path to learn the sequence number. The block ends the Posted
        // object's life before the publish that delivers the record.
        GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(g_EventSystemGameCore.m_Queue,
                                                                    GameCoreEvent::TurnBegin::Data());
        sequence = posted->m_uSequence;
    }
    EventSystem_GameCore::Publish();
    // Lua sees the number as a signed 32-bit value, so the expected text is made from the same
    // cast; the two would differ in sign from 2^31 upwards.
    EXPECT_EQ(Eval("", "held"), std::to_string(static_cast<int32_t>(sequence)));
    EXPECT_EQ(Eval("ReleaseGameCoreEvent(held)", "held"), std::to_string(static_cast<int32_t>(sequence)));
    // With the handler's reference given back, another publish retires the record and a lookup by
    // its number finds nothing.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence), nullptr);
    ASSERT_EQ(Run("Events.UnitMoved.RemoveAll() Events.TurnBegin.RemoveAll()"), "");

    // A native listener removed inside a nested immediate raise stays linked, emptied, until
    // the outermost delivery of the list ends; neither delivery calls it afterwards.
    ASSERT_EQ(Run("Events.TurnBegin.Add(function(t) "
                  "  if t == 0 and not nested then nested = true Events.TurnBegin.CallImmediate(1) "
                  "    Note('outer' .. LinkedTurnListeners()) "
                  "  elseif nested and not removed then removed = true RemoveProbe() end end)"),
              "");
    // Subscribed after the Lua handler, so it comes later in the list. The outer call runs the
    // handler, which raises again; the inner call runs the handler once more, and that removes the
    // probe. Neither delivery has reached the probe by then, so it must have seen nothing.
    PayloadProbe<GameCoreEvent::TurnBegin> removed;
    g_pRemovedProbe = &removed;
    const uint32_t linked = Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_uCount;
    g_ImmediateLog.clear();
    ASSERT_EQ(Run("Events.TurnBegin.CallImmediate()"), "");
    // Noted by the outer handler after the inner raise has returned: the count is still the full
    // one, since unlinking inside a running walk would disturb it. Once the outermost delivery is
    // over, the count is one lower.
    EXPECT_EQ(g_ImmediateLog, "outer" + std::to_string(linked));
    EXPECT_TRUE(removed.m_Seen.empty());
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_uCount, linked - 1);
    // The probe is a local of this test, so the global must not keep pointing at it after the
    // return.
    g_pRemovedProbe = nullptr;
    EXPECT_TRUE(g_RaiseReports.empty());
}

// Every row's Call and CallImmediate with hostile values in every argument position: a record
// or the row's own error, never a sanitizer report, and no lock left held.
TEST_F(LuaEventRaise, EveryRowTakesHostileArguments)
{
    {
        // The lock covers just the making of these globals and ends with the block, before scripts
        // run. Plain Lua code cannot make a userdata, so it is built here; BIG is 1 MiB of digits,
        // at once an overlong text and a number far out of range.
        LuaSystem::ScopedLock lock;
        lua_newuserdata(m_pThread, 16);
        lua_setglobal(m_pThread, "U");
        lua_newthread(m_pThread);
        lua_setglobal(m_pThread, "CO");
        const std::string big(size_t(1) << 20, '7');
        lua_pushlstring(m_pThread, big.data(), big.size());
        lua_setglobal(m_pThread, "BIG");
    }
    // Builds 11 argument sets: none, eight nils, then each of the nine values eight times over.
    // Passing n to unpack is what gets the nils through. pcall keeps one failing call from ending
    // the run, and failures come back as "Call#3 message" entries joined by '|', where the number
    // is the set.
    ASSERT_EQ(Run("local values = {false, {}, print, CO, U, 0/0, 1e300, -1e300, BIG} "
                  "ARGS = {{n = 0}, {n = 8}} "
                  "for _, v in ipairs(values) do ARGS[#ARGS + 1] = {v, v, v, v, v, v, v, v, n = 8} end "
                  "function Hostile(name) "
                  "  local E, failures = Events[name], {} "
                  "  for i, a in ipairs(ARGS) do "
                  "    for _, m in ipairs({'Call', 'CallImmediate'}) do "
                  "      local ok, err = pcall(E[m], unpack(a, 1, a.n)) "
                  "      if not ok then failures[#failures + 1] = m .. '#' .. i .. ' ' .. tostring(err) end "
                  "    end "
                  "  end "
                  "  return table.concat(failures, '|') "
                  "end"),
              "");
    // Compared after the loop: a raise that left a value on this stack in any row would show as a
    // higher top.
    const int top = lua_gettop(m_pThread);
    for (size_t i = 0; i < LuaSystem::LuaEventRowCount(); ++i)
    {
        const std::string name = LuaSystem::GetLuaEventRow(i).luaName;
        const std::string failures = Eval("", ("Hostile('" + name + "')").c_str());
        if (name == "DragCamera" || name == "Camera_Updated")
        {
            // Every call is refused.
            size_t refusals = 0;
            // 11 sets with Call and CallImmediate make 22 calls, and each refusal contributes the
            // phrase once.
            for (size_t at = failures.find("Don't call this"); at != std::string::npos;
                 at = failures.find("Don't call this", at + 1))
                ++refusals;
            EXPECT_EQ(refusals, 22u) << name;
        }
        else if (name == "SystemUpdateUI")
        {
            // Argument 2 may be nil, a string or a number, the later ones a boolean, a number
            // or a string: the sets of nils, false, tables, functions, threads and userdata fail.
            for (int set = 1; set <= 11; ++set)
            {
                // Sets 2 to 7 are nils, false, tables, functions, threads and userdata. Nils fail
                // although the second argument may be nil, because the third is then an explicit
                // nil. Sets 8 to 11 hold numbers and a string, which are accepted, and so is the
                // call without arguments.
                const bool fails = set >= 2 && set <= 7;
                // An entry is found either behind a '|' or at the very start of the text. The
                // blank after the number keeps set 1 from matching the entries of sets 10 and 11.
                EXPECT_EQ(failures.find("|Call#" + std::to_string(set) + " ") != std::string::npos ||
                              failures.rfind("Call#" + std::to_string(set) + " ", 0) == 0,
                          fails)
                    << set << ": " << failures;
            }
        }
        else
        {
            EXPECT_EQ(failures, "") << name;
        }
        PublishAll();
    }
    EXPECT_EQ(lua_gettop(m_pThread), top);
    bool taken = false;
    // Asked from another thread, as a lock left held by this one might not show in a try from
    // here.
    std::thread([&] {
        taken = pthread_mutex_trylock(&g_EventSystemGameCore.m_Queue.m_Lock) == 0;
        if (taken)
            pthread_mutex_unlock(&g_EventSystemGameCore.m_Queue.m_Lock);
    }).join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(g_EventSystemSequencer.m_uPublishLock, 0u);
    EXPECT_EQ(g_UIEventSystem.m_uPublishLock, 0u);
}

// The queues' bytes after a run of calls, read back by an independent reader (Python's
// struct): headers, the empty key block, boundaries and sizes as specified per record.
TEST_F(LuaEventRaise, QueuedBytesReadIndependently)
{
    ASSERT_EQ(Run("Events.UnitTeleported.Call(1, 5, 10, 12) Events.StatusMessage.Call() Events.TurnBegin.Call() "
                  "Events.UnitSelectionChanged.Call(3, 17) Events.RequestSave.Call() Events.LensLayerOn.Call(2) "
                  "Events.OptionChanged.Call() Events.FrontEndPopup.Call('hi') Events.MultiplayerChat.Call() "
                  "Events.ExitToMainMenu.Call() Events.MainMenuStateDone.Call(-8) Events.AppInitComplete.Call(1) "
                  "Events.SystemUpdateUI.Call(4, 'a', 2)"),
              "");
    // One line per record, grouped by system and in the order of the calls: system, event id,
    // record size, then fields in the notation of CheckPayload, with offsets from the payload's
    // start.
    const char* expected = "gamecore 17 112 h8=1 h10=0 i12=5 i16=10 i20=12\n"
                           "gamecore 185 1120 i1028=0x062F90CE\n"
                           "gamecore 3 96 i4=0\n"
                           "serial 1 128 h0=3 h2=1 i4=17\n"
                           "serial 33 640\n"
                           "serial 24 128\n"
                           "localmachine 85 256 i0=0\n"
                           "localmachine 46 384 i8=2\n"
                           "localmachine 60 1152\n"
                           "localmachine 11 128\n"
                           "sequence 2 32 i0=-8\n"
                           "sequence 1 32\n"
                           "ui 1 816 i0=4 i260=2\n";
    // The repository root is derived from this source file's own path, so the build has to compile
    // it by a path that contains that folder chain and is valid from the working directory.
    const std::string self = __FILE__;
    const std::string root = self.substr(0, self.rfind("/Src/App/Scripting/Tests/"));
    // The process id keeps runs that share the temporary directory out of each other's files.
    const std::string folder = ::testing::TempDir() + "luaraise-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::pair<const char*, BoundEventSystem> areas[] = {{"gamecore", BoundEventSystem::GameCore},
                                                              {"localmachine", BoundEventSystem::LocalMachine},
                                                              {"serial", BoundEventSystem::Serial},
                                                              {"sequence", BoundEventSystem::Sequence},
                                                              {"ui", BoundEventSystem::UI}};
    for (const auto& [file, system] : areas)
    {
        // The waiting bytes are written out as they lie, before any publish, one file per system.
        // Text pointers in them are addresses of this process and mean nothing to the reader.
        const WriteArea area = WriteAreaOf(system);
        FILE* out = std::fopen((folder + "/" + file + ".bin").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(area.base, 1, area.used, out);
        std::fclose(out);
    }
    FILE* out = std::fopen((folder + "/expected.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(expected, out);
    std::fclose(out);
    const std::string command =
        "python3 '" + root + "/Libs/Events/Tests/Fixtures/check_records.py' '" + folder + "' queues";
    // The exit status is the verdict. It is an expectation and not an assertion, so the folder is
    // still removed when the reader disagrees.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The initialised fields of a record before its reader runs, as tokens in record order:
// "ref" / "ref:T" component id {-1, T, -1}, "plot" {-9999, -9999}, "text" a fixed string
// aimed at its own characters, "-1" and other non-zero 32-bit words in hex.
std::string InitialTokens(const uint8_t* bytes, size_t size, size_t start)
{
    std::string tokens;
    auto add = [&tokens](const std::string& token) { tokens += (tokens.empty() ? "" : " ") + token; };
    // Walks the record in 4-byte steps and takes the longer patterns first, since their parts
    // would otherwise be read as single words. Tokens give the order of the fields, not their
    // offsets: zero words are passed over without one.
    for (size_t i = start; i + 4 <= size;)
    {
        // A component id is an int16 of -1, a 16-bit type and an int32 of -1. Excluding the type
        // 0xFFFF keeps two plain -1 words in a row from being taken for an id.
        if (i + 8 <= size && At<int16_t>(bytes, i) == -1 && At<uint16_t>(bytes, i + 2) != 0xFFFF &&
            At<int32_t>(bytes, i + 4) == -1)
        {
            const uint16_t type = At<uint16_t>(bytes, i + 2);
            add(type ? "ref:" + std::to_string(type) : "ref");
            i += 8;
        }
        else if (i + 8 <= size && At<int32_t>(bytes, i) == -9999 && At<int32_t>(bytes, i + 4) == -9999)
        {
            add("plot");
            i += 8;
        }
        else if (i % 8 == 0 && i + 16 <= size && At<const uint8_t*>(bytes, i) == bytes + i + 16)
        {
            add("text");
            i += 16;
        }
        else
        {
            const int32_t word = At<int32_t>(bytes, i);
            if (word == -1)
                add("-1");
            else if (word != 0)
            {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%X", static_cast<uint32_t>(word));
                add(hex);
            }
            i += 4;
        }
    }
    return tokens;
}

// Every row's record before its arguments are read, against the initial values listed for
// each event (all other records start all zero).
TEST(LuaEventRecords, InitialValuesOfEveryRow)
{
    struct Group
    {
        const char* tokens;
        const char* events;
    };
    std::string plots32;
    for (int i = 0; i < 32; ++i)
        plots32 += " plot";
    // This string must outlive the table below, which keeps just its c_str(). Each added plot
    // starts with a blank, so the result is one plot, the typed id and 32 more plots.
    const std::string nationalPark = "plot ref:70" + plots32;
    const Group groups[] = {
        {"ref", "UnitSelectionChanged UnitMovementPointsChanged UnitMovementPointsCleared "
                "UnitMovementPointsRestored "
                "UnitRemovedFromMap UnitDamageChanged UnitArtifactChanged UnitCaptured UnitFormCorps UnitFormArmy "
                "UnitFortificationChanged UnitEmbarkedStateChanged UnitPromoted UnitChargesChanged UnitUpgraded "
                "UnitAbilityGained UnitOperationAdded UnitOperationStarted UnitOperationSegmentComplete "
                "UnitOperationDeactivated UnitOperationsCleared UnitCommandStarted UnitGreatPersonCreated "
                "UnitGreatPersonChanged UnitGreatPersonActivated UnitPromotionAvailable SpyAdded SpyUpdated "
                "SpyMissionUpdated CityNameChanged CityRemovedFromMap CityProductionChanged CityProductionCompleted "
                "CityProductionUpdated CityPopulationChanged CityReligionChanged CityReligionFollowersChanged "
                "CityTileOwnershipChanged CapitalCityChanged CityLiberated CityUnitsChanged CitySiegeStatusChanged "
                "CityOccupationChanged DistrictUnitsChanged CityFocusChanged GoodyHutReward"},
        {"ref:1", "UnitSimPositionChanged"},
        {"-1", "CitySelectionChanged DistrictSelectionChanged"},
        {"ref ref ref ref plot", "CombatVisBegin CombatVisEnd"},
        {"0x1", "AfterGameplayContentConfigure AfterGameplayContentChange FinishedGameplayContentConfigure "
                "FinishedGameplayContentChange"},
        {"text", "AutomationTestComplete FrontEndPopup UserSetupWarning MultiplayerChat OptionChanged "
                 "OptionChangeRequiresAppRestart OptionChangeRequiresGameRestart OptionChangeRequiresResolutionAck "
                 "LeaderAnimationComplete"},
        {"text text", "LeaderAnimationChanged"},
        {"ref ref", "ObjectPairing UnitKilledInCombat UnitEnterFormation UnitExitFormation UnitFormationChanged "
                    "CityCommandStarted GreatWorkMoved"},
        {"ref plot", "UnitTeleported UnitMoved UnitAddedToMap UnitActivate CityAddedToMap CityInitialized "
                     "CityProjectCompleted CityMadePurchase CityWorkerChanged"},
        {"ref plot 0x6B25012E", "UnitMoveComplete"},
        // The event table's payload layout holds where the list of initial values differs: one
        // -1 after five zero words, and a 64-bit value where a second plot would be.
        {"ref -1", "UnitActivityChanged"},
        {"ref plot ref", "UnitVisibilityChanged CityVisibilityChanged DistrictAddedToMap DistrictBuildProgressChanged "
                         "DistrictDamageChanged DistrictRemovedFromMap DistrictCombatChanged DistrictPillaged"},
        {"ref plot ref plot ref", "DistrictVisibilityChanged"},
        {"ref", "UnitAirlifted"},
        {"ref ref ref ref", "Combat"},
        {"plot", "FeatureAddedToMap FeatureChanged FeatureRemovedFromMap NaturalWonderRevealed ResourceAddedToMap "
                 "ResourceChanged ResourceRemovedFromMap ImprovementRemovedFromMap TerrainTypeChanged "
                 "RouteAddedToMap "
                 "RouteChanged RouteRemovedFromMap PlotMarkerChanged WMDDetonated WMDFalloutChanged "
                 "WMDFalloutVisibilityChanged TradeRouteAddedToMap TradeRouteRemovedFromMap WorldTextMessage "
                 "PlotYieldChanged"},
        {"plot plot ref", "ResourceVisibilityChanged PlotVisibilityChanged"},
        {"plot ref", "ImprovementActivated"},
        {"plot ref:2", "ImprovementAddedToMap ImprovementChanged ImprovementOwnershipChanged"},
        {"plot ref:2 plot ref", "ImprovementVisibilityChanged"},
        {"plot ref:2 ref:3", "BuildingAddedToMap BuildingChanged BuildingRemovedFromMap WonderCompleted"},
        {"plot ref:2 ref:3 ref", "GreatWorkCreated"},
        {"ref:2 ref:2", "TradeRouteActivityChanged"},
        {nationalPark.c_str(), "NationalParkAdded"},
        {"ref:38", "NotificationRefreshRequested NotificationAdded NotificationDismissed"},
        {"0x62F90CE", "StatusMessage"},
    };
    std::map<std::string, std::string> expected;
    for (const Group& group : groups)
    {
        std::istringstream names(group.events);
        std::string name;
        while (names >> name)
        {
            // Guards the table itself: an event listed twice would silently keep its last group,
            // and a misspelt name would match no row and so test nothing.
            EXPECT_EQ(expected.count(name), 0u) << name;
            EXPECT_NE(LuaSystem::FindLuaEventRow(name.c_str()), nullptr) << name;
            expected[name] = group.tokens;
        }
    }
    alignas(16) uint8_t storage[2048];
    for (size_t i = 0; i < LuaSystem::LuaEventRowCount(); ++i)
    {
        const LuaSystem::LuaEventRow& row = LuaSystem::GetLuaEventRow(i);
        // A non-zero fill makes forgotten bytes visible: a word that the builder leaves untouched
        // shows up as 0xA5A5A5A5 instead of passing for a zero.
        std::memset(storage, 0xA5, sizeof storage);
        const size_t size = LuaSystem::LuaEvent::BuildInitialRecord(i, storage, sizeof storage);
        EXPECT_EQ(size, row.payloadSize) << row.luaName;
        // The first word of a game-core payload is the sequence number, which is still 0 at this
        // stage and is checked by itself, so the tokens begin behind it.
        const size_t start = row.system == BoundEventSystem::GameCore ? 4 : 0;
        if (row.system == BoundEventSystem::GameCore)
        {
            EXPECT_EQ(At<uint32_t>(storage, 0), 0u) << row.luaName;
        }
        const auto found = expected.find(row.luaName);
        // An event in no group is expected to have no tokens at all, that is, to start as zeros
        // throughout.
        EXPECT_EQ(InitialTokens(storage, size, start), found == expected.end() ? "" : found->second) << row.luaName;
    }
}

// Record sizes as listed per event: game-core records 96 bytes unless listed, lock-free ones
// 128 unless listed, sequencer ones 32.
TEST(LuaEventRecords, RecordSizesOfEveryRow)
{
    const std::pair<uint32_t, const char*> listed[] = {
        {112, "ObjectPairing UnitTeleported UnitMoved UnitMovementPointsChanged UnitMovementPointsRestored "
              "UnitKilledInCombat UnitDamageChanged UnitCaptured UnitEnterFormation UnitExitFormation "
              "UnitFormationChanged UnitEmbarkedStateChanged UnitPromoted UnitChargesChanged UnitUpgraded "
              "UnitAirlifted "
              "UnitAbilityGained UnitOperationAdded UnitOperationStarted UnitOperationSegmentComplete "
              "UnitOperationDeactivated UnitOperationsCleared UnitCommandStarted UnitActivate "
              "UnitGreatPersonCreated "
              "UnitGreatPersonActivated UnitPromotionAvailable CityProductionChanged CityProductionCompleted "
              "CityProductionUpdated CityPopulationChanged CityReligionChanged CityMadePurchase CityWorkerChanged "
              "CityCommandStarted CitySiegeStatusChanged NaturalWonderRevealed DiplomacyRefusePeace "
              "DiplomacyDeclareWar "
              "DiplomacyMakePeace DiplomacyStatement DiplomacyRelationshipChanged TechBoostTriggered "
              "CivicBoostTriggered WMDDetonated TradeRouteActivityChanged GoodyHutReward"},
        {128, "UnitMoveComplete UnitActivityChanged UnitVisibilityChanged CityAddedToMap CityInitialized "
              "CityVisibilityChanged CityProjectCompleted ResourceVisibilityChanged ImprovementActivated "
              "RouteAddedToMap "
              "RouteChanged DistrictRemovedFromMap DistrictCombatChanged DistrictPillaged BuildingRemovedFromMap "
              "PlotVisibilityChanged GreatWorkMoved Combat"},
        {144, "UnitAddedToMap ImprovementAddedToMap ImprovementChanged ImprovementOwnershipChanged "
              "DistrictAddedToMap "
              "DistrictBuildProgressChanged DistrictVisibilityChanged DistrictDamageChanged BuildingAddedToMap "
              "BuildingChanged WonderCompleted"},
        {160, "ImprovementVisibilityChanged GreatWorkCreated"},
        {368, "WorldTextMessage"},
        {384, "NationalParkAdded LeaderAnimationChanged FrontEndPopup UserSetupWarning ARXTap ShowLeaderScreen "
              "AutomationTestComplete"},
        {1120, "StatusMessage"},
        {256, "LeaderAnimationComplete OptionChanged OptionChangeRequiresAppRestart "
              "OptionChangeRequiresGameRestart "
              "OptionChangeRequiresResolutionAck"},
        {1152, "MultiplayerChat"},
        {640, "RequestSave RequestLoad"},
        {816, "SystemUpdateUI"},
    };
    std::map<std::string, uint32_t> sizes;
    for (const auto& [size, events] : listed)
    {
        std::istringstream names(events);
        std::string name;
        while (names >> name)
            sizes[name] = size;
    }
    for (size_t i = 0; i < LuaSystem::LuaEventRowCount(); ++i)
    {
        const LuaSystem::LuaEventRow& row = LuaSystem::GetLuaEventRow(i);
        const std::string name = row.luaName;
        if (name == "DragCamera" || name == "Camera_Updated")
            continue; // never raised from Lua
        // The size by system applies when the event is not listed. UI rows fall into the last
        // branch as well, which is why SystemUpdateUI needs its entry of 816.
        uint32_t expected = row.system == BoundEventSystem::GameCore   ? 96
                            : row.system == BoundEventSystem::Sequence ? 32
                                                                       : 128;
        if (const auto found = sizes.find(name); found != sizes.end())
            expected = found->second;
        EXPECT_EQ(row.recordSize, expected) << name;
    }
}

std::vector<std::string> g_RaiseLogLines;
// Takes the length it is given rather than relying on a terminator, and keeps just what goes to
// Lua.log, so lines for other logs do not disturb the count of one.
void CaptureRaiseLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name && std::u16string(name) == u"Lua.log")
        g_RaiseLogLines.emplace_back(static_cast<const char*>(text), length);
}

// A growable buffer that cannot grow drops the record with one log line: nothing is written
// through a missing buffer and the script goes on.
TEST_F(LuaEventRaise, AGrowableQueueThatCannotGrowDropsTheRecord)
{
    // Refers to the half being written now. No publish may happen until the saved state is back,
    // as it would turn to the other half and read this one by its made-up size.
    Events::QueueBuffer& buffer =
        g_EventSystemSequencer.m_Queue.m_aBuffers[g_EventSystemSequencer.m_Queue.m_uSelector & 1u];
    // Keeps the buffer's fields so they can be put back. With the size set to 0xFFFFFFF0, adding a
    // 32-byte record would wrap round to 0x10 in 32 bits, a size that looks small enough to fit;
    // the growth has to be refused instead.
    const Events::QueueBuffer saved = buffer;
    // As if the buffer held nearly 4 GiB: the next record would pass the 32-bit size.
    buffer.m_uCapacity = buffer.m_uSize = 0xFFFFFFF0u;
    g_RaiseLogLines.clear();
    const Platform::LogEventCallback previous = EXP_GetLogEventCallback();
    EXP_SetLogEventCallback(&CaptureRaiseLog);
    const std::string result = Eval("Events.MainMenuStateDone.Call(4)", "'went on'");
    // The log callback and the buffer are restored before the first check, so a failing assertion
    // cannot leave the made-up size for TearDown's publish to walk. The size is read beforehand,
    // as the restore would hide a change.
    EXP_SetLogEventCallback(previous);
    const uint32_t size = buffer.m_uSize;
    buffer = saved;
    EXPECT_EQ(result, "went on");
    EXPECT_EQ(size, 0xFFFFFFF0u);
    ASSERT_EQ(g_RaiseLogLines.size(), 1u);
    EXPECT_NE(g_RaiseLogLines[0].find("Events.MainMenuStateDone.Call: the queue could not grow"), std::string::npos)
        << g_RaiseLogLines[0];
    EXPECT_EQ(g_EventSystemSequencer.m_uPublishLock, 0u);
    // The same call works again on the restored buffer, so the refusal left no lasting mark on the
    // queue.
    EXPECT_EQ(AppendedBy(BoundEventSystem::Sequence, "Events.MainMenuStateDone.Call(4)").size(), 32u);
}
} // namespace LuaEventRaiseTests
