#pragma once
// The key texts from which the SDK derives its AES keys. They are deployment settings, not
// secrets: anything shipped in the program can be read out of it, so these keys only keep
// stored ids and the cache from being plain text. The defaults are build settings
// (Framework/CMakeLists.txt); an application may replace them once, before the SDK starts.
// Encrypting and decrypting always read the same getters.
#include <cstdint>

namespace tamber {

struct KeyTexts {
    const char* idKey = nullptr;            // 32 hex characters: password of the id cipher
    const char* idSalt = nullptr;           // 16 hex characters: its first 8 are the salt
    const char* cacheKey = nullptr;         // 64 hex characters: password of the cache cipher
    const char* cachePayloadKey1 = nullptr; // 64 hex characters
    const char* cachePayloadKey2 = nullptr; // 64 hex characters
    const char* cacheSalt = nullptr;        // 16 hex characters
};

// False, and nothing changed, when a text is missing or not of its form (lower-case hex of
// the stated length). The texts are copied.
bool setKeyTexts(const KeyTexts& texts);
// Back to the built-in defaults.
void resetKeyTexts();

const char* getIdKeyText();
const char* getIdSaltText();
const char* getCacheKeyText();
const char* getCachePayloadKeyText1();
const char* getCachePayloadKeyText2();
const char* getCacheSaltText();

} // namespace tamber
