/*
 * Supplies the game telemetry with a context, type names and texts in the form its records need.
 * Texts from the library pass through CutText, so they fit a record slot. A failed lookup is
 * reported by the return value and leaves the caller's string as it was.
 */
#include "App/Online/Game/GameReads.h"

#include <cstdio>
#include <cstring>

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "GameCore/GameContext.h"
#include "Tamber/CInterface/TamberC.h"

namespace OnlineGame
{
namespace
{
// Shared by all callers and read without a lock.
GameContextSource g_ContextSource = nullptr;
} // namespace

GameCore::GameRef AcquireGameContext()
{
    GameCore::GameContext* context = g_ContextSource ? g_ContextSource() : GameCore::GetGameContext();
    return GameCore::GameRef::Interface(context);
}

void SetGameContextSourceForTests(GameContextSource source)
{
    g_ContextSource = source;
}

float FixedToFloat(int32_t value)
{
    // The shift is arithmetic, so -1.5 (0xFFFFFE80) reads as 0.5 + -2.
    return static_cast<float>(value & 0xff) / 256.0f + static_cast<float>(value >> 8);
}

std::string CutText(const char* text, size_t limit)
{
    if (!text)
        return {};
    // Looks one byte past the limit, enough to tell a text that fits from one that is too long.
    size_t length = strnlen(text, limit + 1);
    if (length <= limit)
        return std::string(text, length);
    // With limit 4, "abc" and a two-byte character make five bytes: byte 4 is a continuation, so
    // the cut moves back to 3.
    length = limit;
    // Back off continuation bytes so the cut never lands inside a character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text, length);
}

bool LookUpTypeName(GameCore::ITypeNames* names, int32_t index, std::string& name)
{
    if (!names || index < 0)
        return false;
    // Room for 255 bytes and a terminator, one more than a record keeps.
    char buffer[kMaxRecordText + 2] = {};
    if (!names->GetTypeName(static_cast<uint32_t>(index), buffer, sizeof buffer))
        return false;
    // The library's text is not trusted to end inside the buffer.
    buffer[sizeof buffer - 1] = '\0';
    if (buffer[0] == '\0')
        return false;
    name = CutText(buffer);
    return true;
}

std::string PlayerTextId(int32_t playerId, bool isLocal)
{
    char text[33] = {};
    if (isLocal)
    {
        SSO_GetPlayerId(text, sizeof text);
        text[sizeof text - 1] = '\0';
        return text;
    }
    // The unsigned cast stops sign extension: -1 ends in 00000000ffffffff.
    std::snprintf(text, sizeof text, "%016llx%016llx", 0ull,
                  static_cast<unsigned long long>(static_cast<uint32_t>(playerId)));
    return text;
}
} // namespace OnlineGame
