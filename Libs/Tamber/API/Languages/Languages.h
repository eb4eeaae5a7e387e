#pragma once
// The locales the publisher's services support: fetched from the content service
// ("languages.get"), flattened into one record per language and country, served as the plain
// and the legacy list, and looked up by the service strings for their fallback chains.
// A refresh runs on the command thread while callers read on theirs: one lock guards the
// records, and readers take copies.
#include <cstdint>
#include <vector>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/API/Languages/Language.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Container;

class Languages : public DataServiceApi, public HeapSingleton<Languages> {
public:
    static const DataServiceRow kRow;

    Languages();
    ~Languages() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    // The plain list (every record) and the legacy one (one locale per language); 0, or 101
    // when queued. Without a results container nothing is built.
    int32_t GetSupportedLanguages(uint32_t flags, int32_t requestId, Completion callback, Container* results);
    int32_t GetLegacySupportedLanguages(uint32_t flags, int32_t requestId, Completion callback, Container* results);
    // Fetches the configuration and rebuilds the records; an unusable answer keeps them.
    int32_t refreshSupportedLanguages(uint32_t flags, int32_t requestId, Completion callback);
    // Only the exchange of "languages.get": 0, -1 when the API is not usable, or the failure.
    int32_t getLanguagesConfigs(uint32_t flags, int32_t requestId, Container& results);

    // "{locale=..&NativeName=..}" into string entries; "en-US" / "unknown" when none.
    static void parseLanguageString(const char* text, Container& results);

    // Copies taken under the lock.
    Language findByLocale(const string& locale);
    Language findPrimaryByCode(const string& code);
    std::vector<Language> records();
    std::vector<string> locales();
    Language defaultLanguage();
    bool supportsLocale(const string& locale);

    // Rebuilds the records from an answer; false (records kept) when it lacks "params" →
    // "count" or "result".
    bool applyConfiguration(Container& answer);

private:
    Language findByLocaleLocked(const string& locale);
    Language findPrimaryByCodeLocked(const string& code);
    int32_t buildList(int32_t type, const char* queuedLine, const char* directLine, uint32_t flags, int32_t requestId,
                      Completion callback, Container* results, bool legacy);
    int32_t runRefresh(uint32_t flags, int32_t requestId, Completion callback);

    CriticalSection m_lock;
    std::vector<Language> m_languages;
    std::vector<string> m_locales;
    Language m_defaultLanguage;
};

} // namespace tamber
