#pragma once
// The keys of array elements: "0000" to "9999", made on first use. Later indices have no key
// of their own (they would all share the empty key), so callers refuse them.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class ContainerArrayIndices {
public:
    static constexpr uint32_t kCount = 10000;

    static ContainerArrayIndices& GetInstance();
    // The empty key for an index of kCount or more, or when the keys could not be made.
    const staticstring& key(uint32_t index);
    // Frees the keys (SDK shutdown); the next use makes them again.
    void release();

private:
    bool fill();

    vector<staticstring> keys;
    CriticalSection lock;
};

} // namespace tamber
