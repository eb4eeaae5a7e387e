#include "Tamber/API/Telemetry/EventBuffer.h"

#include "Tamber/Framework/Container.h"

namespace tamber::TelemetryBuffers {

EventBuffer::~EventBuffer()
{
    clearQueue();
    Container::destroy(m_pendingRequest);
    m_pendingRequest = nullptr;
}

void EventBuffer::clearQueue()
{
    for (auto& [key, priorities] : m_queue)
        for (auto& [priority, events] : priorities)
            for (PriorityEvent& filed : events)
                Container::destroy(filed.m_event);
    m_queue.clear();
}

int64_t memorySize(const Container& container)
{
    uint64_t total = sizeof(Container);
    auto& walked = const_cast<Container&>(container);
    for (auto it = walked.begin(); it != Container::end(); ++it) {
        total += sizeof(Container::Node) + it.key().size() + 1;
        Container::Node& node = **it;
        switch (node.getType()) {
        case Container::T_String:
            total += node.AsString().size() + 1;
            break;
        case Container::T_Binary:
            total += node.AsBinary().size();
            break;
        case Container::T_Container:
            if (Container* child = node.AsContainer())
                total += static_cast<uint64_t>(memorySize(*child));
            break;
        default:
            break;
        }
    }
    return total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
}

} // namespace tamber::TelemetryBuffers
