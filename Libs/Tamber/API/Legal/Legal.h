#pragma once
// The legal documents a player has to see before using the publisher's services: the
// manifest for a locale and region ("legalDocs.getManifest") and one page of a document's
// text ("legalDocs.getText"). Each call tries the locale, then its fallback locales; only the
// first attempt may reach the service, later ones are answered from the response cache.
#include <cstdint>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Container;
class Message;

class Legal : public DataServiceApi, public HeapSingleton<Legal>, public LegalAcceptance {
public:
    static const DataServiceRow kRow;

    Legal();
    ~Legal() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    // 0 done, -1 no locale gave a result, 101 queued, -109, -111.
    int32_t GetManifest(int32_t requestId, uint32_t flags, const string& locale, const string& region,
                        Container* results, Completion callback);
    // As GetManifest, and -103 for an empty locale, a negative start or count, or a type
    // outside 1 to 6.
    int32_t GetText(int32_t requestId, uint32_t flags, const string& locale, const string& region, int32_t type,
                    int32_t startIndex, int32_t count, Container* results, Completion callback);

private:
    // The attempts over the fallback locales: 0 when one answer carried a "result" object.
    int32_t tryLocales(const char* call, const string& locale, Message& message, Container& results, uint32_t flags,
                       bool manifest);
};

} // namespace tamber
