#include "Tamber/Framework/UtilityTime.h"

#include "Platform/Time.h"

namespace tamber::Utility {

int64_t getTime()
{
    return Platform::GetTime();
}

} // namespace tamber::Utility
