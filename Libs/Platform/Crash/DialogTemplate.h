#pragma once
// A Windows in-memory dialog template (the DLGTEMPLATE / DLGITEMTEMPLATE byte layout), built
// into a fixed 16 KiB buffer. Texts are UTF-8 in and UTF-16 in the template.
#include <cstddef>
#include <cstdint>

namespace Platform
{
class DialogTemplate
{
public:
    static constexpr size_t kCapacity = 16384;
    static constexpr size_t kMaxTextUnits = 4096; // one text, terminator included
    static constexpr uint32_t kSetFont = 0x40;    // DS_SETFONT
    static constexpr uint16_t kClassButton = 0x0080;
    static constexpr uint16_t kClassEdit = 0x0081;

    DialogTemplate();
    ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Starts over with the dialog header. font may be null (no font, style unchanged).
    // Longer texts are cut to 4095 units. False when it does not fit.
    bool Begin(const char* title, uint32_t style, uint32_t extendedStyle, int16_t x, int16_t y, int16_t cx, int16_t cy,
               const char* font, uint16_t pointSize);
    // One control of a predefined class (kClassButton, kClassEdit, ...). False (nothing
    // added) when it does not fit or Begin was not called.
    bool AddItem(uint16_t identifier, uint16_t classAtom, const char* text, uint32_t style, uint32_t extendedStyle,
                 int16_t x, int16_t y, int16_t cx, int16_t cy);

    const uint8_t* Data() const { return m_buffer; }
    size_t Size() const { return m_position; }
    uint16_t ItemCount() const;

private:
    bool PutU16(uint16_t value);
    bool PutU32(uint32_t value);
    bool PutText(const char* text);
    bool AlignTo4();

    uint8_t* m_buffer;
    size_t m_position = 0;
    bool m_begun = false;
};

// The dump question of the crash handler: "Program Execution Problem" with the buttons
// "&Normal Dump" (1001), "&Full Dump" (1002), "No Dump" (1003) and the text (1004).
void BuildDumpQuestion(DialogTemplate& dialog);
} // namespace Platform
