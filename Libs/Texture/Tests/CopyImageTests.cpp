/*
 * Checks copying a tightly packed image into caller-owned memory whose rows lie further apart than
 * the texels need. One good copy fixes the byte layout and the return value 1. The same call with
 * a single argument spoiled must then return 0 and leave the destination as it was.
 */
#include "Texture/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// A 3 x 2 image of R32G32_UINT into memory mapped with rows of 32 bytes.
TEST(CopyImage, CopiesRowsAtTheMapsPitchAndRefusesWhatWouldNotFit)
{
    std::vector<uint32_t> texels(12);
    for (uint32_t i = 0; i < 12; ++i)
        texels[i] = i + 1;
    Texture::ImageDesc source{};
    source.Init(texels.data(), Texture::kImage2D, 17, 3, 2, 1, 1);
    Texture::ImageDesc mapped{};
    // Null data is enough here, because the destination bytes are passed to CopyImage separately.
    mapped.Init(nullptr, Texture::kImage2D, 17, 3, 2, 1, 1);
    // Two rows of 32 bytes; a byte still 0xEE afterwards was not written.
    std::vector<uint8_t> memory(64, 0xEE);
    ASSERT_EQ(Texture::CopyImage(mapped, source, 0, 32, memory.data()), 1u);
    const uint32_t* rows = reinterpret_cast<const uint32_t*>(memory.data());
    EXPECT_EQ(std::vector<uint32_t>(rows, rows + 6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(memory[24], 0xEE); // past the row
    // Row 1 starts at byte 32, which is index 8 in 32-bit values.
    EXPECT_EQ(std::vector<uint32_t>(rows + 8, rows + 14), (std::vector<uint32_t>{7, 8, 9, 10, 11, 12}));

    struct Bad
    {
        const char* what;
        uint32_t format, width, subresource;
        uint64_t pitch;
        bool memory;
    };
    // A row needs 3 x 8 = 24 bytes, so a pitch of 16 is too small.
    const Bad bad[] = {{"pitch below a row", 17, 3, 0, 16, true},
                       {"other format", 28, 3, 0, 32, true},
                       {"other size", 17, 2, 0, 32, true},
                       {"no such subresource", 17, 3, 1, 32, true},
                       {"no memory", 17, 3, 0, 32, false}};
    for (const Bad& b : bad)
    {
        Texture::ImageDesc other{};
        other.Init(nullptr, Texture::kImage2D, b.format, b.width, 2, 1, 1);
        std::vector<uint8_t> untouched(64, 0xEE);
        EXPECT_EQ(Texture::CopyImage(other, source, b.subresource, b.pitch, b.memory ? untouched.data() : nullptr), 0u)
            << b.what;
        EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xEE)) << b.what;
    }
}
} // namespace
