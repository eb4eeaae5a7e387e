// Locale rules of the service strings: normalisation, aliases and the fallback list built
// from the supported-languages records. ASCII only: no user locale takes part in casing.
#include <cstdint>
#include <vector>

#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TextTests.h"

namespace tamber {

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first two characters in lower case; a shorter text gives what it has.
string languageOf(const string& locale)
{
    string part = Utility::substring(locale, 0, 2);
    Utility::toLower(part);
    return part;
}

bool holds(const std::vector<string>& list, const string& locale)
{
    for (const string& held : list)
        if (held == locale)
            return true;
    return false;
}

void addOnce(std::vector<string>& list, const string& locale)
{
    if (!holds(list, locale))
        list.push_back(locale);
}

} // namespace

string Strings::normaliseLocale(const string& locale)
{
    const uint64_t size = locale.size();
    const char* text = locale.c_str();
    string out;
    const uint64_t lowered = size <= 3 ? size : 3;
    for (uint64_t i = 0; i < lowered; ++i)
        out.appendChar(lower(text[i]));
    if (size > 3) {
        const uint64_t raised = size >= 5 ? 2 : 1;
        for (uint64_t i = 3; i < 3 + raised; ++i)
            out.appendChar(upper(text[i]));
    }
    return out;
}

string& Strings::getLocaleAlias(string& out, const string& locale)
{
    const auto found = m_localeAliases.find(locale);
    out = found != m_localeAliases.end() ? found->second : languageOf(locale);
    return out;
}

void Strings::buildFallbackLocales(const string& locale, std::vector<string>& out)
{
    out.clear();
    const RequestSettings& common = RequestSettings::current();
    if (common.precacheMode > 0) {
        out.push_back(locale);
    } else {
        // A languages API that is not running (not yet, or no longer) has neither records nor
        // a default language: the built-in English one stands in, never an empty locale.
        Languages* languages = HeapSingleton<Languages>::peekInstance();
        if (languages != nullptr && !languages->initialised)
            languages = nullptr;
        const std::vector<Language> records = languages != nullptr ? languages->records() : std::vector<Language>();
        const string lang = languageOf(locale);
        const Language req = languages != nullptr ? languages->findByLocale(locale) : Language::englishDefault();
        Language chosen = languages != nullptr ? languages->defaultLanguage() : Language::englishDefault();
        string wanted = locale;
        if (languages == nullptr || !languages->supportsLocale(locale)) {
            if (languages != nullptr)
                chosen = languages->findPrimaryByCode(lang);
            wanted = string::format("%s-%s", lang.c_str(), chosen.defaultCountryCode.c_str());
        }
        if (records.empty()) {
            out.push_back(chosen.locale);
        } else {
            const Language* found = nullptr;
            for (const Language& record : records)
                if (found == nullptr && record.locale == wanted)
                    found = &record;
            if (found != nullptr) {
                addOnce(out, found->locale);
                addOnce(out, string::format("%s-%s", lang.c_str(), req.defaultCountryCode.c_str()));
                addOnce(out, lang);
                // A chain that comes back to a listed locale stops there, and no chain is
                // longer than there are records.
                string next = found->fallbackLocale;
                for (uint64_t step = 0; !next.empty() && step < records.size(); ++step) {
                    if (holds(out, next))
                        break;
                    out.push_back(next);
                    const Language hop = languages->findByLocale(next);
                    addOnce(out, string::format("%s-%s", hop.code.c_str(), hop.defaultCountryCode.c_str()));
                    next = hop.fallbackLocale;
                }
            }
        }
        if (out.empty()) {
            Asserter::fail("!localeList.empty()", __LINE__, "LocaleRules.cpp", "%s", "");
            out.push_back(chosen.locale);
        }
    }
    string joined;
    for (const string& item : out)
        joined = joined.empty() ? item : string::format("%s, %s", joined.c_str(), item.c_str());
    Logger::log(1, "FALLBACK LOCALES: %s", joined.c_str());
}

} // namespace tamber
