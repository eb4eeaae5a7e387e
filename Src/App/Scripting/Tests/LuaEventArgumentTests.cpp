// The values handlers receive for events raised outside the game core, checked against
// payloads that an independent script writes with Python's struct module.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/AppEventArgs.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "Events/Core/EventDescriptor.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace LuaEventArgumentTests
{
// One line of the payload script: the event's name, the raw bytes of its struct, the offsets of
// its string pointers, and the text Record should produce.
struct ArgCase
{
    std::string event;
    std::vector<uint8_t> payload;
    std::vector<size_t> strings;
    std::string expected;
};

// Each line holds four words split by spaces, with "-" for an empty one, because reading by word
// cannot yield an empty word. If Python does not run, the list is empty and the caller's minimum
// count fails.
std::vector<ArgCase> LoadCases()
{
    // The script is found beside this source file, not through the working directory.
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/')) + "/Fixtures/app_event_args.py";
    std::string output;
    if (FILE* pipe = popen(("python3 '" + script + "'").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    std::vector<ArgCase> cases;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        ArgCase c;
        std::string hex, strings;
        words >> c.event >> hex >> strings >> c.expected;
        // Two hex digits make one byte, so "0aff" becomes 10 and 255.
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                c.payload.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        if (strings != "-")
        {
            std::istringstream offsets(strings);
            std::string offset;
            while (std::getline(offsets, offset, ','))
                c.strings.push_back(std::stoul(offset));
        }
        if (c.expected == "-")
            c.expected.clear();
        cases.push_back(std::move(c));
    }
    return cases;
}

// A row's id is an index into the descriptors of its own system, so the system has to be chosen
// first. Rows of other systems, such as the game core's, give null.
Events::EventDescriptor* DescriptorOfRow(const LuaSystem::LuaEventRow& row)
{
    switch (row.system)
    {
    case LuaSystem::BoundEventSystem::LocalMachine:
        return &Events::LocalMachineSystem::Get().Descriptors()[row.id];
    case LuaSystem::BoundEventSystem::Serial:
        return &Events::SerialSystem::Get().Descriptors()[row.id];
    case LuaSystem::BoundEventSystem::Sequence:
        return &Events::SequencerSystem::Get().Descriptors()[row.id];
    case LuaSystem::BoundEventSystem::UI:
        return &Events::UISystem::Get().Descriptors()[row.id];
    default:
        return nullptr;
    }
}

// The error sink is a plain function, so the reports are gathered in a global, which SetUp empties
// for each case.
std::vector<std::string> g_ArgReports;
void ReportArgs(void*, const char* text)
{
    g_ArgReports.emplace_back(text);
}

// Records a handler's values in the form the script writes them.
constexpr const char* kRecorder = R"(
local function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
function Ser(v)
  local t = type(v)
  if t == 'nil' then return 'nil' end
  if t == 'boolean' then return tostring(v) end
  if t == 'number' then return 'n' .. string.format('%.17g', v) end
  if t == 'string' then return 's' .. hex(v) end
  local parts = {}
  for k, x in pairs(v) do parts[#parts + 1] = Ser(k) .. '=' .. Ser(x) end
  table.sort(parts)
  return '{' .. table.concat(parts, ';') .. '}'
end
function Record(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = Ser((select(i, ...))) end
  got = table.concat(parts, ',')
  calls = calls + 1
end
calls = 0
)";

// SetUp registers the event systems when one of them looks unregistered, which, after other
// cases in the same process, registers the rest again over live lists: each case of the suite
// runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(LuaEventArguments);

class LuaEventArguments : public ::testing::Test
{
protected:
    // Events are registered before any script subscribes to them. A null listener list in one
    // descriptor is taken as the sign that its whole system is still unregistered.
    void SetUp() override
    {
        if (!Events::LocalMachineSystem::Get().Descriptors()[2].m_pListeners)
            LocalMachineEventSystem::RegisterEvents();
        if (!Events::SerialSystem::Get().Descriptors()[1].m_pListeners)
            SerialEventSystem::RegisterEvents();
        if (!Events::SequencerSystem::Get().Descriptors()[1].m_pListeners)
            SequenceEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        g_ArgReports.clear();
        // From here on script errors land in g_ArgReports; the former sink is kept so that
        // TearDown can put it back.
        m_previousSink = LuaSystem::SetErrorSink({nullptr, &ReportArgs});
    }
    // The context goes before its system, and the sink is restored last, so errors raised during
    // the teardown are still collected.
    void TearDown() override
    {
        m_context.reset();
        if (m_pSystem)
            App::AppLuaScriptSystem::Delete();
        LuaSystem::RestoreErrorSink(m_previousSink);
    }
    // The returned state belongs to m_context and is valid until the next call or TearDown.
    lua_State* MakeContext()
    {
        m_context.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_context.get());
        return m_context->GetThread();
    }
    std::string Global(const char* name)
    {
        LuaSystem::ScopedLock lock;
        lua_State* thread = m_context->GetThread();
        lua_getglobal(thread, name);
        std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
        lua_pop(thread, 1);
        return text;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_context;
    LuaSystem::ErrorSink m_previousSink;
};

// Each case is dispatched through the event's native descriptor, and the values Record saw are
// compared with the script's text.
TEST_F(LuaEventArguments, EveryAppSignatureDeliversThePayloadTheScriptWrote)
{
    const std::vector<ArgCase> cases = LoadCases();
    ASSERT_GE(cases.size(), 40u) << "the payload script did not run";
    lua_State* thread = MakeContext();
    ASSERT_TRUE(LuaSystem::RunString(thread, kRecorder));

    std::set<uint32_t> signatures;
    std::set<std::string> subscribed;
    int calls = 0;
    for (const ArgCase& c : cases)
    {
        SCOPED_TRACE(c.event);
        const LuaSystem::LuaEventRow* row = LuaSystem::FindLuaEventRow(c.event.c_str());
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->system, LuaSystem::BoundEventSystem::GameCore);
        ASSERT_EQ(c.payload.size(), row->payloadSize) << "the script's payload is not the struct's size";
        signatures.insert(row->signature);
        // Several cases may use one event. Adding Record again would run it twice per dispatch and
        // upset the call count.
        if (subscribed.insert(c.event).second)
        {
            ASSERT_TRUE(LuaSystem::RunString(thread, ("Events." + c.event + ".Add(Record)").c_str()));
        }

        // Exactly the payload's bytes, so a read past them is caught.
        std::unique_ptr<uint8_t[]> payload(new uint8_t[c.payload.size() + (c.payload.empty() ? 1 : 0)]);
        // An empty vector's data may be null, which memcpy must not be given even for zero bytes.
        if (!c.payload.empty())
            std::memcpy(payload.get(), c.payload.data(), c.payload.size());
        // The script cannot know addresses, so each pointer is filled in here: the characters lie
        // 16 bytes after their pointer's slot, so for offset 8 the slot receives the address of
        // byte 24.
        for (size_t offset : c.strings)
        {
            char* characters = reinterpret_cast<char*>(payload.get() + offset + 16);
            std::memcpy(payload.get() + offset, &characters, sizeof characters);
        }
        Events::EventDescriptor* descriptor = DescriptorOfRow(*row);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_NE(descriptor->m_pfnDispatch, nullptr);
        descriptor->m_pfnDispatch(payload.get(), descriptor);
        ++calls;
        // The running total shows that the handler ran exactly once for this case; otherwise the
        // next check might read values left by the previous one.
        EXPECT_EQ(Global("calls"), std::to_string(calls));
        EXPECT_EQ(Global("got"), c.expected);
    }
    // The message is built only on failure, when there is a first report to show.
    EXPECT_TRUE(g_ArgReports.empty()) << g_ArgReports.front();
    // Every app-side signature is covered by some case.
    for (uint32_t s = 0; s <= 30; ++s)
        EXPECT_TRUE(signatures.count(s)) << "signature " << s;
}

TEST_F(LuaEventArguments, NullRecordsAndFullStacksPushNothingUnsafe)
{
    lua_State* thread = MakeContext();
    LuaSystem::ScopedLock lock;
    const int top = lua_gettop(thread);
    // A null record yields no values for any signature, whatever size is claimed for it.
    for (uint32_t s = 0; s <= 30; ++s)
        EXPECT_EQ(LuaSystem::LuaEvent::PushAppEventArgs(thread, s, nullptr, 64), 0) << s;
    uint8_t bytes[16] = {};
    // Signature 31 is one past the last known, so nothing is pushed even with real bytes.
    EXPECT_EQ(LuaSystem::LuaEvent::PushAppEventArgs(thread, 31, bytes, sizeof bytes), 0);
    EXPECT_EQ(lua_gettop(thread), top);
    // A field past a short payload pushes nil in its place, and the list keeps its length.
    EXPECT_EQ(LuaSystem::LuaEvent::PushAppEventArgs(thread, 1, bytes, sizeof bytes), 7);
    // The seven values sit at top + 1 to top + 7. With only 16 bytes given, the second is still
    // read, the third becomes nil, and the sixth keeps its place as a boolean.
    EXPECT_EQ(lua_tonumber(thread, top + 2), 0);
    EXPECT_TRUE(lua_isnil(thread, top + 3));
    EXPECT_TRUE(lua_isboolean(thread, top + 6));
    lua_settop(thread, top);
}
} // namespace LuaEventArgumentTests
