// The lookups over the language records, and the reader of a language description text.
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/TextTests.h"

namespace tamber {

namespace {

// The first two characters in lower case; a shorter locale gives what it has.
string languagePart(const string& locale)
{
    // Only the first two characters matter here, so "EN-gb" gives "en".
    string part = Utility::substring(locale, 0, 2);
    Utility::toLower(part);
    return part;
}

} // namespace

Language Languages::findByLocale(const string& locale)
{
    // The lock is taken once and the Locked variant does the search, so its step on to the primary
    // search needs no second lock.
    ScopedLock hold(m_lock);
    return findByLocaleLocked(locale);
}

Language Languages::findPrimaryByCode(const string& code)
{
    ScopedLock hold(m_lock);
    return findPrimaryByCodeLocked(code);
}

// Expects m_lock to be held. The exact, case-sensitive match comes first; failing that, the
// language part decides. With no record for "en-ZA", the search goes on with "en" and gives the
// first primary record of that code, or the default language.
Language Languages::findByLocaleLocked(const string& locale)
{
    if (locale.empty())
        return m_defaultLanguage;
    for (const Language& record : m_languages)
        if (record.locale == locale)
            return record;
    return findPrimaryByCodeLocked(languagePart(locale));
}

Language Languages::findPrimaryByCodeLocked(const string& code)
{
    if (code.empty())
        return m_defaultLanguage;
    // The request is lowered but the record's code is compared as stored, so "EN" finds a record
    // whose code is "en".
    string lower = code;
    Utility::toLower(lower);
    for (const Language& record : m_languages)
        if (record.code == lower && record.isPrimary)
            return record;
    return m_defaultLanguage;
}

std::vector<Language> Languages::records()
{
    ScopedLock hold(m_lock);
    return m_languages;
}

std::vector<string> Languages::locales()
{
    ScopedLock hold(m_lock);
    return m_locales;
}

Language Languages::defaultLanguage()
{
    ScopedLock hold(m_lock);
    return m_defaultLanguage;
}

bool Languages::supportsLocale(const string& locale)
{
    ScopedLock hold(m_lock);
    // Exact match only: unlike findByLocale, this does not fall back to the language part, and
    // "en-us" does not match "en-US".
    for (const string& held : m_locales)
        if (held == locale)
            return true;
    return false;
}

void Languages::parseLanguageString(const char* text, Container& results)
{
    // A null text, an empty one and one that parseBraceList refuses all end at the two default
    // entries below.
    if (text != nullptr && text[0] != '\0' && Utility::parseBraceList(text, results))
        return;
    results.insertString(staticstring::literal("locale"), "en-US");
    results.insertString(staticstring::literal("NativeName"), "unknown");
}

} // namespace tamber
