#include "Tamber/Framework/KeyMaterial.h"

#include <cstring>

#include "Tamber/Framework/CriticalSection.h"

namespace tamber {

namespace {

// The build's texts (Framework/CMakeLists.txt: obfuscation only, see the header); without the
// build settings, this project's own.
#ifndef TAMBER_ID_KEY_TEXT
#define TAMBER_ID_KEY_TEXT "5c0a7e1f93d24b68a0e7c3195f28d4b6"
#define TAMBER_ID_SALT_TEXT "e41b9a27c6d0f358"
#define TAMBER_CACHE_KEY_TEXT "9f3e2d1c0b4a59687766554433221100a1b2c3d4e5f60718293a4b5c6d7e8f90"
#define TAMBER_CACHE_PAYLOAD_KEY1_TEXT "07e9d2c4b6a81f3e5d7c9b0a2f4e6d8c1b3a5f7e9d0c2b4a6f8e1d3c5b7a9f02"
#define TAMBER_CACHE_PAYLOAD_KEY2_TEXT "d8c6b4a2f0e9d7c5b3a1f8e6d4c2b0a9f7e5d3c1b8a6f4e2d0c9b7a5f3e1d806"
#define TAMBER_CACHE_SALT_TEXT "3a7f0c5e9b1d6284"
#endif
constexpr char kDefaultIdKey[] = TAMBER_ID_KEY_TEXT;
constexpr char kDefaultIdSalt[] = TAMBER_ID_SALT_TEXT;
constexpr char kDefaultCacheKey[] = TAMBER_CACHE_KEY_TEXT;
constexpr char kDefaultCachePayloadKey1[] = TAMBER_CACHE_PAYLOAD_KEY1_TEXT;
constexpr char kDefaultCachePayloadKey2[] = TAMBER_CACHE_PAYLOAD_KEY2_TEXT;
constexpr char kDefaultCacheSalt[] = TAMBER_CACHE_SALT_TEXT;

// A build setting of the wrong form fails the build, as setKeyTexts refuses it at run time.
template <size_t N> constexpr bool lowerHexOf(const char (&text)[N], size_t length)
{
    if (N != length + 1)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}
static_assert(lowerHexOf(kDefaultIdKey, 32), "TAMBER_ID_KEY_TEXT: 32 lower-case hex digits");
static_assert(lowerHexOf(kDefaultIdSalt, 16), "TAMBER_ID_SALT_TEXT: 16 lower-case hex digits");
static_assert(lowerHexOf(kDefaultCacheKey, 64), "TAMBER_CACHE_KEY_TEXT: 64 lower-case hex digits");
static_assert(lowerHexOf(kDefaultCachePayloadKey1, 64), "TAMBER_CACHE_PAYLOAD_KEY1_TEXT: 64 lower-case hex digits");
static_assert(lowerHexOf(kDefaultCachePayloadKey2, 64), "TAMBER_CACHE_PAYLOAD_KEY2_TEXT: 64 lower-case hex digits");
static_assert(lowerHexOf(kDefaultCacheSalt, 16), "TAMBER_CACHE_SALT_TEXT: 16 lower-case hex digits");

// Room for the longest form and its terminator; constant-initialised, so no start-up order.
struct Texts {
    char idKey[33];
    char idSalt[17];
    char cacheKey[65];
    char payloadKey1[65];
    char payloadKey2[65];
    char cacheSalt[17];
};

constinit Texts g_texts = {"", "", "", "", "", ""};
constinit bool g_replaced = false;
CriticalSection& keyLock()
{
    static CriticalSection section;
    return section;
}

bool hasForm(const char* text, size_t length)
{
    if (text == nullptr || std::strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

template <size_t N> void copyText(char (&to)[N], const char* from)
{
    std::memcpy(to, from, N - 1);
    to[N - 1] = '\0';
}

const char* pick(const char* replaced, const char* fallback)
{
    ScopedLock hold(keyLock());
    return g_replaced ? replaced : fallback;
}

} // namespace

bool setKeyTexts(const KeyTexts& texts)
{
    if (!hasForm(texts.idKey, 32) || !hasForm(texts.idSalt, 16) || !hasForm(texts.cacheKey, 64) ||
        !hasForm(texts.cachePayloadKey1, 64) || !hasForm(texts.cachePayloadKey2, 64) || !hasForm(texts.cacheSalt, 16))
        return false;
    ScopedLock hold(keyLock());
    copyText(g_texts.idKey, texts.idKey);
    copyText(g_texts.idSalt, texts.idSalt);
    copyText(g_texts.cacheKey, texts.cacheKey);
    copyText(g_texts.payloadKey1, texts.cachePayloadKey1);
    copyText(g_texts.payloadKey2, texts.cachePayloadKey2);
    copyText(g_texts.cacheSalt, texts.cacheSalt);
    g_replaced = true;
    return true;
}

void resetKeyTexts()
{
    ScopedLock hold(keyLock());
    g_replaced = false;
}

const char* getIdKeyText()
{
    return pick(g_texts.idKey, kDefaultIdKey);
}
const char* getIdSaltText()
{
    return pick(g_texts.idSalt, kDefaultIdSalt);
}
const char* getCacheKeyText()
{
    return pick(g_texts.cacheKey, kDefaultCacheKey);
}
const char* getCachePayloadKeyText1()
{
    return pick(g_texts.payloadKey1, kDefaultCachePayloadKey1);
}
const char* getCachePayloadKeyText2()
{
    return pick(g_texts.payloadKey2, kDefaultCachePayloadKey2);
}
const char* getCacheSaltText()
{
    return pick(g_texts.cacheSalt, kDefaultCacheSalt);
}

} // namespace tamber
