// Fences and the completion event. Work completes as soon as it runs, so a value a fence has
// not reached can only come from work a queue holds behind a Wait or from a later CPU
// signal; a CPU wait for it would never end and is reported at once instead.
#include "Internal.h"

#include <chrono>
#include <condition_variable>

namespace D3D12Internal
{
namespace
{
class Fence final : public ID3D12Fence
{
public:
    explicit Fence(UINT64 value) : m_value(value) {}
    UINT64 GetCompletedValue() override
    {
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        return m_value;
    }
    HRESULT Signal(UINT64 value) override
    {
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        m_value = value;
        RunHeldQueues();
        return S_OK;
    }
    HRESULT SetEventOnCompletion(UINT64 value, FenceEvent* event) override
    {
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        if (value > m_value)
        {
            if (HeldSignalReaches(this, value))
                RaiseCheck(D3D12_MESSAGE_ID_QUEUE_WAIT_NEVER_SATISFIED,
                           "SetEventOnCompletion: fence value %llu is only signalled by queue work held behind a "
                           "Wait that can never be satisfied (completed %llu)",
                           (unsigned long long)value, (unsigned long long)m_value);
            else
                RaiseCheck(D3D12_MESSAGE_ID_FENCE_VALUE_NEVER_REACHED,
                           "SetEventOnCompletion: fence value %llu is never signalled (completed %llu)",
                           (unsigned long long)value, (unsigned long long)m_value);
            return E_FAIL;
        }
        if (event)
            event->Set();
        return S_OK;
    }

private:
    UINT64 m_value;
};
} // namespace

ID3D12Fence* CreateFenceObject(UINT64 initialValue)
{
    return new Fence(initialValue);
}
} // namespace D3D12Internal

struct FenceEvent::Impl
{
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
};

FenceEvent::FenceEvent() : m_impl(new Impl())
{
}

FenceEvent::~FenceEvent()
{
    delete m_impl;
}

void FenceEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        m_impl->set = true;
    }
    m_impl->changed.notify_one();
}

bool FenceEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    bool set = m_impl->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return m_impl->set; });
    m_impl->set = false;
    return set;
}

void FenceEvent::Wait()
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    m_impl->changed.wait(guard, [&] { return m_impl->set; });
    m_impl->set = false;
}
