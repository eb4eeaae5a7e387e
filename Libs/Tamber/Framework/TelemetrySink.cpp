#include "Tamber/Framework/TelemetrySink.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/RequestId.h"

namespace tamber {

namespace {

// Queued on the command thread, internal: the flags the data services give their own calls.
constexpr uint32_t kInternalEventFlags = 0x8800000;

} // namespace

int32_t TelemetrySink::queueInternalEvent(Container* event)
{
    if (event == nullptr)
        return -103;
    TelemetrySink* telemetry = peek();
    if (telemetry == nullptr) {
        Container::destroy(event);
        return -111;
    }
    return telemetry->QueueEvent(event, kInternalEventFlags, Context::GetInstance().nextRequestId(), nullptr);
}

} // namespace tamber
