#pragma once
// The turn timer and the turn messages of the game core controller (GameCoreTurnTimer.cpp):
// the message types the library defines, and the turn lines of "net_message_debug.log".
#include <cstdint>

namespace GameCoreTurnTimer
{
// Messages to the library.
inline constexpr uint32_t kTurnReadyMessage = 0xB186B9FBu;
inline constexpr uint32_t kTurnCompleteMessage = 0x2CC9A6B5u;
inline constexpr uint32_t kPlayerRequestAMessage = 0xF14E497Eu;
inline constexpr uint32_t kPlayerRequestBMessage = 0xBDAB643Du;
// The turn-ready message's one boolean: whether it starts a turn.
inline constexpr uint32_t kTurnStartKey = 0xC4AF951Du;
// Turn-unready reasons that hold the presentation back.
inline constexpr uint32_t kPresentationReasonA = 0xFC731E25u;
inline constexpr uint32_t kPresentationReasonB = 0xD60B7E54u;

// Writes "[date time]\t" and the formatted text to "net_message_debug.log", numbers in the C
// locale whatever the user's locale is.
void WriteNetMessageLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace GameCoreTurnTimer
