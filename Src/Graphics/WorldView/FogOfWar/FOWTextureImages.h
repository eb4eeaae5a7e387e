#pragma once
// The pixels of the texture entries art values name, read in one batch: the hatch patterns and
// the models' parchment. Each image keeps its own copy of the bytes. Tests hand their own
// images through a reader of theirs.
#include "Texture/ImageDesc.h"

#include <cstdint>
#include <vector>

struct FOWImage
{
    Texture::ImageDesc image = {};
    std::vector<uint8_t> bytes;
};

// Reads slice 0 of every resolved entry; false (out emptied) when one does not read.
using FOWImageReader = bool (*)(const void* const* entries, uint32_t count, std::vector<FOWImage>& out);
bool FOWReadPackageImages(const void* const* entries, uint32_t count, std::vector<FOWImage>& out);
// Null restores the package reader.
void FOWSetImageReader(FOWImageReader reader);
FOWImageReader FOWGetImageReader();
