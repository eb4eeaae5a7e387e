#pragma once
// Internal to the job manager: the 64-slot table of job lists. A list is named by its index
// 1..64; 0 means none.
#include <cstdint>

namespace Platform::JobsDetail
{

struct JobRecord;

namespace JobLists
{

inline constexpr int32_t kCount = 64;

// A free index, or 0 when all are in use.
int32_t Create();
// False for 0, indices above 64 and slots not in use. Returns the records still queued.
bool Free(int32_t index, JobRecord** remaining);
// True for an index of a slot in use.
bool IsInUse(int32_t index);
// Appends at the tail; the caller has checked the index.
void Append(int32_t index, JobRecord* record);
// Detaches every record in list order; the list is empty afterwards.
JobRecord* Detach(int32_t index);

} // namespace JobLists
} // namespace Platform::JobsDetail
