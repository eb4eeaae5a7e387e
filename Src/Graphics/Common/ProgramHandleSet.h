#pragma once
// A program's shader package instance and the handle set made with it. Draws name the instance:
// the translator reads the draw's package and constant sets from it (a handle-set id given in
// its place names whichever instance has that number).
#include <cstdint>

namespace Graphics
{
struct ProgramHandleSet
{
    uint16_t instance = 0;
    uint16_t handleSet = 0;

    // Releases what it held, then makes the instance of `program` over the constant sets (it
    // holds a reference on each) and the handle set of `tag` with it; false, holding nothing,
    // when either is refused.
    bool Create(uint16_t tag, uint16_t program, const uint16_t* constantSets = nullptr, uint32_t count = 0);
    void Release();
};
} // namespace Graphics
