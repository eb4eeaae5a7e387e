#pragma once
// Stand-in: the legal-documents API as far as the C interface calls it. Each request is
// recorded and answered with the result the caller scripted; the manifests and texts come
// with the full API.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class Legal {
public:
    using Completion = void (*)(int32_t requestId, int32_t dispatchValue, void* container);
    struct Request {
        bool manifest = false;
        int32_t requestId = 0;
        uint32_t flags = 0;
        string locale;
        string region;
        int32_t type = 0;
        int32_t startIndex = 0;
        int32_t count = 0;
        Container* result = nullptr;
        Completion callback = nullptr;
    };

    int32_t GetText(int32_t requestId, uint32_t flags, const char* locale, const char* region, int32_t type,
                    int32_t startIndex, int32_t count, Container* result, Completion callback);
    int32_t GetManifest(int32_t requestId, uint32_t flags, const char* locale, const char* region,
                        Container* result, Completion callback);

    Request lastRequest;
    uint64_t requests = 0;
    int32_t answer = 0;
};

} // namespace tamber
