/*
 * Turns a key code into the ASCII byte it types: letters and digits are worked out by offset from
 * the first code of their run, the rest is looked up in a small table, and a key found in neither
 * gives 0.
 */
#include "KilnUI/Input/KeyboardLayout.h"

#include "AppHost/HostEvent.h"

namespace KilnUI
{
namespace
{
struct CharacterRow
{
    int32_t keyCode;
    char plain;
    char shifted;
};
constexpr CharacterRow kPunctuation[] = {
    {AppHost::KEY_SPACE, ' ', ' '},      {AppHost::KEY_SEMICOLON, ';', ':'}, {AppHost::KEY_PLUS, '=', '+'},
    {AppHost::KEY_COMMA, ',', '<'},      {AppHost::KEY_MINUS, '-', '_'},     {AppHost::KEY_PERIOD, '.', '>'},
    {AppHost::KEY_SLASH, '/', '?'},      {AppHost::KEY_TILDE, '`', '~'},     {AppHost::KEY_LBRACKET, '[', '{'},
    {AppHost::KEY_BACKSLASH, '\\', '|'}, {AppHost::KEY_RBRACKET, ']', '}'},  {AppHost::KEY_QUOTE, '\'', '"'},
};
// Indexed by the digit itself, so the order follows the number row from 0 to 9: Shift with KEY_0 +
// 2 reads entry 2 and gives '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
} // namespace

uint8_t KeyboardLayout::MapCharacter(int32_t keyCode, bool shift)
{
    if (keyCode >= AppHost::KEY_A && keyCode <= AppHost::KEY_Z)
        return uint8_t((shift ? 'A' : 'a') + (keyCode - AppHost::KEY_A));
    if (keyCode >= AppHost::KEY_0 && keyCode <= AppHost::KEY_9)
        return uint8_t(shift ? kShiftedDigits[keyCode - AppHost::KEY_0] : '0' + (keyCode - AppHost::KEY_0));
    for (const CharacterRow& row : kPunctuation)
        if (row.keyCode == keyCode)
            return uint8_t(shift ? row.shifted : row.plain);
    return 0;
}
} // namespace KilnUI
