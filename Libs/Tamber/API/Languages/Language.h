#pragma once
// One supported pairing of a language and a country, as the languages configuration gives it.
#include "Tamber/Framework/String.h"

namespace tamber {

struct Language {
    string name;
    string nativeName;
    // The language code, e.g. "en".
    string code;
    string defaultCountryCode;
    string fallbackLocale;
    string countryName;
    string countryNativeName;
    // code + "-" + the country code.
    string locale;
    bool isPrimary = false;

    // English, United States: what the lookups answer when they find nothing.
    static Language englishDefault();
};

} // namespace tamber
