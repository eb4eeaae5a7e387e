#pragma once
// The players service: first-party (platform) ids of the SDK's player ids, player ids of
// first-party ids, and the full-account id of an e-mail address. Every answer is the server's,
// handed to the caller; nothing is kept between calls. The caller's id set is sent as given
// and stays the caller's on every path.
#include <cstdint>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Container;

class Player : public DataServiceApi, public HeapSingleton<Player> {
public:
    static const DataServiceRow kRow;

    Player();
    ~Player() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    int32_t GetFullAccountIdFromEmail(int32_t requestId, uint32_t flags, const char* email, Container& results,
                                      Completion callback);
    int32_t FindFirstPartyIdsFromPlayerIds(int32_t requestId, uint32_t flags, Container* playerIds, Container& results,
                                           Completion callback);
    int32_t FindPlayerIdsFromFirstPartyIds(int32_t requestId, uint32_t flags, Container* firstPartyIds,
                                           Container& results, Completion callback);

    // The number of ids when every one is a non-empty string of lower-case hexadecimal digits
    // (decimal platform numbers pass); 0 for a null or empty set, -1 otherwise.
    static int32_t _countValidIds(Container* ids);

private:
    struct IdCall;
    int32_t findIds(const IdCall& call, int32_t requestId, uint32_t flags, Container* ids, Container& results,
                    Completion callback);
    int32_t entry(const char* fullName, uint32_t& flags);
};

} // namespace tamber
