#pragma once
// Stand-in: the REST request machinery, made by its heap singleton: the state the connection
// mode reads, never initialised here. Its operations come with the full API.
#include <cstdint>

namespace tamber {

class RestRequest {
public:
    uint8_t initialised = 0;
    uint8_t online = 0;
};

} // namespace tamber
