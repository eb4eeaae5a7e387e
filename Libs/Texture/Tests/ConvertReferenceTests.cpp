// Every source into every destination against the independent numpy reference: every value
// of the one-channel sources, every pair of the two-byte ones, strides and awkward floats for
// the rest.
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
std::vector<uint8_t> RunReference(const char* set)
{
    std::vector<uint8_t> bytes;
    char path[] = "/tmp/texture_conversion_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return bytes;
    close(fd);
    const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "conversion_reference.py").string();
    const std::string command = "python3 '" + script + "' " + set + " " + path;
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

uint32_t Bytes(uint32_t format)
{
    return Texture::GetBitsPerPixel(format) / 8;
}

// Per source: its pixels, then the reference's pixels for each of the 40 destinations.
void CompareWithReference(const char* set, uint32_t sources)
{
    const std::vector<uint8_t> records = RunReference(set);
    ASSERT_FALSE(records.empty()) << "the reference did not run (python3 with numpy)";
    size_t at = 0;
    uint32_t seen = 0;
    std::vector<uint8_t> out;
    while (at + 8 <= records.size())
    {
        uint32_t header[2];
        std::memcpy(header, records.data() + at, sizeof(header));
        at += sizeof(header);
        const uint32_t from = header[0], count = header[1];
        const uint8_t* input = records.data() + at;
        at += size_t(count) * Bytes(from);
        for (int d = 0; d < 40; ++d)
        {
            uint32_t to = 0;
            ASSERT_LE(at + 4, records.size());
            std::memcpy(&to, records.data() + at, 4);
            at += 4;
            const size_t want = size_t(count) * Bytes(to);
            ASSERT_LE(at + want, records.size()) << from << " to " << to;
            out.assign(want, 0xEE);
            ASSERT_TRUE(Texture::ConvertPixels(from, to, input, out.data(), count)) << from << " to " << to;
            const uint8_t* expected = records.data() + at;
            if (std::memcmp(out.data(), expected, want) != 0)
            {
                size_t first = 0;
                while (out[first] == expected[first])
                    ++first;
                ADD_FAILURE() << from << " to " << to << ": pixel " << first / Bytes(to) << " byte " << first << " is "
                              << int(out[first]) << ", the reference says " << int(expected[first]);
            }
            at += want;
        }
        ++seen;
    }
    EXPECT_EQ(at, records.size());
    EXPECT_EQ(seen, sources);
}

TEST(ConvertReference, NormalizedAndFloatSourcesMatchTheIndependentReference)
{
    CompareWithReference("normalized", 16);
}

TEST(ConvertReference, IntegerAnd16BitSourcesMatchTheIndependentReference)
{
    CompareWithReference("wide", 18);
}
} // namespace ConvertReferenceTests
