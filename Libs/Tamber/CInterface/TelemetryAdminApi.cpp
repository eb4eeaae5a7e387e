// The telemetry administration of the C interface: records in, one synchronous operation on
// the telemetry object, records out. Nothing is allocated before an argument is refused.
#include <cstring>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/CInterface/TelemetryRecords.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"

using tamber::Container;
using tamber::HeapSingleton;
using tamber::Telemetry;
using Admin = tamber::Telemetry::Admin;
namespace records = tamber::TelemetryRecords;

namespace {

constexpr int32_t kRefused = TELEMETRY_FAILED_INVALID_PARAMETERS;
constexpr int32_t kNoMemory = TELEMETRY_FAILED_OUT_OF_MEMORY;

void FreeText(char*& text)
{
    tamber::freeMemory(text);
    text = nullptr;
}

void ResetGroupConfig(TelemetryEventDefGroupConfigDef& entry)
{
    entry.eventDefGroupId = nullptr;
    entry.percentSampled = 100.0;
    entry.priority = 50;
}

// The five operations of one kind of record, and the key its created id comes back under.
struct Kind {
    Admin create, remove, find, get, update;
    const tamber::staticstring& idKey;
};
const Kind kConfig{Admin::CreateConfig, Admin::DeleteConfig, Admin::FindConfigs,
                   Admin::GetConfig,    Admin::UpdateConfig, tamber::keys::k_configDefId};
const Kind kEventDef{Admin::CreateEventDef, Admin::DeleteEventDef, Admin::FindEventDefs,
                     Admin::GetEventDef,    Admin::UpdateEventDef, tamber::keys::k_eventDefId};
const Kind kEventDefGroup{Admin::CreateEventGroup, Admin::DeleteEventGroup, Admin::FindEventGroups,
                          Admin::GetEventGroup,    Admin::UpdateEventGroup, tamber::keys::k_eventDefGroupId};
const Kind kEventDefTemplate{Admin::CreateEventDefTemplate, Admin::DeleteEventDefTemplate,
                             Admin::FindEventDefTemplates,  Admin::GetEventDefTemplate,
                             Admin::UpdateEventDefTemplate, tamber::keys::k_eventDefTemplateId};

int32_t Run(Admin operation, Container* request, const char* id, Container& response)
{
    const int32_t requestId = tamber::Context::GetInstance().nextRequestId();
    Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance();
    if (telemetry == nullptr)
        return kNoMemory;
    return tamber::ConvertCPPTelemetryResultToCAPI(telemetry->administer(operation, request, id, response, requestId));
}

template <typename Record> int32_t Create(const Kind& kind, const Record* record, char** createdId)
{
    if (record == nullptr)
        return kRefused;
    Container request;
    Container response;
    const int32_t built = records::toRequest(*record, request);
    if (built != TELEMETRY_SUCCESS)
        return built;
    const int32_t result = Run(kind.create, &request, nullptr, response);
    if (result < 0)
        return result;
    if (createdId == nullptr)
        return kRefused;
    tamber::string made;
    if (response.findString(kind.idKey, made) != Container::end()) {
        *createdId = records::copyText(made.c_str());
        if (*createdId == nullptr)
            return kNoMemory;
    }
    return result;
}

template <typename Record> int32_t Delete(const Kind& kind, const char* id, Record* deleted)
{
    if (!records::isIdText(id))
        return kRefused;
    Container response;
    const int32_t result = Run(kind.remove, nullptr, id, response);
    if (result >= 0 && deleted != nullptr)
        records::fromResponse(response, *deleted);
    return result;
}

template <typename Record> int32_t Get(const Kind& kind, const char* id, Record* record)
{
    if (record == nullptr || !records::isIdText(id))
        return kRefused;
    Container response;
    const int32_t result = Run(kind.get, nullptr, id, response);
    if (result >= 0)
        records::fromResponse(response, *record);
    return result;
}

template <typename Record> int32_t Update(const Kind& kind, const char* id, const Record* record)
{
    if (record == nullptr || !records::isIdText(id))
        return kRefused;
    Container request;
    Container response;
    const int32_t built = records::toRequest(*record, request);
    if (built != TELEMETRY_SUCCESS)
        return built;
    return Run(kind.update, &request, id, response);
}

template <typename Record>
int32_t Find(const Kind& kind, void* query, Record** found, int64_t* count, void (*init)(Record*))
{
    if (query == nullptr || found == nullptr || count == nullptr)
        return kRefused;
    Container response;
    const int32_t result = Run(kind.find, static_cast<Container*>(query), nullptr, response);
    if (result < 0)
        return result;
    *count = static_cast<int64_t>(response.size());
    *found = nullptr;
    if (*count == 0)
        return result;
    auto* made = static_cast<Record*>(tamber::allocateWithRetry(response.size() * sizeof(Record)));
    if (made == nullptr) {
        *count = 0;
        return kNoMemory;
    }
    Record* next = made;
    for (Container::iterator element = response.begin(); element != Container::end(); ++element, ++next) {
        init(next);
        if (Container* each = element->isOfType(Container::T_Container) ? element->AsContainer() : nullptr)
            records::fromResponse(*each, *next);
    }
    *found = made;
    return result;
}

} // namespace

extern "C" {

void Telemetry_InitConfigDef(TelemetryConfigDef* record)
{
    if (record != nullptr)
        *record = TelemetryConfigDef{};
}

void Telemetry_InitEventDef(TelemetryEventDef* record)
{
    if (record != nullptr)
        *record = TelemetryEventDef{};
}

void Telemetry_InitEventDefGroup(TelemetryEventDefGroup* record)
{
    if (record != nullptr)
        *record = TelemetryEventDefGroup{};
}

void Telemetry_InitGroupConfigDef(TelemetryEventDefGroupConfigDef* record)
{
    if (record != nullptr)
        ResetGroupConfig(*record);
}

void Telemetry_InitGeneratedConfig(TelemetryGeneratedConfig* record)
{
    if (record != nullptr)
        *record = TelemetryGeneratedConfig{};
}

void Telemetry_FreeConfigDef(TelemetryConfigDef* record)
{
    if (record == nullptr)
        return;
    FreeText(record->configDefId);
    FreeText(record->name);
    Container_Free(record->criteria);
    if (record->groups != nullptr)
        for (int64_t i = 0; i < record->groupCount; ++i)
            Telemetry_FreeGroupConfigDef(&record->groups[i]);
    tamber::freeMemory(record->groups);
    *record = TelemetryConfigDef{};
}

void Telemetry_FreeEventDef(TelemetryEventDef* record)
{
    if (record == nullptr)
        return;
    FreeText(record->appGroupId);
    FreeText(record->eventDefId);
    FreeText(record->eventDefTemplateId);
    FreeText(record->eventDefGroupId);
    FreeText(record->name);
    Container_Free(record->schema);
    record->schema = nullptr;
}

void Telemetry_FreeEventDefGroup(TelemetryEventDefGroup* record)
{
    if (record == nullptr)
        return;
    FreeText(record->appGroupId);
    FreeText(record->eventDefGroupId);
    FreeText(record->name);
    record->version = 0;
}

void Telemetry_FreeGroupConfigDef(TelemetryEventDefGroupConfigDef* record)
{
    if (record == nullptr)
        return;
    tamber::freeMemory(record->eventDefGroupId);
    ResetGroupConfig(*record);
}

void Telemetry_FreeGeneratedConfig(TelemetryGeneratedConfig* record)
{
    if (record == nullptr)
        return;
    FreeText(record->text);
    Container_Free(record->config);
    record->config = nullptr;
}

#define TAMBER_TELEMETRY_ADMIN_BODIES(KindName, Kinds, Record, kind, init)                                             \
    int32_t Telemetry_Create##KindName(const Record* record, char** createdId)                                         \
    {                                                                                                                  \
        return Create(kind, record, createdId);                                                                        \
    }                                                                                                                  \
    int32_t Telemetry_Delete##KindName(const char* id, Record* deleted)                                                \
    {                                                                                                                  \
        return Delete(kind, id, deleted);                                                                              \
    }                                                                                                                  \
    int32_t Telemetry_Find##Kinds(void* query, Record** records, int64_t* count)                                       \
    {                                                                                                                  \
        return Find(kind, query, records, count, &init);                                                               \
    }                                                                                                                  \
    int32_t Telemetry_Get##KindName(const char* id, Record* record)                                                    \
    {                                                                                                                  \
        return Get(kind, id, record);                                                                                  \
    }                                                                                                                  \
    int32_t Telemetry_Update##KindName(const char* id, const Record* record)                                           \
    {                                                                                                                  \
        return Update(kind, id, record);                                                                               \
    }

TAMBER_TELEMETRY_ADMIN_BODIES(Config, Configs, TelemetryConfigDef, kConfig, Telemetry_InitConfigDef)
TAMBER_TELEMETRY_ADMIN_BODIES(EventDef, EventDefs, TelemetryEventDef, kEventDef, Telemetry_InitEventDef)
TAMBER_TELEMETRY_ADMIN_BODIES(EventDefGroup, EventDefGroups, TelemetryEventDefGroup, kEventDefGroup,
                              Telemetry_InitEventDefGroup)
TAMBER_TELEMETRY_ADMIN_BODIES(EventDefTemplate, EventDefTemplates, TelemetryEventDefTemplate, kEventDefTemplate,
                              Telemetry_InitEventDefTemplate)
#undef TAMBER_TELEMETRY_ADMIN_BODIES

int32_t Telemetry_GenerateConfig(TelemetryGeneratedConfig* record)
{
    if (record == nullptr)
        return kRefused;
    Container response;
    const int32_t result = Run(Admin::GenerateConfig, nullptr, nullptr, response);
    if (result < 0)
        return result;
    Container* copy = Container::createCopy(response);
    if (copy == nullptr)
        return kNoMemory;
    Container_Free(record->config);
    record->config = copy;
    return result;
}

int32_t Telemetry_SetServerConfig(void* config)
{
    if (config == nullptr)
        return -1;
    Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance();
    return telemetry != nullptr && telemetry->setServerConfig(*static_cast<Container*>(config)) ? TELEMETRY_SUCCESS
                                                                                                : kNoMemory;
}

int32_t Telemetry_SetAdminAppPublicId(const char* appPublicId)
{
    if (!records::isIdText(appPublicId))
        return kRefused;
    if (Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance())
        telemetry->setAppPublicId(appPublicId);
    return TELEMETRY_SUCCESS;
}

void Telemetry_FreeAdminMemory(void* block)
{
    if (block != nullptr)
        tamber::freeMemory(block);
}

int32_t Telemetry_ClearAdminAppPublicId(void)
{
    if (Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance())
        telemetry->clearAppPublicId();
    return TELEMETRY_SUCCESS;
}

} // extern "C"
