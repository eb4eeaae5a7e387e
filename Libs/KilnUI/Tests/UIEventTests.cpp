// The UI event system: registration, the queue's record layout, delivery order, nested
// publishes, raises, subscriptions from another thread and a loaded module.
#include "Events/Core/EventTemplate.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Drives the process-wide UI event system through its typed front end. A queued record waits in a
// buffer until Publish hands it to the listeners of its event in subscription order, while a raise
// calls them at once. A listener is a pair of object and function that gets the record as an
// untyped pointer, so the helpers below cast it back. The system outlives a test, so it is reset
// before and after each one; otherwise listeners pointing at dead locals would stay subscribed.
class UIEventFixture : public ::testing::Test
{
protected:
    void SetUp() override { KilnUI::UIEventSystem::ResetForTests(); }
    void TearDown() override { KilnUI::UIEventSystem::ResetForTests(); }
};

struct Seen
{
    std::vector<uint32_t> words;
    // Counts the calls of PostAgainOnce, not the records it posts: after four deliveries it is 4,
    // with one repost made.
    uint32_t reposts = 0;
};

// The casts hold only if the listener was subscribed to DebugConsoleInput with a Seen object;
// nothing checks this at run time.
void RecordWords(void* object, const void* payload)
{
    static_cast<Seen*>(object)->words.push_back(
        static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload)->m_uWordCount);
}

void PostAgainOnce(void* object, const void* payload)
{
    auto* seen = static_cast<Seen*>(object);
    seen->words.push_back(static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload)->m_uWordCount);
    // The value before the increment is tested, so just the first delivery posts again. Without
    // that guard the 99 would post another 99 on each later publish, and the queue would never run
    // dry.
    if (seen->reposts++ == 0)
    {
        if (auto again = Events::Queue<UIEvent::DebugConsoleInput>())
            again->m_uWordCount = 99;
        KilnUI::UIEventSystem::Publish(); // nested: returns at once
    }
}

void PostWords(uint32_t words)
{
    auto record = Events::Queue<UIEvent::DebugConsoleInput>();
    ASSERT_TRUE(record);
    record->m_uWordCount = words;
}

// Ignores the record, so it can listen to any event as long as its object is a uint32_t.
void CountCall(void* object, const void*)
{
    ++*static_cast<uint32_t*>(object);
}

// Finds the label for an event number through a switch built from the event list, so a new entry
// in the list gets its case without a change here. A number that is not listed gives null.
const char* LabelOf(uint32_t number)
{
    switch (number)
    {
// The list passes four arguments per event, so the macro has to accept the size and the data type
// although it uses just the number and the name.
#define UI_EVENT(n, name, bytes, data)                                                                                 \
    case n:                                                                                                            \
        return Events::EventStatics<UIEvent::name>::s_pLabel;
#include "KilnUI/Events/UIEvents.def"
#undef UI_EVENT
    default:
        return nullptr;
    }
}
} // namespace

TEST_F(UIEventFixture, RegistersExactlyTheFourteenEvents)
{
    // The exported function and the global must be the same object, or a loaded module would
    // subscribe to a system that nobody publishes.
    EXPECT_EQ(EXP_GetUIEventSystem(), &g_UIEventSystem);
    std::vector<uint32_t> registered;
    // A slot counts as registered when it has a dispatch function. Slots 6 and 7 have none, which
    // is why 14 events reach up to number 16.
    for (uint32_t n = 0; n < EventSystem_UI::kSlotsPerInstance; ++n)
        if (g_UIEventSystem.m_aDescriptors[n].m_pfnDispatch)
            registered.push_back(n);
    EXPECT_EQ(registered, (std::vector<uint32_t>{1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_STREQ(LabelOf(1), "UIEvent::SystemUpdateUI");
    EXPECT_STREQ(LabelOf(2), "UIEvent::FrameGlobalsUpdated");
    EXPECT_STREQ(LabelOf(12), "UIEvent::DebugConsoleInput");
    EXPECT_STREQ(LabelOf(16), "UIEvent::DragCamera");
    EXPECT_EQ(g_UIEventSystem.m_uSystemId, KilnUI::UIEventSystem::kSystemId);
}

TEST_F(UIEventFixture, QueuedRecordsHaveTheSharedLayout)
{
    // Supplies an address that is not null; the record stores the pointer and nothing here follows
    // it.
    char probe = 0;
    if (auto loaded = Events::Queue<UIEvent::ContextLoaded>())
    {
        loaded->m_pContext = &probe;
        loaded->m_uPathHash = 0xA1B2C3D4u;
        loaded->m_bHotLoad = 1;
    }
    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
    {
        input->m_uWordCount = 2;
        std::strcpy(input->m_szText, "ui reload");
    }
    if (auto update = Events::Queue<UIEvent::SystemUpdateUI>())
        update->m_iKind = UIEvent::REPROCESS_ANCHORING;

    // The low bit of the selector picks one of two buffers. Nothing has been published yet, so the
    // three records lie one after another in the buffer picked.
    const Events::QueueBuffer& buffer = g_UIEventSystem.m_Queue.m_aBuffers[g_UIEventSystem.m_Queue.m_uSelector & 1u];
    // A record is a 16-byte header plus its data, rounded up to 16. ContextLoaded has 8 + 4 + 1 =
    // 13 bytes of data, so 32 in all; DebugConsoleInput has 4 + 256, so 276 becomes 288.
    ASSERT_EQ(buffer.m_uSize, 32u + 288u + 816u);
    char path[] = "/tmp/uievents-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, buffer.m_pData, buffer.m_uSize), static_cast<ssize_t>(buffer.m_uSize));
    close(fd);

    // An independent reader of the bytes.
    const std::string script = std::string("import struct,sys\n"
                                           "d=open(sys.argv[1],'rb').read()\n"
                                           "o=0\n"
                                           "out=[]\n"
                                           "while o<len(d):\n"
                                           "  size,number,zero=struct.unpack_from('<IQI',d,o)\n"
                                           "  assert zero==0 and size%16==0\n"
                                           "  out.append((number,size))\n"
                                           "  if number==10:\n"
                                           "    ptr,h,hot=struct.unpack_from('<QIB',d,o+16)\n"
                                           "    assert ptr!=0 and h==0xA1B2C3D4 and hot==1\n"
                                           "  if number==12:\n"
                                           "    words=struct.unpack_from('<I',d,o+16)[0]\n"
                                           "    text=d[o+20:o+20+256].split(b'\\0')[0]\n"
                                           "    assert words==2 and text==b'ui reload', (words,text)\n"
                                           "    assert d[o+20+256:o+size]==bytes(size-276)\n"
                                           "  if number==1:\n"
                                           "    assert struct.unpack_from('<i',d,o+16)[0]==6\n"
                                           "  o+=size\n"
                                           "assert out==[(10,32),(12,288),(1,816)], out\n"
                                           "print('ok')\n");
    const std::string scriptPath = std::string(path) + ".py";
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before Python opens it.
    std::ofstream(scriptPath) << script;
    // Error output joins the normal output, so that a failed Python assertion shows up in the
    // message below.
    const std::string command = "python3 " + scriptPath + " " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char output[512] = {};
    // Reads one byte less than the array holds, to leave room for the terminator.
    const size_t read = fread(output, 1, sizeof output - 1, pipe);
    output[read] = 0;
    // pclose waits for Python and returns its exit status, which is not zero when one of its
    // assertions fails.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_STREQ(output, "ok\n");
    std::remove(path);
    std::remove(scriptPath.c_str());
}

TEST_F(UIEventFixture, DeliveryOrderNestedPublishAndRaise)
{
    Seen seen;
    // The listener posts 99 while record 1 is being delivered, so the first publish has to finish
    // 1, 2, 3 without picking it up.
    Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&seen, &PostAgainOnce));
    PostWords(1);
    PostWords(2);
    PostWords(3);
    EXPECT_TRUE(seen.words.empty()) << "posts wait for the publish";
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(seen.words, (std::vector<uint32_t>{1, 2, 3})) << "post order; the repost waits";
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(seen.words, (std::vector<uint32_t>{1, 2, 3, 99}));
    // A third publish finds the queue empty, which shows that the delivery of 99 did not post
    // again.
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(seen.words.size(), 4u);

    uint32_t raised = 0;
    Events::Subscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate(&raised, &CountCall));
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_EQ(raised, 1u) << "a raise delivers before it returns";

    Seen second;
    // Subscribed after the earlier publishes, so it sees 5 as its first record; posts already
    // delivered are not replayed.
    Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&second, &RecordWords));
    PostWords(5);
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(second.words, std::vector<uint32_t>{5}) << "listeners in subscription order, all of them";
    // The delegate is built anew from the same object and function, so a match depends on those
    // two and not on keeping the original.
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&seen, &PostAgainOnce));
    PostWords(6);
    KilnUI::UIEventSystem::Publish();
    // The last word is still the 5 from before the unsubscribe, so the 6 went to the second
    // listener alone.
    EXPECT_EQ(seen.words.back(), 5u);
    EXPECT_EQ(second.words.back(), 6u);
}

TEST_F(UIEventFixture, SubscriptionsFromAnotherThreadDuringPublishes)
{
    // Sized once and never resized: the listeners hold the addresses of these elements until the
    // test ends.
    std::vector<uint32_t> counters(1000, 0);
    std::atomic<bool> done{false};
    std::thread subscriber([&] {
        for (uint32_t& counter : counters)
            Events::Subscribe<UIEvent::ControlAudio>(Events::ListenerDelegate(&counter, &CountCall));
        done = true;
    });
    uint32_t publishes = 0;
    // Publishes for as long as the other thread subscribes, and at least three times even if that
    // thread finishes first.
    while (!done.load() || publishes < 3)
    {
        if (auto record = Events::Queue<UIEvent::ControlAudio>())
            record->m_uAudioId = publishes;
        KilnUI::UIEventSystem::Publish();
        ++publishes;
    }
    // The join comes before the last publish, so by then the 1000 listeners are subscribed and the
    // counters are read after the other thread has ended.
    subscriber.join();
    // The handle is dropped at once, which still leaves a record to publish; its content does not
    // matter to CountCall.
    Events::Queue<UIEvent::ControlAudio>();
    KilnUI::UIEventSystem::Publish();
    // Listeners subscribed early may have been called many times during the loop, so just the
    // lower bound is certain.
    for (uint32_t counter : counters)
        EXPECT_GE(counter, 1u);
}

TEST_F(UIEventFixture, ALoadedModuleListensThroughTheExport)
{
    // RTLD_NOW resolves the module's functions at load time, so a missing symbol fails here and
    // not in a later call. RTLD_LOCAL keeps its symbols out of the global scope, so the entry
    // points are fetched by name.
    void* plugin = ::dlopen(KILNUI_EVENTS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto subscribe = reinterpret_cast<int (*)()>(::dlsym(plugin, "plugin_subscribe"));
    auto unsubscribe = reinterpret_cast<void (*)()>(::dlsym(plugin, "plugin_unsubscribe"));
    auto received = reinterpret_cast<uint32_t (*)(char*, uint32_t)>(::dlsym(plugin, "plugin_received"));
    ASSERT_TRUE(subscribe && unsubscribe && received);
    ASSERT_EQ(subscribe(), 1);
    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        std::strcpy(input->m_szText, "from the program");
    KilnUI::UIEventSystem::Publish();
    char last[64];
    // The module fills the buffer with the last text it received and returns its count of records.
    EXPECT_EQ(received(last, sizeof last), 1u);
    EXPECT_STREQ(last, "from the program");
    // Has to come before dlclose: a listener left behind would point into code that may no longer
    // be mapped.
    unsubscribe();
    ::dlclose(plugin);
}
