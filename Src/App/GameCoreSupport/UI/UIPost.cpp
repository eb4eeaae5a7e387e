/*
 * Two thin wrappers pick the event system, and one shared template writes the record, whose type
 * and size are given at run time.
 */
#include "App/GameCoreSupport/UI/UIPost.h"

namespace App::UIPost
{
namespace
{
template <typename System> bool Write(uint32_t type, uint32_t recordSize, const void* payload, size_t size)
{
    // The first test keeps recordSize - 16 from wrapping: a 24-byte record takes at most 8 payload
    // bytes, a 12-byte one is refused.
    if (recordSize < 16 || size > recordSize - 16)
        return false;
    auto record = System::Reserve(recordSize, type);
    if (!record)
        return false;
    if (size)
        std::memcpy(record.Get(), payload, size);
    return true;
}
} // namespace

bool LocalMachine(uint32_t type, uint32_t recordSize, const void* payload, size_t size)
{
    return Write<Events::LocalMachineSystem>(type, recordSize, payload, size);
}

bool Serial(uint32_t type, uint32_t recordSize, const void* payload, size_t size)
{
    return Write<Events::SerialSystem>(type, recordSize, payload, size);
}
} // namespace App::UIPost
