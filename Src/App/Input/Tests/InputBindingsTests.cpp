// The input binding store: binding rules, contexts, the key-state tracker, recording, the
// gesture texts and key names, the bindings file against an independent writer, hostile
// files and the start-up's handling of the file.
#include "App/Input/AppInputListener.h"
#include "App/Input/DefaultBindings.h"
#include "App/Input/InputBindings.h"
#include "App/Input/InputGesture.h"
#include "App/Input/KBMouseGestureParser.h"
#include "App/Input/KeyNames.h"
#include "AppHost/HostEvent.h"
#include "Database/Database.h"
#include "Localization/Localization.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using App::InputBindings;
using App::KeyboardGesture;
using App::MouseGesture;

namespace
{
// The scripts are run from the source tree; the closing slash lets a file name be appended
// directly.
const std::string kBindingFixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Input/Tests/Fixtures/";

// The flags go in the order control, shift, alt: Key(KEY_T, true) is CONTROL+T and Key(KEY_F5,
// true, true) is CONTROL+SHIFT+F5.
std::shared_ptr<App::InputGesture> Key(int32_t key, bool control = false, bool shift = false, bool alt = false)
{
    return std::make_shared<KeyboardGesture>(key, control, shift, alt);
}

std::shared_ptr<App::InputGesture> Mouse(uint8_t button, bool control = false, bool shift = false, bool alt = false)
{
    return std::make_shared<MouseGesture>(button, control, shift, alt);
}

// Records what the store tells its listener.
struct Notes
{
    // Each list keeps call order, so the tests can compare whole sequences and spot a repeated or
    // extra notification.
    std::vector<int32_t> triggered;
    std::vector<uint32_t> recorded;
    std::vector<std::pair<uint64_t, uint64_t>> contexts;
};

// Writes into notes it does not own, since the store takes the listener itself by unique_ptr; the
// test reads the notes directly and they must be alive while events are sent.
class RecordingListener final : public InputBindings::Listener
{
public:
    explicit RecordingListener(Notes& notes) : m_notes(notes) {}
    void OnActionTriggered(int32_t id) override { m_notes.triggered.push_back(id); }
    void OnGestureRecorded(uint32_t index) override { m_notes.recorded.push_back(index); }
    void OnActiveContextChanged(uint64_t from, uint64_t to) override { m_notes.contexts.push_back({from, to}); }

private:
    Notes& m_notes;
};

// The type field decides which struct the tracker casts to, so it has to agree with the struct
// built here. The braces zero the fields that are not set.
AppHost::HostEventKeyDown KeyDownEvent(int32_t code)
{
    AppHost::HostEventKeyDown event{};
    event.type = AppHost::HostEventType::KeyDown;
    event.size = sizeof event;
    event.keyCode = code;
    return event;
}

AppHost::HostEventKeyUp KeyUp(int32_t code)
{
    AppHost::HostEventKeyUp event{};
    event.type = AppHost::HostEventType::KeyUp;
    event.size = sizeof event;
    event.keyCode = code;
    return event;
}

// The action is the raw host code. The tracker answers to 2, 5, 8, 11 and 14, the releases of
// buttons 1 to 5.
AppHost::HostEventMouseButton MouseAction(int32_t action)
{
    AppHost::HostEventMouseButton event{};
    event.type = AppHost::HostEventType::MouseButton;
    event.size = sizeof event;
    event.action = action;
    return event;
}

// A store with the default actions, the ignored keys and a recording listener.
struct Store
{
    InputBindings bindings;
    Notes notes;
    Store()
    {
        // The modifiers have to be ignored: the tracker would otherwise turn their own release
        // into a gesture, which could trigger an action or end a recording.
        App::RegisterDefaultActions(bindings);
        for (int32_t key : {AppHost::KEY_ESCAPE, AppHost::KEY_CONTROL, AppHost::KEY_SHIFT, AppHost::KEY_ALT,
                            AppHost::KEY_LWIN, AppHost::KEY_RWIN})
            bindings.GetKeyStateTracker().SetIgnored(key, true);
        bindings.SetListener(std::make_unique<RecordingListener>(notes));
    }
    int32_t Id(const char* identifier) const
    {
        // 0 stands for an unknown identifier, the same value RegisterAction gives on refusal, so a
        // test can check for it in both cases.
        int32_t id = 0;
        return bindings.GetActionIdByIdentifier(identifier, id) ? id : 0;
    }
    bool Press(int32_t code)
    {
        auto down = KeyDownEvent(code);
        auto up = KeyUp(code);
        // A press acts on nothing by itself, so its result is dropped; the answer is that of the
        // release. Other held keys are left alone, which lets a test hold CONTROL down around a
        // Press.
        bindings.GetKeyStateTracker().HandleEvent(down);
        return bindings.GetKeyStateTracker().HandleEvent(up);
    }
};

// Captures log lines for the length of a test.
class LogCapture
{
public:
    // The callback is a plain function pointer with no room for an object, so the captured lines
    // are static and outlast each LogCapture. A test calls Clear to drop what earlier ones left.
    // Use one instance at a time, as s_previous has room for a single callback.
    LogCapture()
    {
        s_previous = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&Capture);
    }
    ~LogCapture() { EXP_SetLogEventCallback(s_previous); }
    std::vector<std::string> Lines()
    {
        // Copies under the lock, so the caller can walk the result while more lines arrive.
        std::lock_guard<std::mutex> guard(s_lock);
        return s_lines;
    }

private:
    static void Capture(const char16_t*, const void* text, uint32_t length, uint32_t)
    {
        std::lock_guard<std::mutex> guard(s_lock);
        // Built from the length, so the text need not end in a null.
        s_lines.emplace_back(static_cast<const char*>(text), length);
    }
    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_lines;
    static inline Platform::LogEventCallback s_previous = nullptr;

public:
    static void Clear()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_lines.clear();
    }
};

std::string ReadWholeFile(const fs::path& path)
{
    // A missing file gives an empty string, the same as an empty file, so existence needs its own
    // check.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next statement reads it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects standard output alone. When the pipe cannot be opened, exitCode keeps the caller's
// value, so a start value of -1 then counts as a failure.
std::string RunCapture(const std::string& command, int* exitCode = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Quoted(const std::string& text)
{
    // Inside single quotes the shell takes each character as it is, except the quote itself: that
    // one closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X, so the pattern has to be a writable
        // array. A new folder per test keeps the tests from seeing each other's files.
        char pattern[] = "/tmp/aurevant6-input-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder()
    {
        // The error_code overload reports file system errors without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    fs::path Settings() const { return m_path / "InputSettings.json"; }
    std::u16string Wide() const { return std::u16string(m_path.u16string()); }

private:
    fs::path m_path;
};

// ---- Binding, contexts, tracker and recording.

TEST(InputBindingsStore, BindingMovesWithinAMaskAndFirstRegisteredWins)
{
    Store s;
    const int32_t tech = s.Id("ToggleTechTree");
    const int32_t religion = s.Id("ToggleReligion");
    // Both actions are defaults with mask 16, so they compete for T. ToggleReligion already has L
    // in slot 0, and slot 1 takes the new key.
    ASSERT_TRUE(s.bindings.BindGesture(religion, 1, Key(AppHost::KEY_T)));
    EXPECT_FALSE(s.bindings.HasAnyGesture(tech)) << "same mask: T moves away from ToggleTechTree";
    EXPECT_TRUE(s.bindings.HasGesture(religion, 0)) << "L stays in slot 0";
    EXPECT_TRUE(s.bindings.HasGesture(religion, 1));

    // An action of mask 8 registered later keeps T beside ToggleReligion.
    const int32_t other = s.bindings.RegisterAction("Other", "N", "D", "C", 8);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(s.bindings.BindGesture(other, 0, Key(AppHost::KEY_T)));
    EXPECT_TRUE(s.bindings.HasGesture(religion, 1));
    // The value 24 makes both masks active, so T fits ToggleReligion (16) and Other (8); the
    // action registered first answers and the other is not triggered.
    s.bindings.PushActiveContext(16 | 8);
    EXPECT_TRUE(s.Press(AppHost::KEY_T));
    EXPECT_EQ(s.notes.triggered, std::vector<int32_t>{religion});

    // Binding nothing only empties the slot; an unknown id or slot releases the gesture.
    EXPECT_TRUE(s.bindings.ClearGesture(religion, 1));
    EXPECT_FALSE(s.bindings.HasGesture(religion, 1));
    auto held = Key(AppHost::KEY_Q);
    EXPECT_FALSE(s.bindings.BindGesture(0, 0, held));
    EXPECT_FALSE(s.bindings.BindGesture(religion, 3, held));
    // A count of 1 shows that neither refused call kept a reference.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(InputBindingsStore, ContextStackDecidesWhatTriggersAndNotifiesChanges)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> pushes;
        int pops;
        bool techTriggers;     // mask 16
        bool anywhereTriggers; // mask 0
        // Expected from and to pairs; 0 stands for an empty stack.
        std::vector<std::pair<uint64_t, uint64_t>> notes;
    };
    // Just the top entry counts: with 8 pushed over 16 the T action is silent although 16 lies
    // below. Mask 0 asks for no context and answers even on an empty stack. A push that leaves the
    // top value unchanged sends no notification.
    const Case cases[] = {
        {"empty stack", {}, 0, false, true, {}},
        {"bit 16 on top", {16}, 0, true, true, {{0, 16}}},
        {"other bits on top", {16, 8}, 0, false, true, {{0, 16}, {16, 8}}},
        {"same top pushed again", {16, 16}, 0, true, true, {{0, 16}}},
        {"pop back to 16", {16, 8}, 1, true, true, {{0, 16}, {16, 8}, {8, 16}}},
        {"pop the last", {16}, 1, false, true, {{0, 16}, {16, 0}}},
        {"pop an empty stack", {}, 1, false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh store per case, so contexts and notes do not carry over.
        Store s;
        const int32_t anywhere = s.bindings.RegisterAction("Anywhere", "N", "D", "C", 0);
        ASSERT_TRUE(s.bindings.BindGesture(anywhere, 0, Key(AppHost::KEY_Q)));
        for (uint64_t context : c.pushes)
            s.bindings.PushActiveContext(context);
        // The expected result fits cases with no more pops than pushes, or with no pushes at all;
        // a longer run of pops would need its own expectation.
        for (int i = 0; i < c.pops; ++i)
            EXPECT_EQ(s.bindings.PopActiveContext(), !c.pushes.empty());
        EXPECT_EQ(s.notes.contexts, c.notes);
        EXPECT_EQ(s.Press(AppHost::KEY_T), c.techTriggers);
        EXPECT_EQ(s.Press(AppHost::KEY_Q), c.anywhereTriggers);
    }
}

TEST(InputBindingsStore, TrackerActsOnReleaseWithHeldModifiersAndIgnoresReservedKeys)
{
    Store s;
    s.bindings.PushActiveContext(16);
    const int32_t tech = s.Id("ToggleTechTree");
    const int32_t control = s.bindings.RegisterAction("WithControl", "N", "D", "C", 16);
    // Modifiers are part of the gesture, so CONTROL+T can be bound beside ToggleTechTree's T in
    // the same mask without taking it away.
    ASSERT_TRUE(s.bindings.BindGesture(control, 0, Key(AppHost::KEY_T, true)));
    auto& tracker = s.bindings.GetKeyStateTracker();

    // Pressing and holding (auto-repeat included) does nothing until the release.
    for (int i = 0; i < 3; ++i)
    {
        auto down = KeyDownEvent(AppHost::KEY_T);
        EXPECT_FALSE(tracker.HandleEvent(down));
    }
    EXPECT_TRUE(s.notes.triggered.empty());
    auto up = KeyUp(AppHost::KEY_T);
    EXPECT_TRUE(tracker.HandleEvent(up));
    EXPECT_EQ(s.notes.triggered, std::vector<int32_t>{tech});

    // CONTROL held: CONTROL+T, not T.
    auto controlDown = KeyDownEvent(AppHost::KEY_CONTROL);
    tracker.HandleEvent(controlDown);
    // Press releases T alone, so CONTROL stays down until ClearDown.
    EXPECT_TRUE(s.Press(AppHost::KEY_T));
    EXPECT_EQ(s.notes.triggered.back(), control);
    // Activation clears the held keys: T alone again.
    tracker.ClearDown();
    EXPECT_TRUE(s.Press(AppHost::KEY_T));
    EXPECT_EQ(s.notes.triggered.back(), tech);

    // The reserved keys never trigger or record, even when bound; codes past 164 do nothing.
    const int32_t any = s.bindings.RegisterAction("Reserved", "N", "D", "C", 0);
    // Emptied here so that the later checks count from this point on.
    s.notes.triggered.clear();
    for (int32_t key :
         std::initializer_list<int32_t>{AppHost::KEY_SHIFT, AppHost::KEY_CONTROL, AppHost::KEY_ALT, AppHost::KEY_ESCAPE,
                                        AppHost::KEY_LWIN, AppHost::KEY_RWIN, 165, 100000, -1})
    {
        // Key 165 is the first code past the tracker's table and -1 lies below it; these and
        // 100000 fall to the range check, while the six named keys fall to the ignored flag.
        SCOPED_TRACE(key);
        s.bindings.AddGesture(any, Key(key));
        EXPECT_FALSE(s.Press(key));
        s.bindings.BeginRecordingGestures();
        EXPECT_FALSE(s.Press(key));
        // Nothing was recorded, so recording is still on and has to be ended by hand, or the next
        // key's first press would be offered for recording instead of for triggering.
        s.bindings.StopRecordingGestures();
    }
    EXPECT_TRUE(s.notes.triggered.empty());
    EXPECT_EQ(s.bindings.GetRecordedGestureCount(), 0u);

    // Mouse: only the five releases count, as buttons 1 to 5.
    const int32_t mouse = s.bindings.RegisterAction("Mouse", "N", "D", "C", 0);
    for (uint8_t button = 1; button <= 5; ++button)
        s.bindings.AddGesture(mouse, Mouse(button));
    for (int32_t action = 1; action <= 15; ++action)
    {
        auto event = MouseAction(action);
        // The remainder picks 2, 5, 8, 11 and 14 out of 1 to 15, which gives the five triggers
        // counted below.
        EXPECT_EQ(tracker.HandleEvent(event), action % 3 == 2) << action;
    }
    EXPECT_EQ(s.notes.triggered.size(), 5u);
}

// Recording turns down the bare numpad plus and minus and keeps waiting; with SHIFT held the same
// plus key is taken. BeginRecordingGestures stops after one gesture unless it is given false.
TEST(InputBindingsStore, RecordingRefusesBareNumpadZoomKeysAndStopsAfterOne)
{
    Store s;
    auto& tracker = s.bindings.GetKeyStateTracker();
    EXPECT_FALSE(s.Press(AppHost::KEY_NP_PLUS)) << "not recording";
    s.bindings.BeginRecordingGestures();
    EXPECT_FALSE(s.Press(AppHost::KEY_NP_PLUS));
    EXPECT_FALSE(s.Press(AppHost::KEY_NP_MINUS));
    EXPECT_TRUE(s.bindings.IsRecordingGestures());
    auto shift = KeyDownEvent(AppHost::KEY_SHIFT);
    tracker.HandleEvent(shift);
    EXPECT_TRUE(s.Press(AppHost::KEY_NP_PLUS)) << "with a modifier";
    EXPECT_FALSE(s.bindings.IsRecordingGestures()) << "stop after one";
    auto shiftUp = KeyUp(AppHost::KEY_SHIFT);
    // SHIFT goes up before the next recording, or A and B would be recorded with it. Being
    // ignored, its own release records nothing.
    tracker.HandleEvent(shiftUp);
    EXPECT_EQ(s.notes.recorded, std::vector<uint32_t>{0});
    EXPECT_TRUE(s.bindings.GetRecordedGesture(0)->Equals(Key(AppHost::KEY_NP_PLUS, false, true).get()));
    EXPECT_TRUE(s.notes.triggered.empty()) << "a recorded gesture triggers nothing";

    s.bindings.BeginRecordingGestures(false);
    EXPECT_TRUE(s.Press(AppHost::KEY_A));
    EXPECT_TRUE(s.Press(AppHost::KEY_B));
    EXPECT_TRUE(s.bindings.IsRecordingGestures());
    // The second recording adds to the first one's list: the indexes go on at 1 and 2 instead of
    // starting over.
    EXPECT_EQ(s.notes.recorded, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(s.bindings.GetRecordedGesture(3), nullptr);
}

TEST(InputBindingsStore, RegistrationRefusalsAndTheDefaultIds)
{
    InputBindings bindings;
    App::RegisterDefaultActions(bindings);
    uint32_t rows = 0;
    const App::DefaultAction* table = App::GetDefaultActions(rows);
    // 47 rows give 37 actions: the ten without a name text are not registered, and their
    // identifiers must not be found.
    ASSERT_EQ(rows, 47u);
    EXPECT_EQ(bindings.GetActionCount(), 37u);
    for (uint32_t i = 0; i < rows; ++i)
    {
        SCOPED_TRACE(table[i].identifier);
        int32_t id = 0;
        const bool visible = *table[i].name != '\0';
        ASSERT_EQ(bindings.GetActionIdByIdentifier(table[i].identifier, id), visible);
        if (!visible)
            continue;
        // The id is the row index plus one, so row 10 gives id 11. Since a refused registration
        // takes no id, this holds as long as no nameless row stands before a named one.
        EXPECT_EQ(id, static_cast<int32_t>(i + 1));
        EXPECT_EQ(std::string(bindings.GetActionDescription(id)), std::string(table[i].name) + "_HELP");
        EXPECT_EQ(bindings.GetActionContexts(id), 16u);
        ASSERT_TRUE(bindings.HasGesture(id, 0));
        EXPECT_FALSE(bindings.HasGesture(id, 1));
        EXPECT_FALSE(bindings.HasGesture(id, 2));
        EXPECT_FALSE(bindings.HasGesture(id, 3));
    }
    int32_t id = 0;
    EXPECT_TRUE(bindings.GetActionIdByIdentifier("OpenAurevantpedia", id));
    EXPECT_EQ(id, 11);
    EXPECT_STREQ(bindings.GetActionName(11), "LOC_OPTIONS_HOTKEY_UI_AUREVANTPEDIA");
    // Ids start at 1, so 0 and 38 lie just outside the 37 actions.
    EXPECT_EQ(bindings.GetActionName(0), nullptr);
    EXPECT_EQ(bindings.GetActionName(38), nullptr);

    const char* kEmpty = "";
    struct Refusal
    {
        const char* identifier;
        const char* name;
        const char* description;
        const char* category;
    };
    // Each row spoils one argument and leaves the other three usable, so a refusal can be traced
    // to that argument. The first row reuses a default action's identifier.
    const Refusal refusals[] = {
        {"ToggleTechTree", "N", "D", "C"}, {"Fresh", kEmpty, "D", "C"}, {"Fresh", "N", nullptr, "C"},
        {"Fresh", "N", "D", kEmpty},       {nullptr, "N", "D", "C"},    {kEmpty, "N", "D", "C"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(bindings.RegisterAction(r.identifier, r.name, r.description, r.category, 16), 0);
    EXPECT_EQ(bindings.GetActionCount(), 37u);
    EXPECT_EQ(bindings.RegisterAction("Fresh", "N", "D", "C", 16), 38) << "refusals took no id";
}

// ---- Gesture texts and key names.

TEST(InputGestureText, ParserReadsAndWritesTheKBMouseText)
{
    App::KBMouseGestureParser parser;
    struct Case
    {
        const char* type;
        const char* data;
        std::shared_ptr<App::InputGesture> expected; // null: no gesture
    };
    // The cases pin the reader's corners: a button wins over a key, a modifier in the last place
    // is dropped, the first of two keys stays, left and right modifiers count as the plain one,
    // and the type is compared with case. An empty type passes Read, while "Pad" does not.
    const Case cases[] = {
        {"KBMouse", "LOC_OPTIONS_KEY_SHIFT+MOUSE 2", Mouse(2, false, true)},
        {"KBMouse", "MOUSE 12", Mouse(1)},
        {"KBMouse", "LOC_OPTIONS_KEY_CONTROL", nullptr},
        {"KBMouse", "MOUSE x", nullptr},
        {"KBMouse", "MOUSE ", nullptr},
        {"KBMouse", "MOUSE 3+LOC_OPTIONS_KEY_T", Mouse(3)},
        {"KBMouse", "LOC_OPTIONS_KEY_RCONTROL+LOC_OPTIONS_KEY_LALT+LOC_OPTIONS_KEY_T",
         Key(AppHost::KEY_T, true, false, true)},
        {"KBMouse", "LOC_OPTIONS_KEY_T+LOC_OPTIONS_KEY_SHIFT", Key(AppHost::KEY_T)},
        {"KBMouse", "LOC_OPTIONS_KEY_A+LOC_OPTIONS_KEY_B", Key(AppHost::KEY_A)},
        {"KBMouse", "LOC_OPTIONS_KEY_NUM_KEYS", nullptr},
        {"KBMouse", "NOT_A_KEY", nullptr},
        {"KBMouse", "", nullptr},
        {"KBMouse", "+++", nullptr},
        {"", "LOC_OPTIONS_KEY_T", Key(AppHost::KEY_T)},
        {"Pad", "LOC_OPTIONS_KEY_T", nullptr},
        {"kbmouse", "LOC_OPTIONS_KEY_T", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        const auto read = parser.Read(c.type, c.data);
        if (!c.expected)
            EXPECT_EQ(read, nullptr);
        else
            EXPECT_TRUE(c.expected->Equals(read.get()));
    }
    EXPECT_TRUE(parser.CanRead("KBMouse"));
    // The view holds 8 characters, the last one a null, so it differs from the 7-character type
    // name; a C string comparison would stop at the null and miss the difference.
    EXPECT_FALSE(parser.CanRead(std::string_view("KBMouse\0", 8)));
    EXPECT_FALSE(parser.CanWrite(nullptr));

    // Every key code with every modifier combination reads back equal; the modifier keys
    // themselves read as modifiers, so they make no key of their own.
    std::string type;
    std::string data;
    for (int32_t key = 0; key < AppHost::kKeyCodeCount; ++key)
    {
        // The range stands for the left and right codes, so it holds while they lie next to each
        // other in the host's list; another key placed among them would be taken for a modifier
        // here.
        const bool modifier = key == AppHost::KEY_SHIFT || key == AppHost::KEY_CONTROL || key == AppHost::KEY_ALT ||
                              (key >= AppHost::KEY_LSHIFT && key <= AppHost::KEY_RALT);
        for (int bits = 0; bits < 8; ++bits)
        {
            // Bit 1 is control, 2 is shift and 4 is alt, so a value of 5 is CONTROL+ALT.
            const auto gesture = Key(key, bits & 1, bits & 2, bits & 4);
            ASSERT_TRUE(parser.Write(gesture.get(), type, data));
            EXPECT_EQ(type, "KBMouse");
            const auto read = parser.Read(type, data);
            if (modifier)
                EXPECT_EQ(read, nullptr) << data;
            else
                EXPECT_TRUE(gesture->Equals(read.get())) << data;
        }
    }
    // Literal texts besides the round trip: reading and writing could change together and still
    // agree, yet files already saved would no longer load.
    ASSERT_TRUE(parser.Write(Key(AppHost::KEY_MEDIA_PLAY_PAUSE).get(), type, data));
    EXPECT_EQ(data, "LOC_OPTIONS_KEY_MEDIA_PLAY_PAUSE");
    ASSERT_TRUE(parser.Write(Key(AppHost::KEY_F5, true, true).get(), type, data));
    EXPECT_EQ(data, "LOC_OPTIONS_KEY_CONTROL+LOC_OPTIONS_KEY_SHIFT+LOC_OPTIONS_KEY_F5");
    ASSERT_TRUE(parser.Write(Mouse(3, false, false, true).get(), type, data));
    EXPECT_EQ(data, "LOC_OPTIONS_KEY_ALT+MOUSE 3");

    // The key-name table follows the host's key list.
    EXPECT_STREQ(App::GetKeyName(0), "LOC_OPTIONS_KEY_UNDERSCORE");
    EXPECT_STREQ(App::GetKeyName(AppHost::KEY_PAD_RTHUMB_DOWNLEFT), "LOC_OPTIONS_PAD_RTHUMB_DOWNLEFT");
    EXPECT_STREQ(App::GetKeyName(164), "LOC_OPTIONS_KEY_MEDIA_PLAY_PAUSE");
    EXPECT_STREQ(App::GetKeyName(165), "LOC_OPTIONS_KEY_NUM_KEYS");
    EXPECT_EQ(App::GetKeyName(166), nullptr);
    EXPECT_EQ(App::GetKeyName(-1), nullptr);
    for (int32_t key = 0; key < AppHost::kKeyCodeCount; ++key)
    {
        // A tail such as PAD_A matches the second form, LOC_OPTIONS_PAD_A, and a tail such as X
        // the first, LOC_OPTIONS_KEY_X.
        const std::string tail = AppHost::GetKeyCodeName(key);
        const std::string name = App::GetKeyName(key);
        EXPECT_TRUE(name == "LOC_OPTIONS_KEY_" + tail || name == "LOC_OPTIONS_" + tail) << name;
    }
}

// Compares the display strings with texts read straight from the shipped database by the sqlite3
// tool, so the localization code is not checked against itself. The tool has to be installed where
// the shell finds it.
TEST(InputGestureText, DisplayStringsAreTheShippedTextsJoined)
{
    const std::string database =
        (fs::path(AUREVANT_ASSETS_DIR) / "Text/Localization.sqlite").lexically_normal().string();
    ASSERT_TRUE(fs::exists(database)) << database;
    // Start-up goes database, connection, localization, as the connection is handed on to the
    // localization; the end of the test takes them down in reverse.
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(database.c_str(), Database::kReadOnly, nullptr);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr));
    auto shipped = [&](const char* tag) {
        // The tag goes into the SQL text as it is, so it must not hold quotes.
        std::string text =
            RunCapture("sqlite3 -batch -noheader " + Quoted(database) +
                       " \"SELECT Text FROM LocalizedText WHERE Language='en_US' AND Tag='" + tag + "'\"");
        // The tool ends its output with a line break that is not part of the text.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    };
    InputBindings bindings;
    const int32_t id = bindings.RegisterAction("Test", "N", "D", "C", 0);
    ASSERT_TRUE(bindings.BindGesture(id, 0, Key(AppHost::KEY_F5, true, true)));
    ASSERT_TRUE(bindings.BindGesture(id, 1, Mouse(3, false, false, true)));
    const std::string control = shipped("LOC_OPTIONS_KEY_CONTROL");
    // An unknown tag gives an empty text, so this check shows that the query works before its
    // results serve as expected values.
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(std::string(bindings.GetGestureDisplayString(id, 0)),
              control + "+" + shipped("LOC_OPTIONS_KEY_SHIFT") + "+" + shipped("LOC_OPTIONS_KEY_F5"));
    // The modifier is localized, while the mouse part keeps the wording it has in the file.
    EXPECT_EQ(std::string(bindings.GetGestureDisplayString(id, 1)), shipped("LOC_OPTIONS_KEY_ALT") + "+MOUSE 3");
    EXPECT_EQ(bindings.GetGestureDisplayString(id, 2), nullptr);
    EXPECT_EQ(bindings.GetGestureDisplayString(id, 3), nullptr);
    EXPECT_EQ(bindings.GetGestureDisplayString(99, 0), nullptr);
    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}

// ---- The bindings file.

TEST(InputSettingsFile, FirstStartMatchesAnIndependentWriterAndEditsSurviveARestart)
{
    TempFolder folder;
    {
        InputBindings bindings;
        // The result says that no file was there, yet this first start leaves one behind, written
        // from the defaults.
        EXPECT_EQ(App::SetupInputBindings(bindings, folder.Wide()), InputBindings::LoadResult::NoFile);
    }
    int code = -1;
    // The script builds the default file on its own and the comparison is byte for byte, so a
    // change in order, spacing or default keys shows up here.
    const std::string expected =
        RunCapture("python3 " + Quoted(kBindingFixtures + "input_settings_oracle.py") + " defaults", &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(folder.Settings()), expected);

    // Changes the file in place between the two starts; a failing script stops the test, as the
    // later checks depend on the edit.
    ASSERT_EQ(std::system(("python3 " + Quoted(kBindingFixtures + "input_settings_oracle.py") + " edit " +
                           Quoted(folder.Settings().string()))
                              .c_str()),
              0);
    InputBindings bindings;
    EXPECT_EQ(App::SetupInputBindings(bindings, folder.Wide()), InputBindings::LoadResult::Loaded);
    // Runs after the second start, so it looks at what that start left in the file. Its output
    // becomes the failure message.
    const std::string problems = RunCapture("python3 " + Quoted(kBindingFixtures + "input_settings_oracle.py") +
                                                " check-edit " + Quoted(folder.Settings().string()),
                                            &code);
    EXPECT_EQ(code, 0) << problems;

    // An action the file left without slots can be bound again.
    int32_t sleep = 0;
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("Sleep", sleep));
    EXPECT_TRUE(bindings.BindGesture(sleep, 1, Key(AppHost::KEY_Z)));
    int32_t endTurn = 0;
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("EndTurn", endTurn));
    // Without context 16 the default actions would be silent anyway, and the RETURN check below
    // would prove nothing.
    bindings.PushActiveContext(16);
    auto& tracker = bindings.GetKeyStateTracker();
    auto down = KeyDownEvent(AppHost::KEY_RETURN);
    auto up = KeyUp(AppHost::KEY_RETURN);
    tracker.HandleEvent(down);
    EXPECT_FALSE(tracker.HandleEvent(up)) << "RETURN no longer ends the turn";
}

TEST(InputSettingsFile, UnusableFilesKeepTheirBytesUntilASaveKeepsThemAside)
{
    TempFolder folder;
    std::string valid;
    {
        InputBindings bindings;
        App::SetupInputBindings(bindings, folder.Wide());
        // The default file serves twice: cut short as broken input, and whole as what a save has
        // to produce.
        valid = ReadWholeFile(folder.Settings());
    }
    std::vector<std::string> files;
    // Cuts at 0, 29, 58 and so on, each short of the full length.
    for (size_t length = 0; length < valid.size(); length += 29)
        files.push_back(valid.substr(0, length));
    // A fixed seed gives the same bytes on each run, so a failing index can be repeated. Lengths
    // run from 0 to 299, and the cast keeps the low 8 bits of each number.
    std::mt19937 random(27);
    for (int i = 0; i < 100; ++i)
    {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        files.push_back(bytes);
    }
    // So many open brackets could exhaust the stack of a reader that recurses without a depth
    // limit.
    files.push_back(std::string(100000, '['));
    // A complete object followed by a second one: more text after the first value makes the file
    // unusable.
    files.push_back("{} {}");
    // From here on the JSON is well formed but its root is no object. Such a file has to stay
    // last, since the final checks look for that reason in the last log line.
    files.push_back("\"text\"");
    files.push_back("42");
    files.push_back("null");
    files.push_back("[]");

    LogCapture log;
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(i);
        WriteFile(folder.Settings(), files[i]);
        InputBindings bindings;
        // Each round has to start with an empty list for the count of one line to hold.
        LogCapture::Clear();
        ASSERT_EQ(App::SetupInputBindings(bindings, folder.Wide()), InputBindings::LoadResult::Unusable);
        EXPECT_EQ(ReadWholeFile(folder.Settings()), files[i]) << "the start-up kept the file as it was";
        EXPECT_EQ(log.Lines().size(), 1u);
        int32_t tech = 0;
        ASSERT_TRUE(bindings.GetActionIdByIdentifier("ToggleTechTree", tech));
        EXPECT_TRUE(bindings.GetGestureDisplayString(tech, 0) != nullptr) << "defaults stay";
        // Saves in rounds 0, 40, 80 and so on, and in the last one. The first save keeps the
        // unusable bytes in the .bak file and writes the defaults; by the second save the file is
        // usable, so .bak must still hold the old bytes.
        if (i % 40 == 0 || i + 1 == files.size())
        {
            ASSERT_TRUE(bindings.Save());
            EXPECT_EQ(ReadWholeFile(folder.Settings().string() + ".bak"), files[i]);
            EXPECT_EQ(ReadWholeFile(folder.Settings()), valid);
            ASSERT_TRUE(bindings.Save());
            EXPECT_EQ(ReadWholeFile(folder.Settings().string() + ".bak"), files[i])
                << "a usable file is not kept aside";
        }
    }
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    // The last round also saved twice, so the last line is the load message as long as successful
    // saves log nothing.
    EXPECT_NE(lines.back().find("InputSettings.json"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("root is not an object"), std::string::npos) << lines.back();
}

TEST(InputSettingsFile, WrongKindsLoadWhatCanBeReadAndTheStartRewritesTheFile)
{
    TempFolder folder;
    // 1048576 characters, far longer than a key name; such a text has to end as an empty slot
    // without upsetting the other entries.
    const std::string longText(1 << 20, 'T');
    // Mixes readable and unreadable entries in one object: numbers for texts, stray bytes and a
    // null inside action names, a name given twice, an object where a list belongs. The \xfe
    // escape ends at R because that is no hex digit; a following letter from A to F would be
    // swallowed by it.
    const std::string file = std::string("{\n") +
                             "\"ToggleTechTree\": [{\"type\": 1, \"data\": 2}, {\"type\": \"KBMouse\", \"data\": "
                             "\"LOC_OPTIONS_KEY_Q\"}],\n"
                             "\"Toggle\xff\xfeReligion\": [{\"type\": \"KBMouse\", \"data\": \"LOC_OPTIONS_KEY_Q\"}],\n"
                             "\"ToggleReligion\": [{\"type\": \"KBMouse\", \"data\": \"" +
                             longText +
                             "\"}],\n"
                             "\"Fortify\": [{\"type\": \"KBMouse\", \"data\": \"LOC_OPTIONS_KEY_J\"}],\n"
                             "\"Fortify\": [{\"type\": \"KBMouse\", \"data\": \"LOC_OPTIONS_KEY_K\"}],\n"
                             "\"Attack\": [\"text\", 5, null, [], {\"type\": \"KBMouse\"}],\n"
                             "\"Sleep\": {\"type\": \"KBMouse\", \"data\": \"LOC_OPTIONS_KEY_Z\"},\n"
                             "\"Tog\\u0000gleGrid\": []\n}";
    WriteFile(folder.Settings(), file);
    InputBindings bindings;
    ASSERT_EQ(App::SetupInputBindings(bindings, folder.Wide()), InputBindings::LoadResult::Loaded);
    const std::string rewritten = ReadWholeFile(folder.Settings());
    EXPECT_NE(rewritten, file);
    // A usable file is rewritten without keeping a copy, even though parts of it were skipped.
    EXPECT_FALSE(fs::exists(folder.Settings().string() + ".bak"));

    int code = -1;
    // Python's own JSON reader checks that the rewritten file is valid and lists the data of each
    // slot, with "-" for a slot without any.
    const std::string summary =
        RunCapture("python3 -c " +
                       Quoted("import json,sys\n"
                              "d=json.load(open(sys.argv[1]))\n"
                              "for k in ['ToggleTechTree','ToggleReligion','Fortify','Attack','Sleep','ToggleGrid']:\n"
                              "    print(k, [e.get('data', '-') for e in d[k]])\n") +
                       " " + Quoted(folder.Settings().string()),
                   &code);
    ASSERT_EQ(code, 0);
    // An action named in the file loses its default even when nothing in its entry can be read, as
    // with Sleep and ToggleReligion. Slots keep their place, so ToggleTechTree has Q second, and
    // the later Fortify wins with K. ToggleGrid keeps G, because the name with a null in it is a
    // different one.
    EXPECT_EQ(summary, "ToggleTechTree ['-', 'LOC_OPTIONS_KEY_Q']\n"
                       "ToggleReligion ['-', '-']\n"
                       "Fortify ['LOC_OPTIONS_KEY_K', '-']\n"
                       "Attack ['-', '-']\n"
                       "Sleep ['-', '-']\n"
                       "ToggleGrid ['LOC_OPTIONS_KEY_G', '-']\n");
    int32_t attack = 0;
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("Attack", attack));
    EXPECT_FALSE(bindings.HasGesture(attack, 4)) << "Attack holds four empty slots";
    // Slot 3 can be bound here because loading the file's list gave Attack four slots; for
    // ToggleReligion with its default slots the first store test sees the same slot refused.
    EXPECT_TRUE(bindings.BindGesture(attack, 3, Key(AppHost::KEY_A)));
}

TEST(InputSettingsFile, PathsThatDoNotFitAreNeitherReadNorWritten)
{
    TempFolder folder;
    // 250 characters of folder: with "/InputSettings.json" the name would be cut.
    std::string leaf(250 - folder.Path().string().size() - 1, 'd');
    const fs::path deep = folder.Path() / leaf;
    // 250 characters, a slash and the 18 of the file name make 269, while the 259 of the second
    // folder still fit.
    ASSERT_EQ(deep.string().size(), 250u);
    fs::create_directories(deep);
    LogCapture log;
    LogCapture::Clear();
    InputBindings bindings;
    // A path that does not fit counts as no file. The settings path stays empty, so the later Save
    // has nowhere to write and fails.
    EXPECT_EQ(App::SetupInputBindings(bindings, deep.u16string()), InputBindings::LoadResult::NoFile);
    EXPECT_TRUE(bindings.GetSettingsPath().empty());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(fs::is_empty(deep)) << "no file with a cut name";
    EXPECT_FALSE(bindings.Save());
    EXPECT_TRUE(fs::is_empty(deep));
    EXPECT_EQ(bindings.GetActionCount(), 37u) << "the defaults apply";

    // 240 characters fit (259 with the name).
    const fs::path fits = folder.Path() / std::string(240 - folder.Path().string().size() - 1, 'f');
    fs::create_directories(fits);
    InputBindings other;
    App::SetupInputBindings(other, fits.u16string());
    EXPECT_TRUE(fs::exists(fits / "InputSettings.json"));
}

TEST(InputSettingsFile, FailedSaveIsLoggedAndSuppressionDeletesTheFile)
{
    TempFolder folder;
    InputBindings bindings;
    App::SetupInputBindings(bindings, folder.Wide());
    ASSERT_TRUE(fs::exists(folder.Settings()));
    // Suppression acts at once: the file on disk goes, and a Save made under it fails without
    // creating a new one.
    bindings.SetSaveSuppressed(true);
    EXPECT_FALSE(fs::exists(folder.Settings()));
    EXPECT_FALSE(bindings.Save());
    EXPECT_FALSE(fs::exists(folder.Settings()));
    int32_t tech = 0;
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("ToggleTechTree", tech));
    // A new binding lifts the suppression, so later saves are attempted again.
    EXPECT_TRUE(bindings.BindGesture(tech, 1, Key(AppHost::KEY_U)));
    EXPECT_FALSE(bindings.IsSaveSuppressed());

    // A folder in place of the file: the save fails with one line naming the file.
    fs::create_directories(folder.Settings());
    LogCapture log;
    LogCapture::Clear();
    // A folder under the file's name makes the write fail even for an administrator, whom a
    // write-protected file would not stop.
    EXPECT_FALSE(bindings.Save());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("InputSettings.json"), std::string::npos);
    EXPECT_TRUE(bindings.HasGesture(tech, 1)) << "the bindings in memory stay";
}
} // namespace
