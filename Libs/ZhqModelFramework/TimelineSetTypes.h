#pragma once
// Start-up of the timeline set's records and XML handlers; idempotent, any thread.
namespace ZhqModelFramework
{
void RegisterTimelineSetTypes();
} // namespace ZhqModelFramework
