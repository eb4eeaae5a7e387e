// The edit box driven by keystroke scripts: typing rules, limits, caret moves, focus and edit
// mode, the scroll rule with a fixed advance, UTF-16 input and composition.
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using KilnUI::EditBoxControl;

// Every character is 10 pixels wide, so caret and scroll positions are exact.
class FixedEditBox : public EditBoxControl, public EditBoxControl::Listener
{
public:
    // The box is its own listener and its own handler object, so the static functions get this
    // same box back through their void pointer and all callbacks write into one log in call order.
    FixedEditBox()
    {
        SetListener(this);
        SetKeyHandler(this, &FixedEditBox::OnKey);
        SetCommitHandler(this, &FixedEditBox::OnCommitRecord);
        SetSizeVal(100.0f, 20.0f);
    }
    void OnStringChanged(EditBoxControl&) override { ++changes; }
    void OnCharTyped(EditBoxControl&, const std::string& text) override { log.push_back("char " + text); }
    // The text is read during the call, so the log shows what the box held at the moment of the
    // commit, not what it held at the end of the script.
    void OnCommit(EditBoxControl& box, bool final) override
    {
        log.push_back(std::string(final ? "commit " : "every ") + box.GetText());
    }
    void OnFocusTaken(EditBoxControl&) override { log.push_back("focus"); }
    // The handler returns false, and the scripts show the box's own handling of the key taking
    // effect as well: Left is logged and the caret still moves.
    static bool OnKey(void* object, const KeyRecord* record)
    {
        static_cast<FixedEditBox*>(object)->log.push_back("key " + std::to_string(record->m_iKey));
        return false;
    }
    // The expected logs place this native entry directly before the listener's commit entry, which
    // fixes the order of the two notifications.
    static void OnCommitRecord(void* object, const CommitRecord* record)
    {
        static_cast<FixedEditBox*>(object)->log.push_back(std::string("native ") + record->m_pText);
    }
    std::vector<std::string> log;
    int changes = 0;

protected:
    float CharacterAdvance(uint32_t) override { return 10.0f; }
};

// A script is a list of steps: "t:text" types ASCII, "d:N" key down, "u:N" key up,
// "dbl" toggles the whole-text mark, "focus" takes focus, "!" checks the result of the last step.
struct EditScript
{
    const char* name;
    // A negative value leaves the limit of a fresh box alone, while 0 is a real limit that refuses
    // every character.
    int64_t maxLength;
    bool numberInput;
    bool editMode;
    // -1 stands for no focus stop, so Tab types a space; with 0, a valid stop, Tab is left
    // unconsumed.
    int32_t focusStop;
    const char* initial;
    std::vector<std::string> steps;
    const char* text;
    // A byte offset into the text. The scripts type ASCII only, so here it equals the number of
    // characters before the caret.
    uint32_t caret;
    std::vector<std::string> log;
    // One entry for each typed character and each key step, in order. The steps "dbl" and "focus"
    // return nothing and add no entry, so {"focus", "dbl", "t:z"} gives a single value.
    std::vector<bool> consumed;
};

// The settings are applied first, then the initial text, then the steps. The results of the steps
// are appended to consumed, so the caller must pass an empty vector for each script.
void RunEditScript(FixedEditBox& box, const EditScript& script, std::vector<bool>& consumed)
{
    if (script.maxLength >= 0)
        box.ApplyMaxLength(script.maxLength);
    box.SetNumberInput(script.numberInput);
    box.SetEditFlag(EditBoxControl::EDIT_MODE, script.editMode);
    box.SetFocusStop(script.focusStop);
    if (script.initial)
        box.SetText(script.initial);
    // Whatever the set-up logged is dropped here, so the expected logs hold only what the steps
    // caused.
    box.log.clear();
    for (const std::string& step : script.steps)
    {
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // The cast to unsigned char keeps a byte above 0x7F from turning negative on its way to
        // HandleCharacter.
        if (step.rfind("t:", 0) == 0)
            for (size_t i = 2; i < step.size(); ++i)
                consumed.push_back(box.HandleCharacter(static_cast<unsigned char>(step[i])));
        else if (step.rfind("d:", 0) == 0)
            consumed.push_back(box.HandleKeyDown(std::stoi(step.substr(2)), false));
        else if (step.rfind("u:", 0) == 0)
            consumed.push_back(box.HandleKeyUp(std::stoi(step.substr(2))));
        else if (step == "dbl")
            box.ToggleAllSelected();
        else if (step == "focus")
            box.TakeFocus();
    }
}

TEST(EditBoxScripts, KeystrokeScriptsGiveTextCaretAndLog)
{
    using E = EditBoxControl;
    // The steps use the control's constants while the expected logs spell the codes out, such as
    // 83 for Left and 104 for Backspace. Renumbering a key constant therefore fails the rows that
    // log it.
    const std::string left = "d:" + std::to_string(E::KEY_LEFT);
    const std::string back = "d:" + std::to_string(E::KEY_BACK);
    const std::string escape = "d:" + std::to_string(E::KEY_ESCAPE);
    const std::string tab = "d:" + std::to_string(E::KEY_TAB);
    const std::string returnUp = "u:" + std::to_string(E::KEY_RETURN);
    const std::string del = "d:" + std::to_string(E::KEY_DELETE);
    const std::string home = "d:" + std::to_string(E::KEY_HOME);
    const std::string end = "d:" + std::to_string(E::KEY_END);
    // Editing in the middle, traced: abcd has its caret at 4, two Lefts bring it to 2, Backspace
    // removes b and leaves acd with the caret at 1, X gives aXcd with the caret at 2, and Delete
    // removes c for aXd. A refused character is still consumed: with limit 3 the fourth letter
    // returns true but logs nothing.
    const std::vector<EditScript> scripts = {
        {"max length 3 keeps three",
         3,
         false,
         false,
         -1,
         nullptr,
         {"t:abcd"},
         "abc",
         3,
         {"char a", "char b", "char c"},
         {true, true, true, true}},
        {"max length 0 refuses all", 0, false, false, -1, nullptr, {"t:ab"}, "", 0, {}, {true, true}},
        {"number input",
         -1,
         true,
         false,
         -1,
         nullptr,
         {"t:-12-3.x"},
         "-12-3",
         5,
         {"char -", "char 1", "char 2", "char -", "char 3"},
         {true, true, true, true, true, true, true}},
        {"backspace at 0 calls no key handler", -1, false, false, -1, nullptr, {back}, "", 0, {}, {true}},
        {"left at 0 still calls it", -1, false, false, -1, nullptr, {left}, "", 0, {"key 83"}, {true}},
        {"grave accent and its key are not consumed",
         -1,
         false,
         false,
         -1,
         "ab",
         {"t:`", "d:" + std::to_string(E::KEY_OEM_3)},
         "ab",
         2,
         {},
         {false, false}},
        {"control codes are consumed and ignored",
         -1,
         false,
         false,
         -1,
         nullptr,
         {"t:\x01\x1f"},
         "",
         0,
         {},
         {true, true}},
        {"editing in the middle",
         -1,
         false,
         false,
         -1,
         "abcd",
         {left, left, back, "t:X", del},
         "aXd",
         2,
         {"key 83", "key 83", "key 104", "char X", "key 80"},
         {true, true, true, true, true}},
        {"home and end",
         -1,
         false,
         false,
         -1,
         "abc",
         {home, "t:<", end, "t:>"},
         "<abc>",
         5,
         {"key 78", "char <", "key 81", "char >"},
         {true, true, true, true}},
        {"mark all, next character replaces",
         -1,
         false,
         false,
         -1,
         "abc",
         {"focus", "dbl", "t:z"},
         "z",
         1,
         {"focus", "char z"},
         {true}},
        {"escape with all marked clears and drops focus",
         -1,
         false,
         false,
         -1,
         "abc",
         {"focus", "dbl", escape},
         "",
         0,
         {"focus", "key 103"},
         {true}},
        {"escape on text clears, focus stays",
         -1,
         false,
         false,
         -1,
         "abc",
         {"focus", escape},
         "",
         0,
         {"focus", "key 103"},
         {true}},
        {"edit mode escape restores",
         -1,
         false,
         true,
         -1,
         "old",
         {"focus", "t:xy", escape},
         "old",
         3,
         {"focus", "char x", "char y", "native old", "commit old", "key 103"},
         {true, true, true}},
        {"edit mode return commits once through losing focus",
         -1,
         false,
         true,
         -1,
         "old",
         {"focus", "t:!", returnUp, "focus", escape},
         "old!",
         4,
         {"focus", "char !", "native old!", "commit old!", "focus", "native old!", "commit old!", "key 103"},
         {true, true, true}},
        {"return commits outside edit mode",
         -1,
         false,
         false,
         -1,
         "abc",
         {"focus", returnUp},
         "abc",
         3,
         {"focus", "native abc", "commit abc"},
         {true}},
        {"tab inserts a space without a focus stop",
         -1,
         false,
         false,
         -1,
         "a",
         {tab},
         "a ",
         2,
         {"char  ", "key 101"},
         {true}},
        {"tab with a focus stop is not consumed", -1, false, false, 0, "a", {tab}, "a", 1, {}, {false}},
    };
    for (const EditScript& script : scripts)
    {
        SCOPED_TRACE(script.name);
        // Each row gets a new box, so no text, limit or focus carries over from the row before.
        FixedEditBox box;
        std::vector<bool> consumed;
        RunEditScript(box, script, consumed);
        EXPECT_EQ(box.GetText(), script.text);
        EXPECT_EQ(box.GetCaretIndex(), script.caret);
        // Ten pixels per caret index holds only because every row ends in single-byte text; a
        // multi-byte character would advance the index by more than one for the same ten pixels.
        EXPECT_FLOAT_EQ(box.GetCaretX(), 10.0f * static_cast<float>(script.caret));
        // The whole log is compared, so an extra or doubled notification fails too. In the edit
        // mode Return row, each loss of focus commits exactly once, and the second focus saves
        // old! as the text Escape goes back to. The key entry comes after the commits, so the key
        // handler is told last.
        EXPECT_EQ(box.log, script.log);
        EXPECT_EQ(consumed, script.consumed);
    }
}

TEST(EditBoxScripts, FocusFlagsFollowTheScript)
{
    FixedEditBox box;
    box.SetText("abc");
    box.TakeFocus();
    EXPECT_TRUE(box.HasFocus());
    box.ToggleAllSelected();
    // Escape with only plain text clears the box and keeps focus; the mark set just before is what
    // makes it drop focus as well.
    box.HandleKeyDown(EditBoxControl::KEY_ESCAPE, false);
    EXPECT_FALSE(box.HasFocus()) << "escape with everything marked empties the box and drops focus";

    FixedEditBox kept;
    // Without this flag, Return outside edit mode commits and gives up focus, as the script from
    // Lua shows for the Name box.
    kept.SetEditFlag(EditBoxControl::KEEP_FOCUS, true);
    kept.TakeFocus();
    kept.HandleKeyUp(EditBoxControl::KEY_RETURN);
    EXPECT_TRUE(kept.HasFocus());
    // A single step of exactly 0.5 already hides the caret, so the switch comes on reaching half a
    // second, not on passing it. The second step shows it again.
    kept.Update(0.5f);
    EXPECT_FALSE(kept.GetEditFlags() & EditBoxControl::CARET_VISIBLE) << "the caret blinks every half second";
    kept.Update(0.5f);
    EXPECT_TRUE(kept.GetEditFlags() & EditBoxControl::CARET_VISIBLE);
}

TEST(EditBoxScripts, ClicksTakeFocusAndAClickOutsideDropsIt)
{
    KilnUI::KilnUI_UIManager manager;
    // The boxes take and drop focus through the global manager, so it has to be in place before
    // the first of them does so.
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    {
        FixedEditBox first;
        FixedEditBox second;
        first.SetText("abc");
        const ZhqVector2 origin(10.0f, 10.0f);
        const auto press = KilnUI::InputStruct::Pointer(13, 20, 15);
        // The pointer event carries its own position, and the manager's mouse position is set to
        // the same point so that both agree during the press.
        manager.SetMousePos(20.0f, 15.0f);
        EXPECT_TRUE(first.ProcessInput(press, origin));
        EXPECT_EQ(manager.GetKeyboardFocus(), &first);
        EXPECT_TRUE(first.ProcessInput(KilnUI::InputStruct::Pointer(15, 20, 15), origin));
        EXPECT_TRUE(first.GetEditFlags() & EditBoxControl::ALL_SELECTED) << "a double click marks the text";
        // Another box taking focus takes it from the first, which loses its mark.
        second.TakeFocus();
        // The manager holds one focused control at a time, so giving focus to the second box must
        // both unfocus the first and remove its mark.
        EXPECT_EQ(manager.GetKeyboardFocus(), &second);
        EXPECT_FALSE(first.HasFocus());
        EXPECT_FALSE(first.GetEditFlags() & EditBoxControl::ALL_SELECTED);
        // A press inside the box keeps focus; outside drops it.
        manager.SetMousePos(50.0f, 10.0f);
        // TestDropFocus is given no position and goes by the manager's mouse position, which is
        // why that is set before each call.
        second.TestDropFocus();
        EXPECT_TRUE(second.HasFocus());
        manager.SetMousePos(500.0f, 10.0f);
        second.TestDropFocus();
        EXPECT_FALSE(second.HasFocus());
        EXPECT_EQ(manager.GetKeyboardFocus(), nullptr);
        // A focused box that goes away is no longer the focus.
        second.TakeFocus();
    }
    // Both boxes are destroyed at the end of the inner block while the manager still lives. The
    // focused one must take itself out, or the manager would keep a pointer to a dead object.
    EXPECT_EQ(manager.GetKeyboardFocus(), nullptr);
    // The manager is a local, so the global pointer is reset before it goes out of scope and later
    // tests do not find a dangling one.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}

TEST(EditBoxScripts, LimitsAndSetText)
{
    FixedEditBox box;
    // A UTF-8 character takes up to four bytes, so 200 may need 800 bytes while 127 need at most
    // 508. The refused value leaves the box without a limit.
    box.SetMaxCharacters(200);
    EXPECT_EQ(box.GetMaxCharacters(), EditBoxControl::kNoLimit) << "200 characters do not fit 512 bytes";
    box.SetMaxCharacters(127);
    EXPECT_EQ(box.GetMaxCharacters(), 127u);

    FixedEditBox full;
    // With 511 bytes in place, the two bytes of U+00E9 would make 513, so neither is stored. The
    // single byte of b then fills the box to exactly 512.
    full.SetText(std::string(511, 'a').c_str());
    full.HandleCharacter(0xE9);
    EXPECT_EQ(full.GetText().size(), 511u) << "a character whose bytes do not fit is refused whole";
    full.HandleCharacter('b');
    EXPECT_EQ(full.GetText().size(), 512u);

    // SetText cuts at 512 bytes on a character start; it ignores the typing limits.
    FixedEditBox cut;
    cut.ApplyMaxLength(2);
    // The text is 513 bytes long and byte 512 falls between the two bytes of the last character.
    // Cutting there would leave half a character, so its lead byte goes as well and 511 remain,
    // far beyond the typing limit of 2.
    cut.SetText((std::string(511, 'a') + "\xc3\xa9").c_str());
    EXPECT_EQ(cut.GetText(), std::string(511, 'a'));
    const int before = cut.changes;
    // A null text empties the box and counts as one change, just like any other new text.
    cut.SetText(nullptr);
    EXPECT_EQ(cut.GetText(), "");
    EXPECT_EQ(cut.changes, before + 1);
}

TEST(EditBoxScripts, ScrollRuleKeepsTheCaretInView)
{
    FixedEditBox box; // 100 wide, 10 per character
    // Nine characters put the caret at 90, which is exactly 90% of the width and still needs no
    // scrolling.
    for (int i = 0; i < 9; ++i)
        box.HandleCharacter('a');
    EXPECT_FLOAT_EQ(box.GetScrollX(), 0.0f);
    box.HandleCharacter('a');
    box.HandleCharacter('a');
    // Eleven characters put the caret at 110, and 110 - 20 = 90.
    EXPECT_FLOAT_EQ(box.GetScrollX(), -20.0f) << "the caret stands at 90% of the width";
    // The caret is now at 100 and stands at 100 - 20 = 80 in the box, between the 60% and 90%
    // marks, so the scroll does not move.
    box.HandleKeyDown(EditBoxControl::KEY_LEFT, false);
    EXPECT_FLOAT_EQ(box.GetScrollX(), -20.0f);
    for (int i = 0; i < 4; ++i)
        box.HandleKeyDown(EditBoxControl::KEY_LEFT, false);
    // Caret at 60: 60 - 20 = 40 is below 60% of the width, so it scrolls back, never past 0.
    EXPECT_FLOAT_EQ(box.GetScrollX(), 0.0f);
    // The caret jumps to 110 again and the scroll comes out as before, so it does not depend on
    // how the caret got there.
    box.HandleKeyDown(EditBoxControl::KEY_END, false);
    EXPECT_FLOAT_EQ(box.GetScrollX(), -20.0f);
    box.HandleKeyDown(EditBoxControl::KEY_HOME, false);
    EXPECT_FLOAT_EQ(box.GetScrollX(), 0.0f);
}

TEST(EditBoxScripts, Utf16UnitsBecomeValidUtf8)
{
    FixedEditBox box;
    // The units are a two-byte character, a three-byte one, a surrogate pair that makes one
    // four-byte character, a low surrogate with nothing before it, and a high surrogate followed
    // by x. The pending high half is dropped when x arrives, and x itself is kept.
    const std::vector<uint16_t> units = {0xE9, 0x4E2D, 0xD83D, 0xDE00, 0xDC00, 0xD800, 'x'};
    for (uint16_t unit : units)
        EXPECT_TRUE(box.HandleCharacter(unit));
    // The final x is no hex digit, so it ends the \x80 escape; a letter from a to f in its place
    // would be read as part of the number.
    EXPECT_EQ(box.GetText(), "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80x") << "lone surrogates are dropped";
    // The pair gives one entry with all four bytes, so nothing is announced for the first half
    // alone.
    const std::vector<std::string> expected = {"char \xc3\xa9", "char \xe4\xb8\xad", "char \xf0\x9f\x98\x80", "char x"};
    EXPECT_EQ(box.log, expected);
    // Moves and deletions step whole characters.
    box.HandleKeyDown(EditBoxControl::KEY_LEFT, false);
    box.HandleKeyDown(EditBoxControl::KEY_LEFT, false);
    // The text has 2 + 3 + 4 + 1 = 10 bytes. One Left steps over x to 9, the next over the
    // four-byte character to 5.
    EXPECT_EQ(box.GetCaretIndex(), 5u);
    // Backspace removes the three bytes before the caret, moving it from 5 to 2, and Delete then
    // removes the four bytes after it without moving it.
    box.HandleKeyDown(EditBoxControl::KEY_BACK, false);
    EXPECT_EQ(box.GetText(), "\xc3\xa9\xf0\x9f\x98\x80x");
    box.HandleKeyDown(EditBoxControl::KEY_DELETE, false);
    EXPECT_EQ(box.GetText(), "\xc3\xa9x");
    EXPECT_EQ(box.GetCaretIndex(), 2u);
}

TEST(EditBoxScripts, CompositionReplacesFromTheSavedState)
{
    FixedEditBox box;
    box.SetText("ab");
    box.BeginComposition();
    box.UpdateComposition(u"xy");
    EXPECT_EQ(box.GetText(), "abxy");
    // Each update starts again from the ab saved by BeginComposition, so the new text replaces xy
    // instead of following it.
    box.UpdateComposition(u"\u4e2d");
    EXPECT_EQ(box.GetText(), "ab\xe4\xb8\xad");
    box.SetCompositionCursor(1);
    EXPECT_EQ(box.GetCaretIndex(), 1u);
    EXPECT_FLOAT_EQ(box.GetCaretX(), 10.0f) << "same place as one press of Left or Right from the start";
    // Ending the composition brings back both the saved text and the saved caret, so the composed
    // character does not stay.
    box.EndComposition();
    EXPECT_EQ(box.GetText(), "ab");
    EXPECT_EQ(box.GetCaretIndex(), 2u);
}

TEST(EditBoxScripts, RandomUnitsKeepTheTextValidAndBounded)
{
    FixedEditBox box;
    // Four characters of at most four bytes each give the bound of 16 bytes checked in the loop.
    box.ApplyMaxLength(4);
    // A fixed seed gives the same generator output on every run, so a failure can be repeated.
    std::mt19937 random(57);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    for (int i = 0; i < 10000; ++i)
    {
        const auto value = static_cast<uint16_t>(unit(random));
        // Every seventh step sends a deletion, which makes room again; without it the box would
        // stay full after four characters and refuse the rest. KEY_BACK is 104 and 104 - 24 = 80
        // is KEY_DELETE, used when i is also a multiple of three, as at 0, 21 and 42.
        if (i % 7 == 0)
            box.HandleKeyDown(EditBoxControl::KEY_BACK + (i % 3 == 0 ? -24 : 0), false);
        box.HandleCharacter(value);
        ASSERT_LE(box.GetText().size(), 16u);
        ASSERT_LE(box.GetCaretIndex(), box.GetText().size());
    }
    // Every byte sequence is a whole, valid UTF-8 character.
    const std::string& text = box.GetText();
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // C0 and C1 could only begin overlong forms and bytes above F4 would pass U+10FFFF, so
        // neither may lead a character. A stray continuation byte, 80 to BF, fails here too.
        ASSERT_TRUE(lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4));
        // The length is checked before the inner loop, which would otherwise read past the end for
        // a character cut short.
        ASSERT_LE(i + need, text.size());
        for (size_t k = 1; k < need; ++k)
            ASSERT_EQ(static_cast<unsigned char>(text[i + k]) & 0xC0, 0x80);
        i += need;
    }
}
} // namespace
