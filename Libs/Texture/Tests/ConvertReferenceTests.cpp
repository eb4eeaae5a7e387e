// Every 8-bit normalized source value (every pair for the two-byte sources), every B5G6R5
// word, a stride of 10:10:10:2 words and a set of awkward floats, into every destination,
// against the independent numpy reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Texture/Texture.h"

namespace ConvertReferenceTests
{
std::vector<uint8_t> RunReference()
{
    std::vector<uint8_t> bytes;
    char path[] = "/tmp/texture_conversion_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return bytes;
    close(fd);
    const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "conversion_reference.py").string();
    const std::string command = "python3 '" + script + "' " + path;
    if (std::system(command.c_str()) == 0)
    {
        if (FILE* file = std::fopen(path, "rb"))
        {
            std::fseek(file, 0, SEEK_END);
            const long size = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            if (size > 0)
            {
                bytes.resize(size_t(size));
                if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                    bytes.clear();
            }
            std::fclose(file);
        }
    }
    unlink(path);
    return bytes;
}

TEST(ConvertReference, EveryPairMatchesTheIndependentReference)
{
    const std::vector<uint8_t> records = RunReference();
    ASSERT_FALSE(records.empty()) << "the reference did not run (python3 with numpy)";
    size_t at = 0;
    uint32_t pairs = 0;
    std::vector<uint8_t> out;
    while (at + 12 <= records.size())
    {
        uint32_t header[3];
        std::memcpy(header, records.data() + at, sizeof(header));
        at += sizeof(header);
        const uint32_t from = header[0], to = header[1], count = header[2];
        const size_t in = size_t(count) * (Texture::GetBitsPerPixel(from) / 8);
        const size_t want = size_t(count) * (Texture::GetBitsPerPixel(to) / 8);
        ASSERT_LE(at + in + want, records.size()) << from << " to " << to;
        out.assign(want, 0xEE);
        ASSERT_TRUE(Texture::ConvertPixels(from, to, records.data() + at, out.data(), count))
            << from << " to " << to;
        const uint8_t* expected = records.data() + at + in;
        if (std::memcmp(out.data(), expected, want) != 0)
        {
            size_t first = 0;
            while (out[first] == expected[first])
                ++first;
            const size_t pixel = first / (Texture::GetBitsPerPixel(to) / 8);
            ADD_FAILURE() << from << " to " << to << ": pixel " << pixel << " byte " << first << " is "
                          << int(out[first]) << ", the reference says " << int(expected[first]);
        }
        at += in + want;
        ++pairs;
    }
    EXPECT_EQ(at, records.size());
    EXPECT_EQ(pairs, 16u * 40u) << "every input set into every destination";
}
} // namespace ConvertReferenceTests
