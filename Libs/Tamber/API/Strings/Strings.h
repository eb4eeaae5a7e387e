#pragma once
// The texts of the sign-on dialogs, by group ("sso"): loaded from the content service in the
// player's locale, falling back through related locales, with the built-in English table
// filling every key the service did not send. Its calls run at once on the calling thread
// (the sign-on or legal call that needs them); it takes no lock of its own.
#include <cstdint>
#include <map>
#include <vector>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Strings : public APIPluggable, public HeapSingleton<Strings> {
public:
    // Rows of the built-in table and the group keys a complete group holds.
    static constexpr int32_t kBuiltInRows = 114;
    static constexpr int32_t kTokenRows = 13;
    // Replacements per text before the expansion gives up (a token may name itself).
    static constexpr int32_t kMaxReplacements = 64;

    Strings();
    ~Strings() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t getStatus() override { return initialised ? 0 : 1; }
    const string& getName() override { return m_name; }
    const string& getServiceName() override { return m_serviceName; }
    int32_t getApiId() override { return TAMBER_API_Strings; }

    // The group's texts for the locale: the group's strings container, or the error result
    // when the group or the locale is too short. Flag bit 28 keeps the first locale to the cache.
    Container* loadStrings(int32_t requestId, uint32_t flags, const string& group, const string& locale, bool force);
    // 0 no texts for the locale, 1 provisional ones, 2 fresh from the service.
    int32_t areStringsPresent(const staticstring& group, const string& locale, bool acceptPartial);
    // Never null; an empty key is "sso".
    Container* getStrings(const staticstring& group);
    string& getLocaleAlias(string& out, const string& locale);
    // The locales to try, in order.
    void buildFallbackLocales(const string& locale, std::vector<string>& out);

    // Locale rules (ASCII only).
    static string normaliseLocale(const string& locale);

    // Expands "$token" references from the "tokens" group.
    string expandTokens(const string& text);
    // The built-in table fills the gaps of a group (marked provisional when asked).
    void fillBuiltIn(const string& group, bool markProvisional);
    // Every key of the completeness set is held.
    bool isComplete(const string& group);

private:
    Container* groupStrings(const string& group, bool create);
    bool isProvisional(const string& group);
    void setProvisional(const string& group, bool provisional);
    bool lockedLocale(const string& group, string& out);
    void forgetGroup(const string& group);
    bool matchesHeld(const string& held, const string& locale);
    bool storeAnswer(const string& group, const string& locale, Container& results, int32_t restResult);
    void updateCachedLocale(Container& message, Container& results);

    string m_name{"Strings"};
    string m_serviceName{"content"};
    Container m_errorResult;
    Container m_locales;
    Container m_strings;
    Container m_provisional;
    std::map<string, string> m_localeAliases;
};

} // namespace tamber
