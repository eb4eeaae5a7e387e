/*
 * Keeps colours in one process-wide list that is searched front to back under a lock. The setter
 * overwrites an entry whose key exists and appends otherwise, so a key occurs at most once and the
 * finder can stop at its first hit.
 */
#include "Graphics/ArtDefValues.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{
struct RGBValue
{
    std::string key;
    uint8_t rgb[3];
};

std::mutex& ValuesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<RGBValue>& Values()
{
    static std::vector<RGBValue> values;
    return values;
}

// The newline between parts keeps different splits apart: "ab" with "c" and "a" with "bc" give
// different keys. Names must not hold a newline themselves.
std::string MakeKey(const char* collection, const char* element, const char* name)
{
    std::string key = collection ? collection : "";
    key += '\n';
    key += element ? element : "";
    key += '\n';
    key += name ? name : "";
    return key;
}
} // namespace

namespace ArtDefValues
{
// On a miss rgb is left untouched, so a caller may preset its default there.
bool FindRGB(const char* collection, const char* element, const char* name, uint8_t rgb[3])
{
    const std::string key = MakeKey(collection, element, name);
    std::lock_guard<std::mutex> guard(ValuesLock());
    for (const RGBValue& value : Values())
        if (value.key == key)
        {
            for (int i = 0; i < 3; ++i)
                rgb[i] = value.rgb[i];
            return true;
        }
    return false;
}

void SetRGBForTests(const char* collection, const char* element, const char* name, uint8_t red, uint8_t green,
                    uint8_t blue)
{
    std::string key = MakeKey(collection, element, name);
    std::lock_guard<std::mutex> guard(ValuesLock());
    for (RGBValue& value : Values())
        if (value.key == key)
        {
            value.rgb[0] = red;
            value.rgb[1] = green;
            value.rgb[2] = blue;
            return;
        }
    Values().push_back({std::move(key), {red, green, blue}});
}

void ClearForTests()
{
    std::lock_guard<std::mutex> guard(ValuesLock());
    Values().clear();
}
} // namespace ArtDefValues
