/*
 * Turns key events into action bytes through a table indexed by key code and modifier entry.
 * Translate first updates the held-modifier state, then picks an action on key down and remembers
 * it, so that the matching key up reports the same one. Actions with the string bit set also queue
 * a console text, on key down only. Modifiers must be added in the order in which they should win,
 * since the first held entry with an action is taken.
 */
#include "KilnUI/Manager/KeyActions.h"

#include "Events/Core/EventTemplate.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "Types/String/StringPalette.h"

#include <cstring>

namespace KilnUI
{
namespace
{
constexpr uint8_t kKeyDown = 0;
constexpr uint8_t kKeyUp = 1;
constexpr uint8_t kSystemKeyDown = 4;
constexpr uint8_t kSystemKeyUp = 5;
} // namespace

bool KeyActionTable::AddModifier(uint32_t keyCode, uint8_t mask)
{
    if (m_uModifierCount >= kMaxModifiers)
        return false;
    // The entry's position is also its column in m_Actions: entry i uses column i + 1.
    m_Modifiers[m_uModifierCount++] = Modifier{keyCode, mask};
    return true;
}

void KeyActionTable::SetAction(uint32_t keyCode, int32_t modifier, uint8_t action)
{
    // The highest modifier accepted is 3, which lands in column 4, the last one; -1 lands in
    // column 0.
    if (keyCode >= kNumKeys || modifier < -1 || modifier >= int32_t(kMaxModifiers))
        return;
    m_Actions[keyCode][modifier + 1] = action;
}

void KeyActionTable::SetActionString(uint32_t index, int32_t paletteId)
{
    if (index < kNumActionStrings)
        m_ActionStrings[index] = paletteId;
}

void KeyActionTable::Clear()
{
    *this = KeyActionTable();
}

uint32_t KeyActionTable::ActionStringIndex(uint8_t action)
{
    // 0x85 gives index 5, while 0xFF gives 127 and is held to 15, so the result can index
    // m_ActionStrings directly.
    const uint32_t index = action & 0x7Fu;
    return index < kNumActionStrings ? index : kNumActionStrings - 1;
}

void KeyActionTable::Translate(InputStruct& input)
{
    const uint8_t kind = input.m_uMessageType;
    const bool down = kind == kKeyDown || kind == kSystemKeyDown;
    const bool up = kind == kKeyUp || kind == kSystemKeyUp;
    if (!down && !up)
        return;
    const uint32_t key = input.GetKey();
    // This runs before the key range check, so a modifier with a code of 256 or more still counts.
    // The loop does not stop at a match, as one key may fill several entries.
    for (uint32_t i = 0; i < m_uModifierCount; ++i)
    {
        if (m_Modifiers[i].keyCode != key)
            continue;
        if (down)
            m_uModifierState |= m_Modifiers[i].mask;
        else
            m_uModifierState &= uint8_t(~m_Modifiers[i].mask);
    }
    if (key >= kNumKeys)
    {
        input.m_uAction = 0;
        return;
    }
    if (up)
    {
        // The action the key went down with, even when its modifier went up first.
        input.m_uAction = m_Remembered[key];
        // Forgetting the action makes a second key up without a key down report 0.
        m_Remembered[key] = 0;
        return;
    }
    uint8_t action = m_Actions[key][0];
    if (m_uModifierState != 0)
    {
        for (uint32_t i = 0; i < m_uModifierCount; ++i)
        {
            // A zero column means no action for that modifier, so the search goes on. With both
            // entries 0 and 1 held and columns {5, 0, 7}, the result is 7; if neither had an
            // action, it would stay 5.
            if ((m_uModifierState & m_Modifiers[i].mask) && m_Actions[key][i + 1] != 0)
            {
                action = m_Actions[key][i + 1];
                break;
            }
        }
    }
    input.m_uAction = action;
    m_Remembered[key] = action;
    if (action & kStringAction)
        QueueActionString(action);
}

void KeyActionTable::QueueActionString(uint8_t action) const
{
    const int32_t id = m_ActionStrings[ActionStringIndex(action)];
    if (id < 0)
        return;
    String::StringPalette* palette = String::StringPalette::Get();
    const char* text = palette ? palette->GetByID(id) : nullptr;
    if (!text)
        return;
    auto record = Events::Queue<UIEvent::DebugConsoleInput>();
    if (!record)
        return;
    size_t length = std::strlen(text);
    // The terminator can land at index 128, so m_szText has to hold 129 bytes.
    if (length > kMaxActionStringBytes)
        length = kMaxActionStringBytes;
    std::memcpy(record->m_szText, text, length);
    record->m_szText[length] = 0;
    // Words are counted in the text as cut, at each non-space that starts the text or follows a
    // space: "a  bc" gives 2. Tabs do not separate words.
    uint32_t words = 0;
    for (size_t i = 0; i < length; ++i)
        words += text[i] != ' ' && (i == 0 || text[i - 1] == ' ') ? 1u : 0u;
    record->m_uWordCount = words;
}

KeyActionTable& GetKeyActionTable()
{
    static KeyActionTable s_table;
    return s_table;
}
} // namespace KilnUI
