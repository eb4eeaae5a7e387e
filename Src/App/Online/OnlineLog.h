#pragma once
// Every text of the online client object goes to one log file.
#include "Platform/Log.h"

namespace OnlineLog
{
inline constexpr const char16_t* kFile = u"OmbrelLive.log";
}
