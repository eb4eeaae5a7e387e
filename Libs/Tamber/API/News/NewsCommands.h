#pragma once
// The command types of the news calls that travel through the command thread.
#include <cstdint>

namespace tamber::NewsCommand {

inline constexpr int32_t kGetServerConfig = 1;
inline constexpr int32_t kFindItems = 2;
inline constexpr int32_t kTriggerEvent = 3;
// The administration calls take the types from here to the last.
inline constexpr int32_t kFirstAdminCommand = 4;
// Types up to this one belong to the service.
inline constexpr int32_t kLastCommand = 18;

} // namespace tamber::NewsCommand
