// The send path: each published telemetry record, judged by the telemetry manager, goes to
// the analytics or the business-event channel of the online client.
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/Attributes.h"
#include "App/Online/OnlineLog.h"
#include "App/Online/Telemetry/Manager.h"
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "Platform/Telemetry/EventRecord.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using App::OmbrelLive::Telemetry::Config::SendableObject;
using Telemetry::EventRecord;

// Copies the value slots into the bag under their own names. The loop starts at kKeySlots, so the
// key slots before it, among them the turn that CurrentTurn reads, do not become attributes.
void AddValues(const EventRecord& record, OmbrelLive::Attributes& bag)
{
    for (int32_t i = EventRecord::kKeySlots; i < EventRecord::kSlots; ++i)
    {
        const EventRecord::Slot& slot = record.slots[i];
        switch (slot.type)
        {
        case EventRecord::kText:
        {
            // One byte longer than the slot, because a text that fills the slot completely has no
            // terminator of its own.
            char text[sizeof(slot.value) + 1];
            std::memcpy(text, slot.value, sizeof(slot.value));
            text[sizeof(slot.value)] = '\0';
            bag.AddString(slot.name, text);
            break;
        }
        case EventRecord::kInt64:
        {
            int64_t value = 0;
            // Numbers lie in the slot as raw bytes; memcpy reads them without alignment or
            // aliasing trouble.
            std::memcpy(&value, slot.value, sizeof(value));
            bag.AddInteger(slot.name, value);
            break;
        }
        case EventRecord::kUInt64:
        {
            uint64_t value = 0;
            std::memcpy(&value, slot.value, sizeof(value));
            bag.AddUInt64(slot.name, value);
            break;
        }
        case EventRecord::kFloat:
        {
            float value = 0.0f;
            std::memcpy(&value, slot.value, sizeof(value));
            bag.AddFloat(slot.name, value);
            break;
        }
        // Free slots and types without a case above add nothing, so the bag may hold fewer
        // attributes than there are slots.
        default:
            break;
        }
    }
}

// The last "CurrentTurn" key, converted as the senders' turns always were: integers through
// a float, then truncated; a text gives 0.
int32_t CurrentTurn(const EventRecord& record)
{
    // Remains 0 when the record has no such key; a later match overwrites an earlier one.
    int32_t turn = 0;
    for (int32_t i = 0; i < EventRecord::kKeySlots; ++i)
    {
        const EventRecord::Slot& slot = record.slots[i];
        // The bound keeps the comparison inside the name field even if that field is full and
        // unterminated.
        if (slot.type == EventRecord::kFree || std::strncmp(slot.name, "CurrentTurn", sizeof(slot.name)) != 0)
            continue;
        // A text key passes through none of the branches below and so keeps this 0.
        float value = 0.0f;
        if (slot.type == EventRecord::kInt64)
        {
            int64_t v = 0;
            std::memcpy(&v, slot.value, sizeof(v));
            // A float holds 24 significant bits, so large turns round here: 16777217 becomes
            // 16777216.
            value = static_cast<float>(v);
        }
        else if (slot.type == EventRecord::kUInt64)
        {
            uint64_t v = 0;
            std::memcpy(&v, slot.value, sizeof(v));
            value = static_cast<float>(v);
        }
        else if (slot.type == EventRecord::kFloat)
        {
            std::memcpy(&value, slot.value, sizeof(value));
        }
        // Out-of-range values would make the conversion undefined: they clamp.
        if (!(value == value))
            value = 0.0f;
        // 2147483520 is the largest float below 2^31, so it and everything above give INT32_MAX.
        // Values in between lose their fraction toward zero: 7.9 gives 7 and -7.9 gives -7.
        turn = value >= 2147483520.0f ? INT32_MAX : value <= -2147483648.0f ? INT32_MIN : static_cast<int32_t>(value);
    }
    return turn;
}

// Copies a fixed-size field up to its terminator, or the whole field when it has none, so a full
// field is not read past its end.
std::string Terminated(const char* field, size_t capacity)
{
    return std::string(field, strnlen(field, capacity));
}
} // namespace

// Turns one published record into zero or more client calls. The manager is asked first whether
// the event may go, then where to, and is told afterwards that it went. A record without a name or
// a category is dropped before any of this.
void AppOmbrelLiveClient::OnTelemetryEvent(const void* payload)
{
    namespace OnlineTelemetry = App::OmbrelLive::Telemetry;
    OmbrelLive::IOmbrelLive* client = GetClient();
    const auto* record = static_cast<const EventRecord*>(payload);
    if (!client || !record)
        return;
    const std::string name = Terminated(record->eventName, sizeof(record->eventName));
    const std::string category = Terminated(record->category, sizeof(record->category));
    if (name.empty() || category.empty())
        return;

    // Built once and shared by all targets below, so redirected copies carry identical attributes.
    OmbrelLive::Attributes bag = OmbrelLive::Attributes::Create();
    AddValues(*record, bag);
    const int32_t turn = CurrentTurn(*record);
    OnlineTelemetry::Manager* manager = OnlineTelemetry::Manager::Get();
    // Without a manager every record goes with its own flags, as with no active ruleset.
    if (manager && !manager->ShouldSend(name.c_str(), turn))
        return;

    // Holds copies of flags and names, so the loop that sends does not depend on the manager's
    // objects.
    std::vector<std::pair<int32_t, std::string>> sends;
    if (manager)
    {
        std::vector<const SendableObject*> targets;
        manager->GetSendTargets(name.c_str(), targets);
        for (const SendableObject* target : targets)
            sends.emplace_back(target->GetSendFlags(), target->GetName());
    }
    // With no targets, the record goes under its own name, with its kind read as the send flags.
    if (sends.empty())
        sends.emplace_back(record->kind, name);

    for (const auto& [flags, target] : sends)
    {
        if (flags & SendableObject::kLogSend)
            Platform::LogPrintf(OnlineLog::kFile,
                                "Sending Telemetry:  OrgEvent='%s'  RedirectedEvent='%s'  Type='%s'  SendFlags=%d  "
                                "TotalAttributes=%d\n",
                                name.c_str(), target.c_str(), category.c_str(), flags, static_cast<int>(bag.Get()));
        // The business event wins when both bits are set, so a target reaches one channel at most.
        // A target with neither bit can still be logged above.
        if (flags & SendableObject::kBusinessEvent)
            client->MyZephBusinessEvent(target.c_str(), bag.Bag());
        else if (flags & SendableObject::kAnalytics)
            client->AnalyticsAdd(category.c_str(), target.c_str(), bag.Bag());
    }
    // Counted once per record and under the original name, however many targets it had, so that it
    // matches the name and turn given to ShouldSend.
    if (manager)
        manager->RecordSent(name.c_str(), turn);
}
