#include "Tamber/API/Storage/StorageAPI.h"

#include <cstring>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/LentHeader.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

const DataServiceRow StorageAPI::kRow = dataServiceRow(TAMBER_API_StorageAPI);

namespace {

constexpr int32_t kCommandRequest = 1;
constexpr int32_t kCommandFlush = 2;
constexpr int32_t kOperationCreate = 0;
constexpr int32_t kOperationFind = 4;
constexpr int32_t kEntityItem = 3;
constexpr int32_t kPartialSuccess = 4;
constexpr const char* kRequestCall = "tamber::StorageAPI::_processStorageRequest";
constexpr const char* kFlushCall = "tamber::StorageAPI::_flushStorageRequestBuffer";
constexpr const char* kSourcePath = "src\\API\\Storage\\StorageAPI";

constexpr const char* kEntityNames[] = {"config", "group", "dataset", "item"};
constexpr const char* kOperationNames[] = {"create", "get", "update", "delete", "find", "getIdByName"};

struct StorageCode {
    int32_t detailedCode;
    int32_t result;
};
constexpr StorageCode kStorageCodes[] = {
    {12001, StorageAPI::kInvalidSchema},
    {12002, StorageAPI::kInvalidValues},
    {12003, StorageAPI::kConstraint},
    {12004, StorageAPI::kResolverProblem},
};

bool inRange(int32_t entityType, int32_t operationType)
{
    return entityType >= 0 && entityType < 4 && operationType >= 0 && operationType < 6;
}

const char* entityName(int32_t type)
{
    return type >= 0 && type < 4 ? kEntityNames[type] : "?";
}

const char* operationName(int32_t type)
{
    return type >= 0 && type < 6 ? kOperationNames[type] : "?";
}

uint32_t requestOptions(uint32_t flags)
{
    return (flags & kCallCacheOnly) != 0 ? 1 : 17;
}

bool nonEmptyObject(Container& container, const char* key, Container*& out)
{
    out = nullptr;
    return container.findContainer(staticstring(key), out) != Container::end() && out != nullptr && !out->empty();
}

RestRequest* restLayer(Container& results)
{
    RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    if (rest == nullptr) {
        results.clear(Container::kOwnedBySdk, false);
        ErrorCodes::setCodes(results, -1000, -1001);
    }
    return rest;
}

} // namespace

StorageAPI::StorageAPI() : DataServiceApi(kRow)
{
}

StorageAPI::~StorageAPI()
{
    deinit();
}

void StorageAPI::registerApi()
{
    registerWith<StorageAPI>(kRow);
}

int32_t StorageAPI::init(Container&)
{
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    initialised = status == 0;
    return status;
}

void StorageAPI::deinit()
{
    if (!initialised)
        return;
    deinitHandlers();
    releaseNames();
    initialised = false;
}

string StorageAPI::actionOf(int32_t entityType, int32_t operationType)
{
    if (!inRange(entityType, operationType))
        return string();
    const char* operation =
        entityType == kEntityItem && operationType == kOperationCreate ? "insert" : kOperationNames[operationType];
    string action(kEntityNames[entityType]);
    action.appendChar('.');
    action.appendBytes(operation, std::strlen(operation));
    return action;
}

bool StorageAPI::hasExpectedShape(Container& results, int32_t operationType)
{
    if (results.empty())
        return false;
    Container* part = nullptr;
    if (!nonEmptyObject(results, "header", part))
        return false;
    if (results.findContainer(staticstring::literal("result"), part) == Container::end() || part == nullptr)
        return false;
    if (operationType != kOperationFind)
        return !part->empty();
    return nonEmptyObject(results, "params", part) && part->exists(staticstring::literal("count"));
}

int32_t StorageAPI::storageFailure(Container& results, const char* caller)
{
    const int32_t mapped = failureOf(results, caller);
    const int32_t code = ErrorCodes::getCode(results);
    if (code == 0)
        return mapped;
    const int32_t detail = ErrorCodes::getDetailCode(results);
    Logger::log(3, "StorageAPI: Failed with Server Error %d and Detail Error %d", code, detail);
    for (const StorageCode& row : kStorageCodes)
        if (row.detailedCode == detail)
            return row.result;
    return mapped < 0 ? mapped : -1;
}

int32_t StorageAPI::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                               Completion callback)
{
    if (params == nullptr || results == nullptr)
        return kThreadCommandUnhandled;
    Container* attached = nullptr;
    int32_t result = 0;
    switch (type) {
    case kCommandRequest: {
        if (params->findContainer(staticstring::literal("userRequest"), attached) == Container::end() ||
            attached == nullptr)
            return kThreadCommandUnhandled;
        int64_t entity = -1;
        int64_t operation = -1;
        params->findI64(staticstring::literal("entityType"), entity);
        params->findI64(staticstring::literal("operationType"), operation);
        result = _processStorageRequest(requestId, flags, static_cast<int32_t>(entity), static_cast<int32_t>(operation),
                                        attached, *results, callback);
        break;
    }
    case kCommandFlush:
        if (params->findContainer(staticstring::literal("bufferedRequests"), attached) == Container::end() ||
            attached == nullptr)
            return kThreadCommandUnhandled;
        result = _flushStorageRequestBuffer(requestId, flags, attached, *results, callback);
        break;
    default:
        return -1;
    }
    return post(type, requestId, flags, result, results, callback);
}

int32_t StorageAPI::_processStorageRequest(int32_t requestId, uint32_t flags, int32_t entityType, int32_t operationType,
                                           Container* request, Container& results, Completion callback)
{
    flags = withDefaults(flags);
    const char* entity = entityName(entityType);
    const char* operation = operationName(operationType);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0 && inRange(entityType, operationType) && request != nullptr) {
            Logger::log(0, "Storage::_processStorageRequest:%s.%s(%08x): Command %d Queued", entity, operation, flags,
                        requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            params->insertInt(staticstring::literal("entityType"), entityType);
            params->insertInt(staticstring::literal("operationType"), operationType);
            // The command works on its own copy: the caller's request stays untouched while queued.
            Container* copy = Container::createCopy(*request);
            if (copy != nullptr && params->insert(staticstring::literal("userRequest"), copy) == Container::end())
                Container::destroy(copy);
            return queue(kCommandRequest, requestId, flags, params, &results, callback, true);
        }
        Logger::log(0, "Storage::_processStorageRequest:%s.%s(%08x)", entity, operation, flags);
    }
    Logger::log(0, "Storage(%08x): Start of _processStorageRequest:%s.%s...", flags, entity, operation);
    int32_t result = 0;
    if (!inRange(entityType, operationType) || request == nullptr) {
        results.clear(Container::kOwnedBySdk, false);
        writeInvalidParameters(results, kSourcePath, __LINE__);
        result = -103;
    } else {
        const string action = actionOf(entityType, operationType);
        Message message("storage", action.c_str(), 1, requestId);
        message.setTokenSelector(10);
        LentHeader lent(message, *request);
        Utility::logMessage(0, kRequestCall, "Request", *request);
        const int32_t sent = send(kRequestCall, *request, results, true, requestOptions(flags));
        Utility::logMessage(0, kRequestCall, "Response", results);
        if (sent < 0) {
            result = storageFailure(results, kRequestCall);
            results.clear(Container::kOwnedBySdk, false);
        } else if (!hasExpectedShape(results, operationType)) {
            results.clear(Container::kOwnedBySdk, false);
            result = -102;
        }
    }
    return onCommandThread() ? result : deliver(kCommandRequest, requestId, flags, result, &results, callback);
}

int32_t StorageAPI::_flushStorageRequestBuffer(int32_t requestId, uint32_t flags, Container* batch, Container& results,
                                               Completion callback)
{
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0 && batch != nullptr) {
            Logger::log(0, "Storage::_flushStorageRequestBuffer(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            Container* copy = Container::createCopy(*batch);
            if (copy != nullptr && params->insert(staticstring::literal("bufferedRequests"), copy) == Container::end())
                Container::destroy(copy);
            return queue(kCommandFlush, requestId, flags, params, &results, callback, true);
        }
        Logger::log(0, "Storage::_flushStorageRequestBuffer(%08x)", flags);
    }
    Logger::log(0, "Storage(%08x): Start of _flushStorageRequestBuffer...", flags);
    int32_t result = 0;
    if (batch == nullptr) {
        results.clear(Container::kOwnedBySdk, false);
        writeInvalidParameters(results, kSourcePath, __LINE__);
        result = -103;
    } else {
        Utility::logMessage(0, kFlushCall, "Request", *batch);
        RestRequest* rest = restLayer(results);
        const int32_t sent = rest != nullptr ? rest->coaRequest(getServiceName(), kFlushCall, m_restUrl, *batch,
                                                                results, true, requestOptions(flags))
                                             : -1;
        Utility::logMessage(0, kFlushCall, "Response", results);
        if (sent < 0) {
            result = storageFailure(results, kFlushCall);
            results.clear(Container::kOwnedBySdk, false);
        } else {
            result = sent == kPartialSuccess ? 105 : 0;
        }
    }
    return onCommandThread() ? result : deliver(kCommandFlush, requestId, flags, result, &results, callback);
}

} // namespace tamber
