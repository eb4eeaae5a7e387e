/*
 * Builds a Windows dialog template in a fixed-size memory block, one little-endian 16-bit word at
 * a time. Begin clears the block and writes the header, then each AddItem appends a control and
 * raises the item count stored in that header. The Put helpers and AlignTo4 share one write
 * position and return false when the block is full, so a chain of them stops at the first failure.
 * BuildDumpQuestion uses this to lay out the question shown about saving a dump.
 */
#include "Platform/Crash/DialogTemplate.h"

#include "Platform/Memory.h"
#include "Platform/Utf.h"

#include <cstring>

namespace Platform
{
namespace
{
// The count follows the 32-bit style and extended style: 4 + 4 = 8.
constexpr size_t kItemCountOffset = 8;

struct DialogItem
{
    uint16_t identifier;
    uint16_t classAtom;
    const char* text;
    uint32_t style;
    uint32_t extendedStyle;
    int16_t x, y, cx, cy;
};

// The buttons, each 64 wide, start at x 8, 83 and 158, which leaves gaps of 11; the text ends at y
// 137, above their top at 145.
constexpr DialogItem kDumpQuestionItems[] = {
    {1001, DialogTemplate::kClassButton, "&Normal Dump", 0x10000000u, 0, 8, 145, 64, 14},
    {1002, DialogTemplate::kClassButton, "&Full Dump", 0x10000000u, 0, 83, 145, 64, 14},
    {1003, DialogTemplate::kClassButton, "No Dump", 0x10000000u, 0, 158, 145, 64, 14},
    {1004, DialogTemplate::kClassEdit,
     "This program has encountered a problem and needs to be closed.  Do you wish to save a diagnostic file?",
     0x10000804u, 0x20000u, 7, 7, 216, 130},
};
} // namespace

DialogTemplate::DialogTemplate() : m_buffer(static_cast<uint8_t*>(Allocate(kCapacity)))
{
    MemZero(m_buffer, kCapacity);
}

DialogTemplate::~DialogTemplate()
{
    Free(m_buffer);
}

bool DialogTemplate::PutU16(uint16_t value)
{
    if (m_position + 2 > kCapacity)
        return false;
    m_buffer[m_position++] = static_cast<uint8_t>(value);
    m_buffer[m_position++] = static_cast<uint8_t>(value >> 8);
    return true;
}

// Low half first. If only that half fits, it stays written; AddItem undoes such a partial write.
bool DialogTemplate::PutU32(uint32_t value)
{
    return PutU16(static_cast<uint16_t>(value)) && PutU16(static_cast<uint16_t>(value >> 16));
}

// Null text becomes a lone terminator. Space is checked for the whole text first: "&Normal Dump"
// takes 13 units, 26 bytes.
bool DialogTemplate::PutText(const char* text)
{
    char16_t units[kMaxTextUnits];
    size_t length = 0;
    units[0] = 0;
    if (text != nullptr)
    {
        // A text too long or not valid UTF-8 keeps what converted, cut at a character.
        ConvertString(units, kMaxTextUnits, text, std::strlen(text), &length);
        // Counts up to the terminator, so a failed conversion still gives a usable length.
        length = 0;
        while (length < kMaxTextUnits - 1 && units[length] != 0)
            ++length;
    }
    if (m_position + (length + 1) * 2 > kCapacity)
        return false;
    for (size_t i = 0; i <= length; ++i)
        PutU16(i < length ? static_cast<uint16_t>(units[i]) : 0);
    return true;
}

bool DialogTemplate::AlignTo4()
{
    // Rounds up to a multiple of 4: 26 becomes 28, and 28 stays. The skipped bytes are already
    // zero.
    size_t aligned = (m_position + 3) & ~size_t(3);
    if (aligned > kCapacity)
        return false;
    m_position = aligned;
    return true;
}

uint16_t DialogTemplate::ItemCount() const
{
    return static_cast<uint16_t>(m_buffer[kItemCountOffset] | (m_buffer[kItemCountOffset + 1] << 8));
}

bool DialogTemplate::Begin(const char* title, uint32_t style, uint32_t extendedStyle, int16_t x, int16_t y, int16_t cx,
                           int16_t cy, const char* font, uint16_t pointSize)
{
    MemZero(m_buffer, kCapacity);
    m_position = 0;
    // Stays false if the header doesn't fit, so AddItem refuses to append to it.
    m_begun = false;
    // The flag tells the reader that a point size and font name follow the title.
    if (font != nullptr)
        style |= kSetFont;
    bool ok = PutU32(style) && PutU32(extendedStyle) && PutU16(0) && PutU16(static_cast<uint16_t>(x)) &&
              PutU16(static_cast<uint16_t>(y)) && PutU16(static_cast<uint16_t>(cx)) &&
              PutU16(static_cast<uint16_t>(cy)) && PutU16(0) /* menu */ && PutU16(0) /* class */ && PutText(title);
    if (ok && font != nullptr)
        ok = PutU16(pointSize) && PutText(font);
    m_begun = ok;
    return ok;
}

bool DialogTemplate::AddItem(uint16_t identifier, uint16_t classAtom, const char* text, uint32_t style,
                             uint32_t extendedStyle, int16_t x, int16_t y, int16_t cx, int16_t cy)
{
    if (!m_begun)
        return false;
    // Taken before alignment, so a rollback removes the padding too.
    const size_t start = m_position;
    // 0xFFFF marks the next word as a class atom instead of a class name.
    bool ok = AlignTo4() && PutU32(style) && PutU32(extendedStyle) && PutU16(static_cast<uint16_t>(x)) &&
              PutU16(static_cast<uint16_t>(y)) && PutU16(static_cast<uint16_t>(cx)) &&
              PutU16(static_cast<uint16_t>(cy)) && PutU16(identifier) && PutU16(0xFFFF) && PutU16(classAtom) &&
              PutText(text) && PutU16(0) /* creation data */;
    if (!ok)
    {
        // Leave the template as it was before this item.
        MemZero(m_buffer + start, kCapacity - start);
        m_position = start;
        return false;
    }
    // Raised only once the item is complete, so the count never includes a partial one.
    const uint16_t count = static_cast<uint16_t>(ItemCount() + 1);
    m_buffer[kItemCountOffset] = static_cast<uint8_t>(count);
    m_buffer[kItemCountOffset + 1] = static_cast<uint8_t>(count >> 8);
    return true;
}

void BuildDumpQuestion(DialogTemplate& dialog)
{
    dialog.Begin("Program Execution Problem", 0x80C808C8u, 0, 0, 0, 230, 166, "MS Shell Dlg", 8);
    for (const DialogItem& item : kDumpQuestionItems)
        dialog.AddItem(item.identifier, item.classAtom, item.text, item.style, item.extendedStyle, item.x, item.y,
                       item.cx, item.cy);
}
} // namespace Platform
