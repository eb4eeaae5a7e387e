#pragma once
// Stand-in for the model kit's animation request until the animation system lands: the record
// a model instance is started with (state and variant name hashes, a value, a word and flags).
#include <cstdint>

namespace ZhqModelFramework
{
struct AnimationRequest
{
    uint32_t state = 0;
    uint32_t variant = 0;
    uint8_t reserved[8] = {};
    float value = 1.0f;
    uint32_t word = 0;
    uint8_t flags = 0;

    static AnimationRequest Make(uint32_t stateHash, uint32_t variantHash)
    {
        AnimationRequest request;
        request.state = stateHash;
        request.variant = variantHash;
        return request;
    }
};
static_assert(sizeof(AnimationRequest) == 28, "an animation request is 28 bytes");
} // namespace ZhqModelFramework
