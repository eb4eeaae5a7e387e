// The telemetry family of the C interface: events queued and buffers flushed on the telemetry
// singleton, the configuration version, results read from dispatch values, and the records of
// the administration surface.
#include <cstddef>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"

using tamber::Container;
using tamber::HeapSingleton;
using tamber::Telemetry;

namespace {

// The dispatch queue's API type of telemetry handlers.
constexpr int32_t kTelemetryApiType = 4;
// The SDK's result when no telemetry object could be had.
constexpr int32_t kSdkOutOfMemory = -109;

int32_t TakeRequestId(uint32_t* out)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (out != nullptr)
        *out = static_cast<uint32_t>(id);
    return id;
}

void FreeText(char*& text)
{
    tamber::freeMemory(text);
    text = nullptr;
}

} // namespace

extern "C" {

int32_t Telemetry_QueueEvent(uint32_t flags, void* event, uint32_t* requestId, const char* sessionId)
{
    if (event == nullptr)
        return TELEMETRY_FAILED_INVALID_PARAMETERS;
    const int32_t id = TakeRequestId(requestId);
    Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance();
    // The queue keeps its own copy: the caller's container stays the caller's to free.
    Container* queued = Container::createCopy(*static_cast<Container*>(event));
    if (telemetry == nullptr || queued == nullptr) {
        Container::destroy(queued);
        return tamber::ConvertCPPTelemetryResultToCAPI(kSdkOutOfMemory);
    }
    const tamber::string session(sessionId != nullptr ? sessionId : "");
    return tamber::ConvertCPPTelemetryResultToCAPI(telemetry->QueueEvent(queued, flags, id, &session));
}

int32_t Telemetry_QueueEventPlain(uint32_t flags, void* event, uint32_t* requestId)
{
    return Telemetry_QueueEvent(flags, event, requestId, "");
}

// The value is the SDK's callback slot, which no C caller can fill: flushes go without one.
int32_t Telemetry_FlushQueue(uint32_t flags, uint32_t* requestId, uint64_t, int32_t bufferId, const char* text)
{
    const int32_t id = TakeRequestId(requestId);
    Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance();
    if (telemetry == nullptr)
        return tamber::ConvertCPPTelemetryResultToCAPI(kSdkOutOfMemory);
    const tamber::string sessionKey(text != nullptr ? text : "");
    return tamber::ConvertCPPTelemetryResultToCAPI(
        telemetry->FlushQueue(flags, id, nullptr, bufferId, sessionKey.empty() ? nullptr : &sessionKey));
}

int32_t Telemetry_SetConfigVersion(void* container)
{
    tamber::string version;
    if (container != nullptr &&
        static_cast<Container*>(container)->findString(tamber::keys::k_configVer, version) != Container::end()) {
        if (Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance())
            telemetry->setConfigVersion(version.c_str());
    }
    return TELEMETRY_SUCCESS;
}

int32_t Telemetry_GetTelemetryResult(int32_t dispatchValue)
{
    const int32_t slot = static_cast<uint32_t>(dispatchValue) > 0x10FFFFFFu ? 0 : dispatchValue >> 24;
    tamber::DispatchCommand& dispatcher = tamber::DispatchCommand::GetInstance();
    if (slot == 0 || dispatchValue < 0 || slot > dispatcher.getHandlerCount() || !dispatcher.hasHandler(slot) ||
        dispatcher.getApiType(slot) != kTelemetryApiType)
        return -1;
    const int32_t low = dispatchValue & 0xFFFFFF;
    const int32_t code = (low & 0x800000) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(low) | 0xFF000000u) : low;
    return tamber::ConvertCPPTelemetryResultToCAPI(code);
}

void Telemetry_InitEventDefTemplate(TelemetryEventDefTemplate* record)
{
    if (record != nullptr)
        *record = TelemetryEventDefTemplate{};
}

void Telemetry_FreeEventDefTemplate(TelemetryEventDefTemplate* record)
{
    if (record == nullptr)
        return;
    FreeText(record->appGroupId);
    FreeText(record->eventDefTemplateId);
    FreeText(record->parentEventDefTemplateId);
    FreeText(record->name);
    Container_Free(record->schema);
    record->schema = nullptr;
}

} // extern "C"

static_assert(sizeof(TelemetryEventDefTemplate) == 40 && offsetof(TelemetryEventDefTemplate, schema) == 32);
