#pragma once
// The library's version record and its text form.
#include <cstdint>

#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class SdkVersion : public StaticSingleton<SdkVersion> {
public:
    SdkVersion() = default;
    SdkVersion(uint32_t majorPart, uint32_t minorPart, uint32_t patchPart, uint32_t buildPart)
        : major(majorPart), minor(minorPart), patch(patchPart), build(buildPart)
    {
    }

    // "major.minor.patch.build", or three parts when build is 0.
    string toString() const;
    // Four numbers fill every part, three leave build 0; anything else gives 0.0.0.0.
    static SdkVersion fromString(const char* text);

    uint32_t major = 1;
    uint32_t minor = 13;
    uint32_t patch = 0;
    uint32_t build = 1;
};

} // namespace tamber
