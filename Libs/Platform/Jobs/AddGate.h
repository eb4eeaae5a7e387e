#pragma once
// Internal to the job manager: lets Shutdown close the scheduler to new work and wait for
// the threads still handing work to it. A thread adding jobs holds a pass for the whole
// hand-off (its set's state, the count, the set's queue and the workers' turns), so no set
// gets work after Shutdown has looked at the sets; once the gate is closed passes are refused
// and the jobs run at once on the adding thread.
#include <cstdint>

namespace Platform::JobsDetail::AddGate
{

class Pass
{
public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    bool Admitted() const { return m_shard >= 0; }

private:
    int32_t m_shard;
};

void Open();
// Refuses new passes, then waits until every pass given out has been returned.
void CloseAndDrain();

} // namespace Platform::JobsDetail::AddGate
