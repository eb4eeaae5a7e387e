#pragma once
// The storage service: one caller-built request at a time, or a buffered batch sent as one
// coalesced request. The SDK's header goes onto the caller's request for the exchange only;
// the answer's shape is checked and the service's storage error codes become results of
// their own. Nothing is kept between calls.
#include <cstdint>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Container;

class StorageAPI : public DataServiceApi, public HeapSingleton<StorageAPI> {
public:
    static const DataServiceRow kRow;

    // Storage results from the answer header's "detailedCode".
    static constexpr int32_t kInvalidSchema = -4;
    static constexpr int32_t kInvalidValues = -3;
    static constexpr int32_t kConstraint = -2;
    static constexpr int32_t kResolverProblem = -5;

    StorageAPI();
    ~StorageAPI() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    // Entity 0-3 (config, group, dataset, item), operation 0-5 (create, get, update, delete,
    // find, getIdByName); anything else is refused with -103.
    int32_t _processStorageRequest(int32_t requestId, uint32_t flags, int32_t entityType, int32_t operationType,
                                   Container* request, Container& results, Completion callback);
    int32_t _flushStorageRequestBuffer(int32_t requestId, uint32_t flags, Container* batch, Container& results,
                                       Completion callback);

    // "config.get", "item.insert" ...; empty for types out of range.
    static string actionOf(int32_t entityType, int32_t operationType);
    // The answer carries a header, a result (may be empty for find) and, for find, params with a count.
    static bool hasExpectedShape(Container& results, int32_t operationType);
    // The result of a failed exchange: the storage results, else the REST layer's, else -1.
    static int32_t storageFailure(Container& results, const char* caller);
};

} // namespace tamber
